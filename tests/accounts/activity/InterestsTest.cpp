/*
 * Tests the interest computation for accounts, from stored documents to the rows in Uroky, the
 * list window, its printed report and the settings dialog. The fixture fills a club database, and
 * the tests add accounts and documents, run the computation and read the results back by account
 * code. Amounts are stored as whole ten-thousandths, so results can be compared exactly. Small
 * hand-calculated cases pin down single rules, while a whole-club test recomputes the interest day
 * by day. Documents must be inserted before the computation runs, since the results are read only
 * afterwards.
 */
#include "accounts/accounts/AccountReports.h"
#include "accounts/activity/InterestsView_f.h"
#include "accounts/activity/Interests_DM.h"
#include "accounts/activity/IntrSettings_f.h"
#include "core/Konstanty.h"
#include "framework/EditControls.h"
#include "framework/u_TFilterQuery.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/ReportCapture.h"
#include "tests/fixtures/YearFixture.h"
#include <QLineEdit>
#include <QPushButton>
#include <QMap>
#include <cmath>

namespace {
// Rounds instead of truncating, because a product such as -0.1918 * 10000 may fall just short of
// -1918 in floating point and would lose a unit.
qlonglong InterestKc(double v) { return qlonglong(std::llround(v * 10000)); }

// One signed change of an account's balance; a positive amount raises it, a negative one lowers
// it.
struct TMove {
    const char* Account;
    int Day; // days after the first day of the interval (negative: before it)
    double Amount;
};

// One row of Uroky. Debit and Credit are in ten-thousandths, debit interest being zero or
// negative. Opening is a variant so that a null in the table stays distinct from a zero balance.
struct TResult {
    QVariant Opening;
    qlonglong Debit = 0, Credit = 0;
};

class InterestsTest : public YearFixture {
protected:
    const QDate First = QDate(2004, 3, 1);
    // Shared by Move and Bank and never reset within a test, so document numbers stay unique even
    // after earlier rows are deleted.
    int Doc = 0;

    void SetUp() override
    {
        // The base fixture comes first, because the engine, the storage directory and the database
        // used below are inherited from it.
        YearFixture::SetUp();
        Eng.OpenDatabase("Temp", Storage.Dir("temp"));
        FillClub(Db(), ClubYear());
    }
    // Without a prevod the account points to itself, which makes it the one that gathers its own
    // movements. The opening amount also goes into Stav_Akt, so both balances start equal.
    void Account(const QString& indx, double opening, const QString& prevod = {}, const char* kind = "O")
    {
        Db().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Stav_Poc", "Stav_Akt", "Prevod", "Typ_Konta", "Vytvoreno"},
                       {indx, QStringLiteral("Konto ") + indx, InterestKc(opening), InterestKc(opening), prevod.isEmpty() ? indx : prevod,
                        kind, 1});
    }
    // An internal movement: a payee row for a gain, a payer row for a loss.
    void Move(const TMove& m)
    {
        // Gives IF-T0001, IF-T0002 and so on; the prefix is what the case loop matches when it
        // deletes its documents.
        const QString n = QStringLiteral("IF-T%1").arg(++Doc, 4, 10, QLatin1Char('0'));
        // Both rows carry the absolute amount, so the direction lies only in the table chosen
        // below: -2000 becomes 20000000 in Platci.
        Db().InsertRow("FinEv", {"CisDokl", "Datum", "Popis", "Castka", "Evidencni", "SazbaDPH", "MimoFakt"},
                       {n, First.addDays(m.Day), QStringLiteral("test"), InterestKc(std::abs(m.Amount)), "F", 0, "F"});
        Db().InsertRow(m.Amount < 0 ? "Platci" : "Prijemci", {"Doklad", "Indx", "Podil", "Cena"},
                       {n, QString::fromLatin1(m.Account), 100.0, InterestKc(std::abs(m.Amount))});
    }
    // The amount is passed as positive; the Vyber flag alone makes it a payment (T) or a receipt
    // (F).
    void Bank(const char* account, int day, double amount, bool expense)
    {
        const QString n = QStringLiteral("BV-T%1").arg(++Doc, 4, 10, QLatin1Char('0'));
        Db().InsertRow("VnejPohB", {"CisDokl", "Datum", "Popis", "Castka", "Evidencni", "SazbaDPH", "MimoFakt", "Vyber"},
                       {n, First.addDays(day), QStringLiteral("test"), InterestKc(amount), "F", 0, "F", expense ? "T" : "F"});
        Db().InsertRow("PodB", {"Doklad", "Indx", "Podil", "Cena"}, {n, QString::fromLatin1(account), 100.0, InterestKc(amount)});
    }
    void Compute(int days, double rate, double limit, double creditRate, double creditLimit)
    {
        TDM_Interests m;
        m.Engine = &Eng;
        m.ModuleDatabaseName = QStringLiteral("data");
        // The order is first day, last day, debit rate and limit, then credit rate and limit. The
        // last day itself earns no interest, so days is exactly the number of days counted.
        m.Compute({First, First.addDays(days), rate, limit, creditRate, creditLimit});
    }
    QMap<QString, TResult> Results()
    {
        QMap<QString, TResult> out;
        engine::Cursor c = Db().Query("SELECT Indx, PredchoziStav, Urok, UrokKredit FROM Uroky");
        while (c.Next())
            out[c.Text(0)] = {c.IsNull(1) ? QVariant() : QVariant(qlonglong(c.Int(1))), qlonglong(c.Int(2)), qlonglong(c.Int(3))};
        return out;
    }
};

// Interest of one account over an interval of the club year, to the ten-thousandth.
TEST_F(InterestsTest, InterestOfOneAccount)
{
    // Amounts are in whole currency units and rates in percent a year; the loop converts the
    // expected values with InterestKc.
    struct Case {
        const char* Name;
        double Opening;
        std::vector<TMove> Moves;
        int Days;
        double Rate, Limit, CreditRate, CreditLimit;
        double Debit, Credit;
    };
    // Interest is (balance - limit) * rate / 36500 for each day. With both sides in one interval,
    // 36.5 percent makes 0.1 percent a day: 1000 for days 0 to 9 and again 30 to 39 gives 20
    // credit, and -1000 for days 10 to 29 gives -20 debit. A movement counts from its own day, so
    // one on day 365 of 365 changes nothing.
    const std::vector<Case> cases = {
        {"debit without movements", -3650, {}, 365, 10, 0, 0, 0, -365, 0},
        {"at the debit limit", -1000, {}, 365, 10, -1000, 0, 0, 0, 0},
        {"at the credit limit", 5000, {}, 365, 0, 0, 10, 5000, 0, 0},
        {"credit above the limit", 8650, {}, 365, 0, 0, 5, 5000, 0, 182.5},
        {"movement on the first day", 0, {{"900", 0, 3650}}, 365, 10, 0, 10, 0, 0, 365},
        {"movement inside", -3650, {{"900", 100, 3650}}, 365, 10, 0, 0, 0, -100, 0},
        {"movement on the last day", -3650, {{"900", 365, -100000}}, 365, 10, 0, 0, 0, -365, 0},
        {"movement before", 0, {{"900", -20, -7300}}, 73, 10, 0, 0, 0, -146, 0},
        {"both sides in one interval", 1000, {{"900", 10, -2000}, {"900", 30, 2000}}, 40, 36.5, 0, 36.5, 0, -20, 20},
        {"debit to four places", -1000, {}, 1, 7, 0, 0, 0, -0.1918, 0},
        {"the transferring account counts", 0, {{"901", 0, -3650}, {"900", 0, 3650}, {"901", 0, -3650}}, 365, 10, 0, 10, 0, -365, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Accounts are replaced at the start of each case and documents removed at its end. Uroky
        // is not cleared here, so the expectations rely on Compute replacing the rows of the
        // previous case.
        Db().Exec("DELETE FROM KontaOzn WHERE Indx IN ('900', '901')");
        Account("900", c.Opening);
        // Account 901 transfers to 900, so its movements must show up in the interest of 900.
        Account("901", 0, "900");
        for (const TMove& m : c.Moves) Move(m);
        Compute(c.Days, c.Rate, c.Limit, c.CreditRate, c.CreditLimit);
        const QMap<QString, TResult> r = Results();
        // Needed before reading the values: indexing a const QMap with a missing key gives a
        // default result, and its zeros would satisfy the cases that expect no interest.
        ASSERT_TRUE(r.contains("900"));
        EXPECT_FALSE(r.contains("901")) << "an account transferring elsewhere has no row";
        EXPECT_EQ(r["900"].Debit, InterestKc(c.Debit));
        EXPECT_EQ(r["900"].Credit, InterestKc(c.Credit));
        Db().Exec("DELETE FROM Prijemci WHERE Doklad LIKE 'IF-T%'");
        Db().Exec("DELETE FROM Platci WHERE Doklad LIKE 'IF-T%'");
        Db().Exec("DELETE FROM FinEv WHERE CisDokl LIKE 'IF-T%'");
    }
}

// Sources and their signs: bank receipts and payments, flights to the aircraft and their
// payers; aircraft get no row.
TEST_F(InterestsTest, MovementSourcesAndAircraft)
{
    Account("900", 0);
    Bank("900", 0, 3650, false);
    Bank("900", 0, 7300, true);
    const QString aircraft = ClubFleet(ClubYear()).first();
    // The flight book and its payers are created here with just the columns the two inserted rows
    // fill.
    engine::TableDef book;
    book.Name = "PlKn";
    book.Fields = {{"CisDokl", engine::FieldType::String, 10}, {"Datum", engine::FieldType::Date},
                   {"Imatrikulace", engine::FieldType::String, 5}, {"Cena", engine::FieldType::Currency}};
    Db().CreateTable(book);
    engine::TableDef payers;
    payers.Name = "PlUhr";
    payers.Fields = {{"Doklad", engine::FieldType::String, 10}, {"Indx", engine::FieldType::String, 5},
                     {"Cena", engine::FieldType::Currency}};
    Db().CreateTable(payers);
    // Ten days before the interval, so the flight's price belongs to the opening balance of its
    // payer: 0 - 3650 = -3650.
    Db().InsertRow("PlKn", {"CisDokl", "Datum", "Imatrikulace", "Cena"}, {"PO-040001", First.addDays(-10), aircraft, InterestKc(3650)});
    Db().InsertRow("PlUhr", {"Doklad", "Indx", "Cena"}, {"PO-040001", "900", InterestKc(3650)});
    Compute(365, 10, 0, 0, 0);
    const QMap<QString, TResult> r = Results();
    EXPECT_EQ(r["900"].Opening, QVariant(InterestKc(-3650)));
    // -3650 before, +3650 - 7300 on the first day
    EXPECT_EQ(r["900"].Debit, InterestKc(-730));
    // The first aircraft has a flight to its name and must still be absent, like the rest of the
    // fleet.
    for (const QString& a : ClubFleet(ClubYear())) EXPECT_FALSE(r.contains(a)) << a.toStdString();
}

// The whole club: every account with movements of a year against a day-by-day sum of the
// documents (each span of the computation rounds once).
TEST_F(InterestsTest, ClubYearAgainstDailyBalances)
{
    const int days = 200;
    const double rate = 12, limit = 0, creditRate = 3, creditLimit = 2000;
    Compute(days, rate, limit, creditRate, creditLimit);
    QMap<QString, QString> prevod;
    QMap<QString, qlonglong> opening;
    {
        engine::Cursor a = Db().Query("SELECT Indx, Prevod, Stav_Poc, Typ_Konta FROM KontaOzn");
        while (a.Next()) {
            prevod[a.Text(0)] = a.Text(1);
            // Accounts of type A are left out of the expected rows, but their prevod is kept above
            // so that every movement can be assigned.
            if (a.Text(3) != "A") opening[a.Text(0)] = a.Int(2);
        }
    }
    // Keyed by the account that receives the transfer, then by date. Several documents of one day
    // add up to one change.
    QMap<QString, QMap<QDate, qlonglong>> moves;
    const auto add = [&](const QString& sql) {
        engine::Cursor c = Db().Query(sql);
        while (c.Next()) moves[prevod[c.Text(1)]][c.Date(0)] += (c.Text(3) == "T" ? -1 : 1) * c.Int(2);
    };
    // The fourth column gives the sign: T subtracts. Bank documents carry it in Vyber, while for
    // FinEv the table of payers or payees decides, hence the literals.
    add("SELECT d.Datum, u.Indx, u.Cena, d.Vyber FROM PodB u JOIN VnejPohB d ON d.CisDokl = u.Doklad");
    add("SELECT d.Datum, u.Indx, u.Cena, d.Vyber FROM PodP u JOIN VnejPohP d ON d.CisDokl = u.Doklad");
    add("SELECT d.Datum, u.Indx, u.Cena, 'T' FROM Platci u JOIN FinEv d ON d.CisDokl = u.Doklad");
    add("SELECT d.Datum, u.Indx, u.Cena, 'F' FROM Prijemci u JOIN FinEv d ON d.CisDokl = u.Doklad");
    const QMap<QString, TResult> r = Results();
    int checked = 0, withInterest = 0;
    for (auto it = opening.constBegin(); it != opening.constEnd(); ++it) {
        // An account that no account transfers to, itself included, gathers nothing and gets no
        // row.
        if (!prevod.values().contains(it.key())) continue;
        ASSERT_TRUE(r.contains(it.key())) << it.key().toStdString();
        const QMap<QDate, qlonglong>& m = moves.value(it.key());
        qlonglong balance = it.value();
        // The map is sorted by date, so the loop can stop at the first day of the interval;
        // everything earlier belongs to the opening balance.
        for (auto d = m.constBegin(); d != m.constEnd() && d.key() < First; ++d) balance += d.value();
        double debit = 0, credit = 0;
        // Counts stretches of constant balance, starting with the one from the first day. It
        // serves as the tolerance below, one ten-thousandth for each rounding.
        int spans = 1;
        // Stops before First + days, matching the computation, which leaves out the last day.
        for (int i = 0; i < days; ++i) {
            const QDate day = First.addDays(i);
            if (m.contains(day)) {
                // Applied before the day's interest, so a movement already counts on its own day.
                balance += m.value(day);
                ++spans;
            }
            // The divisor is 365 days times 100 percent. A balance of -3650 at 12 percent adds
            // -1.2 a day, kept here as -12000 and not rounded.
            if (balance < InterestKc(limit)) debit += double(balance - InterestKc(limit)) * rate / 36500;
            if (balance > InterestKc(creditLimit)) credit += double(balance - InterestKc(creditLimit)) * creditRate / 36500;
        }
        EXPECT_NEAR(double(r[it.key()].Debit), debit, spans) << it.key().toStdString();
        EXPECT_NEAR(double(r[it.key()].Credit), credit, spans) << it.key().toStdString();
        ++checked;
        if (r[it.key()].Debit != 0 || r[it.key()].Credit != 0) ++withInterest;
    }
    // Together with the check for each expected account, this proves that Uroky holds no
    // additional rows.
    EXPECT_EQ(checked, r.size());
    // Keeps the comparison from passing merely because nearly all interest is zero.
    EXPECT_GT(withInterest, 50);
}

// "Výpočet" closes the list, computes and shows the new rows; the sum column is the two
// interests together; the list report prints them.
TEST_F(InterestsTest, RunShowsTheNewList)
{
    Account("900", -3650);
    auto* m = NewDataModule<TDM_Interests>();
    // Owns the module for the whole test. The view declared later is destroyed first, so it never
    // outlives the module it shows.
    std::unique_ptr<TDM_Interests> owner(m);
    m->Engine = &Eng;
    m->ModuleDatabaseName = QStringLiteral("data");
    m->OpenDatasets(true);
    m->Q_Read->Open();
    EXPECT_EQ(m->Q_Read->RecordCount(), 0);
    const auto saved = TDM_Interests::AskParams;
    // Stands in for the settings dialog, so that Run gets its parameters without a user. The hook
    // is static and would affect later tests, hence the saved value is put back right after Run.
    TDM_Interests::AskParams = [this](QWidget*, TInterestParams& p) {
        p = {First, First.addDays(365), 10, 0, 10, 100000};
        return true;
    };
    EXPECT_TRUE(m->Run(nullptr));
    TDM_Interests::AskParams = saved;
    ASSERT_TRUE(m->Q_Read->Active());
    // Moves the list to the row of account 900; the field checks below read the current row.
    ASSERT_TRUE(m->Q_Read->Locate(QStringLiteral("Ident"), QStringLiteral("900")));
    EXPECT_EQ(m->Q_Read->FieldByName("Urok_celkem").AsFloat(), -365.0);
    EXPECT_EQ(m->Q_Read->FieldByName("Oznaceni").AsString(), QStringLiteral("Konto 900"));

    // Set up before printing is triggered, so that the report's texts are collected in Printed.
    TReportCapture capture(Tmp.File("print"), AccountDefaultTemplates());
    TInterestsView view;
    view.SetDataModule(m);
    EXPECT_FALSE(view.btnSelect->isEnabled());
    view.mnuPrintList->trigger();
    for (const char* t : {"Úroky kont", "Konto 900", "-365,00", "Úrok celkem"})
        EXPECT_TRUE(capture.Printed.contains(QString::fromUtf8(t))) << t << ": " << capture.Printed.join('|').toStdString();
}

// OK needs both dates and all four numbers: the first empty one is named and focused.
TEST_F(InterestsTest, SettingsNeedEveryValue)
{
    TIntrSettings d;
    d.edtFirstDay->SetDate(First);
    d.edtLastDay->SetDate(First.addDays(30));
    d.edtRate->setText("10");
    d.edtLimit->setText("0");
    // The only empty value, so the message must name this field and no other.
    d.edtCreditRate->setText("");
    d.edtCreditLimit->setText("500");
    d.show();
    // Ends the dialog as OK would; a refused OK leaves it visible, which the next check uses.
    d.done(QDialog::Accepted);
    EXPECT_TRUE(d.isVisible());
    // Must stop the test when nothing was reported, because last() may not be called on an empty
    // list.
    ASSERT_FALSE(Prompts.Messages.isEmpty());
    EXPECT_EQ(Prompts.Messages.last(), Format(SFieldRequired, QString::fromUtf8("Úroková míra [%]")));
    d.edtCreditRate->setText("3");
    const TInterestParams p = d.Params();
    EXPECT_EQ(p.LastDay, First.addDays(30));
    EXPECT_EQ(p.CreditRate, 3);
    EXPECT_EQ(p.CreditLimit, 500);
}
} // namespace
