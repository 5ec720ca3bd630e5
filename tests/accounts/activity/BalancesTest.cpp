#include "accounts/activity/Actual_dm.h"
#include "accounts/common/AllItemsFlt_f.h"
#include "accounts/accounts/AccountTables.h"
#include "accounts/accounts/KontoDlg_f.h"
#include "accounts/accounts/KontoView_f.h"
#include "accounts/accounts/Others_DM.h"
#include "accounts/persons/PersonsView_f.h"
#include "accounts/persons/Persons_DM.h"
#include "core/PomProc.h"
#include "core/u_InstanceParams.h"
#include "framework/EditControls.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/data/Currency.h"
#include "accounts/accounts/AccountReports.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/fixtures/ReportCapture.h"
#include "tests/fixtures/YearFixture.h"
#include "framework/Waiting_f.h"
#include "platform/engine/BusyWait.h"
#include <sqlite3.h>
#include <thread>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QFileInfo>
#include <QCoreApplication>
#include <QMap>
#include <QTimer>
#include <QPushButton>

namespace {
qlonglong Kc(qlonglong units) { return units * 10000; }

class BalancesTest : public YearFixture {
protected:
    void SetUp() override
    {
        YearFixture::SetUp();
        Eng.OpenDatabase("Temp", Storage.Dir("temp"));
    }
    void TearDown() override
    {
        TDM_Kont::ShowDateDialog = {};
        YearFixture::TearDown();
    }
    void Run(const QDate& limit = {}, const QString& indx = {})
    {
        TDM_Actual a;
        a.Engine = &Eng;
        if (limit.isValid()) a.SetDateLimit(limit);
        if (!indx.isEmpty()) a.SetAccountIndex(indx);
        a.Run();
    }
    QMap<QString, QVariant> Balances(const char* field = "Stav_Akt")
    {
        QMap<QString, QVariant> out;
        engine::Cursor c = Db().Query(QStringLiteral("SELECT Indx, %1 FROM KontaOzn").arg(QLatin1String(field)));
        while (c.Next()) out[c.Text(0)] = c.IsNull(1) ? QVariant() : QVariant(qlonglong(c.Int(1)));
        return out;
    }
    // The balances worked out row by row from the money documents of the club.
    QMap<QString, QVariant> Expected(const QDate& limit)
    {
        QMap<QString, qlonglong> sum;
        QMap<QString, QString> prevod;
        QMap<QString, QVariant> out;
        engine::Cursor a = Db().Query("SELECT Indx, Prevod, Stav_Poc FROM KontaOzn");
        while (a.Next()) {
            prevod[a.Text(0)] = a.Text(1);
            out[a.Text(0)] = qlonglong(a.Int(2));
        }
        const auto add = [&](const QString& sql, int sign) {
            engine::Cursor c = Db().Query(sql);
            while (c.Next())
                if (!limit.isValid() || QDate::fromString(c.Text(0), "yyyy-MM-dd") <= limit)
                    if (out.contains(prevod[c.Text(1)])) sum[prevod[c.Text(1)]] += sign * (c.Text(3) == "T" ? -1 : 1) * c.Int(2);
        };
        for (const char* book : {"B", "P"})
            add(QString("SELECT d.Datum, u.Indx, u.Cena, d.Vyber FROM Pod%1 u JOIN VnejPoh%1 d ON d.CisDokl = u.Doklad").arg(book), 1);
        add("SELECT d.Datum, u.Indx, u.Cena, 'T' FROM Platci u JOIN FinEv d ON d.CisDokl = u.Doklad", 1);
        add("SELECT d.Datum, u.Indx, u.Cena, 'F' FROM Prijemci u JOIN FinEv d ON d.CisDokl = u.Doklad", 1);
        for (auto it = sum.constBegin(); it != sum.constEnd(); ++it) out[it.key()] = out[it.key()].toLongLong() + it.value();
        return out;
    }
    void Table(const QString& name, const QList<engine::FieldDef>& fields)
    {
        engine::TableDef t;
        t.Name = name;
        t.Fields = fields;
        Db().CreateTable(t);
    }
    static engine::FieldDef S(const char* n, int size = 10) { return {n, engine::FieldType::String, size}; }
    static engine::FieldDef M(const char* n) { return {n, engine::FieldType::Currency}; }
    static engine::FieldDef D(const char* n) { return {n, engine::FieldType::Date}; }
    static engine::FieldDef I(const char* n) { return {n, engine::FieldType::Integer}; }
    static engine::FieldDef F(const char* n) { return {n, engine::FieldType::Float}; }
    void Account(const QString& indx, qlonglong opening, const QString& prevod = {})
    {
        Db().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Stav_Poc", "Stav_Akt", "Prevod", "Typ_Konta", "Vytvoreno"},
                       {indx, indx, Kc(opening), Kc(-999), prevod.isEmpty() ? indx : prevod, "O", 2});
    }
};
} // namespace

// A year of bank and cash documents and internal movements: every balance is the opening
// balance plus each movement, to the ten-thousandth, and the second-currency balance
// follows without a second currency.
TEST_F(BalancesTest, ClubYearBalanceIsOpeningPlusEveryMovementUpToTheLimit)
{
    FillClub(Db(), ClubYear());
    for (const QDate& limit : {QDate(), QDate(2004, 6, 30), QDate(2003, 12, 31)}) {
        Run(limit);
        const QMap<QString, QVariant> got = Balances(), want = Expected(limit);
        ASSERT_EQ(got.size(), want.size());
        int differ = 0;
        for (auto it = want.constBegin(); it != want.constEnd(); ++it)
            if (got.value(it.key()) != it.value()) ++differ;
        EXPECT_EQ(differ, 0) << limit.toString().toStdString();
        EXPECT_EQ(Balances("Dual_Stav_Akt"), got);
    }
    // before the first document every balance is the opening one
    EXPECT_EQ(Balances(), Balances("Stav_Poc"));
    Run();
    EXPECT_NE(Balances(), Balances("Stav_Poc"));
}

TEST_F(BalancesTest, OneAccountLeavesTheOthersAlone)
{
    FillClub(Db(), ClubYear());
    Db().Exec("UPDATE KontaOzn SET Stav_Akt = 123");
    Run({}, "005");
    const QMap<QString, QVariant> got = Balances(), want = Expected({});
    for (auto it = got.constBegin(); it != got.constEnd(); ++it)
        EXPECT_EQ(it.value(), it.key() == "005" ? want["005"] : QVariant(qlonglong(123))) << it.key().toStdString();
    EXPECT_NE(want["005"], QVariant(qlonglong(123)));
}

// Flights, stock documents and the parachute book on a small year: which account each
// movement reaches and with which sign.
TEST_F(BalancesTest, EverySourceCreditsTheTransferAccountWithItsSign)
{
    CreateAccountsTables(Db());
    for (const char* a : {"GLD", "GL2", "MOT", "PIL", "INS", "WIN", "CLUB", "STK", "PARA", "JMP"}) Account(a, 100);
    Account("SUB", 50, "PIL"); // pays through PIL
    Account("IDLE", 70);
    Table("PlKn", {S("CisDokl"), D("Datum"), S("Imatrikulace", 5), S("ZpusVzlet", 1), S("IndxZaNavijak", 5), M("NavijakCena"),
                   S("IndxZaInstr", 5), M("InstrCena"), M("Cena")});
    Table("PlUhr", {S("Doklad"), S("Indx", 5), M("Cena")});
    Table("MoKn", {S("CisDokl"), D("Datum"), S("Imatrikulace", 5), S("IndxZaInstr", 5), M("InstrCena"), M("Cena")});
    Table("MoUhr", {S("Doklad"), S("Indx", 5), M("Cena")});
    Table("SKPohyb", {S("CisDokl"), S("Typ", 2), D("Datum"), S("KontoKredit", 5), S("KontoDebet", 5), M("Cena")});
    Table("Vysadek", {S("CisDoklMoKn"), S("CisDoklPaKn")});
    Table("PaKn", {S("CisDokl"), D("Datum"), S("Imatrikulace", 5)});
    Table("Para", {S("Doklad"), I("RecID"), S("IndxZaSesk", 5), M("ZaSesk")});
    Table("ParaUhr", {S("Doklad"), I("RecId"), S("Indx", 5), S("ParaIndx", 5), F("Podil"), M("Cena"), S("UhrTyp", 1)});
    const QDate d(2004, 5, 1);
    // winch launch: 500 of which 120 for the winch, an instructor 50 taken from the aircraft
    Db().InsertRow("PlKn", {"CisDokl", "Datum", "Imatrikulace", "ZpusVzlet", "IndxZaNavijak", "NavijakCena", "IndxZaInstr", "InstrCena", "Cena"},
                   {"PO-1", d, "GLD", "N", "WIN", Kc(120), "INS", Kc(50), Kc(500)});
    Db().InsertRow("PlUhr", {"Doklad", "Indx", "Cena"}, {"PO-1", "PIL", Kc(300)});
    Db().InsertRow("PlUhr", {"Doklad", "Indx", "Cena"}, {"PO-1", "SUB", Kc(200)});
    // an aerotow with a winch operator named: the winch gets nothing
    Db().InsertRow("PlKn", {"CisDokl", "Datum", "Imatrikulace", "ZpusVzlet", "IndxZaNavijak", "NavijakCena", "Cena"},
                   {"PO-2", d, "GLD", "A", "WIN", Kc(120), Kc(80)});
    Db().InsertRow("PlUhr", {"Doklad", "Indx", "Cena"}, {"PO-2", "PIL", Kc(80)});
    // flights without a price: the instructor's part still leaves the aircraft; without an
    // instructor nothing moves
    Db().InsertRow("PlKn", {"CisDokl", "Datum", "Imatrikulace", "ZpusVzlet", "IndxZaInstr", "InstrCena"},
                   {"PO-3", d, "GL2", "A", "INS", Kc(40)});
    Db().InsertRow("MoKn", {"CisDokl", "Datum", "Imatrikulace"}, {"MO-3", d, "MOT"});
    // a motor flight, and one that carries a parachute drop (nothing through the book)
    Db().InsertRow("MoKn", {"CisDokl", "Datum", "Imatrikulace", "Cena"}, {"MO-1", d, "MOT", Kc(1000)});
    Db().InsertRow("MoUhr", {"Doklad", "Indx", "Cena"}, {"MO-1", "PIL", Kc(1000)});
    Db().InsertRow("MoKn", {"CisDokl", "Datum", "Imatrikulace", "Cena"}, {"MO-2", d, "MOT", Kc(900)});
    Db().InsertRow("MoUhr", {"Doklad", "Indx", "Cena"}, {"MO-2", "CLUB", Kc(900)});
    Db().InsertRow("Vysadek", {"CisDoklMoKn", "CisDoklPaKn"}, {"MO-2", "PA-1"});
    // a stock issue charges the debit account; a receipt moves no money
    Db().InsertRow("SKPohyb", {"CisDokl", "Typ", "Datum", "KontoKredit", "KontoDebet", "Cena"}, {"SV-1", "SV", d, "STK", "CLUB", Kc(40)});
    Db().InsertRow("SKPohyb", {"CisDokl", "Typ", "Datum", "KontoKredit", "KontoDebet", "Cena"}, {"SP-1", "SP", d, "STK", "CLUB", Kc(999)});
    // the drop: jump 1 paid by a 'P' row, jump 2 by 'P' and 'A' rows (the 'A' payer pays the jump)
    Db().InsertRow("PaKn", {"CisDokl", "Datum", "Imatrikulace"}, {"PA-1", d, "MOT"});
    Db().InsertRow("Para", {"Doklad", "RecID", "IndxZaSesk", "ZaSesk"}, {"PA-1", 1, "JMP", Kc(30)});
    Db().InsertRow("Para", {"Doklad", "RecID", "IndxZaSesk", "ZaSesk"}, {"PA-1", 2, "JMP", Kc(30)});
    Db().InsertRow("ParaUhr", {"Doklad", "RecId", "Indx", "ParaIndx", "Cena", "UhrTyp"}, {"PA-1", 1, "PARA", "PARA", Kc(200), "P"});
    Db().InsertRow("ParaUhr", {"Doklad", "RecId", "Indx", "ParaIndx", "Cena", "UhrTyp"}, {"PA-1", 2, "PARA", "PARA", Kc(100), "P"});
    Db().InsertRow("ParaUhr", {"Doklad", "RecId", "Indx", "ParaIndx", "Cena", "UhrTyp"}, {"PA-1", 2, "CLUB", "PARA", Kc(0), "A"});

    Run();
    const QMap<QString, qlonglong> want = {
        {"GLD", 100 + 380 - 50 + 80}, {"GL2", 100 - 40}, {"WIN", 100 + 120}, {"INS", 100 + 50 + 40},
        {"PIL", 100 - 300 - 200 - 80 - 1000}, {"SUB", 50}, // SUB's own balance stays its opening one
        {"MOT", 100 + 1000 + 300}, {"CLUB", 100 - 40 - 30 - 0}, {"STK", 100 + 40},
        {"PARA", 100 - 30 - 300}, {"JMP", 100 + 60}, {"IDLE", 70}};
    const QMap<QString, QVariant> got = Balances();
    for (auto it = want.constBegin(); it != want.constEnd(); ++it)
        EXPECT_EQ(got.value(it.key()), QVariant(Kc(it.value()))) << it.key().toStdString();
    // before the flights nothing has moved
    Run(d.addDays(-1));
    EXPECT_EQ(Balances(), Balances("Stav_Poc"));
}

// Money moves between accounts and is never made or lost: a jump fee shared by several
// payers of one kind is charged once, split by their shares to the ten-thousandth, and a
// winch account on a flight without a launch kind still lets it reach the aircraft.
TEST_F(BalancesTest, SharedJumpFeesAndUnmarkedLaunchesKeepTheTotal)
{
    CreateAccountsTables(Db());
    for (const char* a : {"GLD", "WIN", "PIL", "MOT", "JMP", "A1", "A2", "P1", "P2", "P3", "Z1", "Z2"}) Account(a, 0);
    Table("PlKn", {S("CisDokl"), D("Datum"), S("Imatrikulace", 5), S("ZpusVzlet", 1), S("IndxZaNavijak", 5), M("NavijakCena"),
                   S("IndxZaInstr", 5), M("InstrCena"), M("Cena")});
    Table("PlUhr", {S("Doklad"), S("Indx", 5), M("Cena")});
    Table("PaKn", {S("CisDokl"), D("Datum"), S("Imatrikulace", 5)});
    Table("Para", {S("Doklad"), I("RecID"), S("IndxZaSesk", 5), M("ZaSesk")});
    Table("ParaUhr", {S("Doklad"), I("RecId"), S("Indx", 5), S("ParaIndx", 5), F("Podil"), M("Cena"), S("UhrTyp", 1)});
    const QDate d(2004, 5, 1);
    Db().InsertRow("PlKn", {"CisDokl", "Datum", "Imatrikulace", "IndxZaNavijak", "NavijakCena", "Cena"},
                   {"PO-1", d, "GLD", "WIN", Kc(120), Kc(500)});
    Db().InsertRow("PlUhr", {"Doklad", "Indx", "Cena"}, {"PO-1", "PIL", Kc(500)});
    Db().InsertRow("PaKn", {"CisDokl", "Datum", "Imatrikulace"}, {"PA-1", d, "MOT"});
    const auto jump = [&](int rec, qlonglong fee) {
        Db().InsertRow("Para", {"Doklad", "RecID", "IndxZaSesk", "ZaSesk"}, {"PA-1", rec, "JMP", fee});
    };
    const auto payer = [&](int rec, const char* who, const QVariant& share, const char* kind) {
        Db().InsertRow("ParaUhr", {"Doklad", "RecId", "Indx", "ParaIndx", "Podil", "Cena", "UhrTyp"},
                       {"PA-1", rec, who, "A1", share, Kc(0), kind});
    };
    jump(1, Kc(100)); // two 'A' payers by halves; the 'P' payer pays nothing of it
    payer(1, "A1", 50.0, "A");
    payer(1, "A2", 50.0, "A");
    payer(1, "P1", 0.0, "P");
    jump(2, Kc(100)); // three 'P' payers by thirds
    for (const char* who : {"P1", "P2", "P3"}) payer(2, who, 33.333, "P");
    jump(3, 7); // 0.0007 by two payers without shares
    payer(3, "Z1", QVariant(), "A");
    payer(3, "Z2", QVariant(), "A");

    Run();
    const QMap<QString, qlonglong> want = {
        {"GLD", Kc(500)}, {"WIN", 0}, {"PIL", -Kc(500)}, {"A1", -Kc(50)}, {"A2", -Kc(50)},
        {"P1", -333333}, {"P2", -333334}, {"P3", -333333}, {"Z1", -4}, {"Z2", -3}, {"JMP", Kc(200) + 7}};
    const QMap<QString, QVariant> got = Balances();
    qlonglong total = 0;
    for (auto it = got.constBegin(); it != got.constEnd(); ++it) total += it.value().toLongLong();
    EXPECT_EQ(total, 0);
    for (auto it = want.constBegin(); it != want.constEnd(); ++it)
        EXPECT_EQ(got.value(it.key()), QVariant(it.value())) << it.key().toStdString();
}

// The second-currency balance: to the ten-thousandth with ties to the even neighbour, and
// 0 without a rate while the balances themselves are worked out.
TEST_F(BalancesTest, SecondCurrencyBalanceRoundsTiesToEvenAndAZeroRateGivesZero)
{
    CreateAccountsTables(Db());
    const QList<std::pair<qlonglong, qlonglong>> cases = {{5, 2}, {7, 4}, {-5, -2}, {-7, -4}, {3, 2}, {-3, -2}, {1, 0}};
    for (const auto& [raw, dual] : cases) {
        const QString indx = QString::number(raw);
        Db().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Stav_Poc", "Prevod", "Typ_Konta", "Vytvoreno"},
                       {indx, indx, raw, indx, "O", 2});
    }
    TCurrencyExchangeRate rate;
    rate.Rate = 2.0;
    rate.ReffRate = 1.0;
    {
        TDM_Actual a;
        a.Engine = &Eng;
        a.SetExchangeRate(rate);
        a.Run();
    }
    for (const auto& [raw, dual] : cases)
        EXPECT_EQ(Balances("Dual_Stav_Akt").value(QString::number(raw)), QVariant(dual)) << raw;

    rate.Rate = 0;
    TDM_Actual a;
    a.Engine = &Eng;
    a.SetExchangeRate(rate);
    Db().Exec("UPDATE KontaOzn SET Stav_Akt = NULL");
    a.Run();
    EXPECT_EQ(Balances(), Balances("Stav_Poc"));
    for (const auto& [raw, dual] : cases) EXPECT_EQ(Balances("Dual_Stav_Akt").value(QString::number(raw)), QVariant(qlonglong(0)));
}

TEST_F(BalancesTest, MissingMovementTablesAreSkipped)
{
    CreateAccountsTables(Db());
    Account("001", 10);
    Run();
    EXPECT_EQ(Balances()["001"], QVariant(Kc(10)));
}

// Inside the caller's transaction the new balances are part of it: another session finds a
// changed account locked until the transaction ends, a rollback brings every former balance
// back and a commit keeps the new ones. Run alone, the computation leaves nothing open.
TEST_F(BalancesTest, BalancesEndWithTheCallersTransactionAndAloneLeaveNothingOpen)
{
    FillClub(Db(), ClubYear());
    const auto stale = [this] { Db().Exec("UPDATE KontaOzn SET Stav_Akt = -1, Dual_Stav_Akt = -1"); };
    stale();
    const QMap<QString, QVariant> before = Balances(), fresh = Expected({});
    ASSERT_NE(before, fresh);
    engine::Engine other;
    QDir().mkpath(Tmp.File("priv2"));
    other.GetSession().SetPrivateDir(Tmp.File("priv2"));
    other.GetSession().SetNetDir(Tmp.File("net"));
    other.GetSession().Open();
    engine::Database& peer = other.OpenDatabase("data", Storage.Dir("data"));
    const engine::RowId row = Count("SELECT rowid FROM KontaOzn WHERE Indx = '005'");
    ASSERT_GT(row, 0);
    const auto locked = [&] {
        try {
            peer.LockRecord("KontaOzn", row);
        } catch (const engine::EEngineError& e) {
            return e.ErrorCode() == engine::Code::RecordLocked;
        }
        peer.UnlockRecord("KontaOzn", row);
        return false;
    };
    for (const bool commit : {false, true}) {
        Db().StartTransaction();
        Run();
        EXPECT_EQ(Balances(), fresh);
        EXPECT_EQ(Balances("Dual_Stav_Akt"), fresh);
        EXPECT_TRUE(locked()) << commit;
        if (commit)
            Db().Commit();
        else
            Db().Rollback();
        EXPECT_EQ(Balances(), commit ? fresh : before) << commit;
        EXPECT_EQ(Balances("Dual_Stav_Akt"), commit ? fresh : before) << commit;
        EXPECT_FALSE(locked()) << commit;
    }
    stale();
    Run();
    EXPECT_EQ(Balances(), fresh);
    EXPECT_FALSE(locked());
}

// "Aktualizace financí" asks "Datum do": empty recomputes the whole year, a date limits it,
// "Zpět" changes nothing.
TEST_F(BalancesTest, WindowButtonAsksTheDateAndRecomputesEveryAccount)
{
    FillClub(Db(), ClubYear());
    auto m = Opened(std::make_unique<TDM_Others>());
    TOthersView view;
    view.SetDataModule(m.get());
    EXPECT_TRUE(view.btnActFin->isEnabled());
    EXPECT_TRUE(view.btnActivity->isEnabled());
    struct { QString typed; bool ok; bool minReadOnly; } answer;
    TDM_Kont::ShowDateDialog = [&](TAllItemsFlt& d) {
        d.show();
        answer.minReadOnly = d.edtMinDate->isReadOnly();
        d.edtMaxDate->setText(answer.typed);
        answer.ok ? d.accept() : d.reject();
        return answer.ok;
    };
    Db().Exec("UPDATE KontaOzn SET Stav_Akt = 1");
    answer = {"", false, false};
    view.btnActFin->click();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KontaOzn WHERE Stav_Akt <> 1"), 0);
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join("; ").toStdString();
    // each run says what it did
    answer = {"30.06.2004", true, false};
    view.btnActFin->click();
    EXPECT_TRUE(answer.minReadOnly);
    EXPECT_EQ(Balances(), Expected(QDate(2004, 6, 30)));
    EXPECT_EQ(Prompts.Messages, QStringList{"Stavy všech kont byly přepočteny k datu 30.6.2004."});
    answer = {"", true, false};
    view.btnActFin->click();
    EXPECT_EQ(Balances(), Expected({}));
    EXPECT_EQ(Prompts.Messages.value(1), "Stavy všech kont byly přepočteny za celý rok.");
}

// Another program writing the folder's file holds the run up: the progress window says that
// it waits on another user's write, and the run goes on when the write ends.
TEST_F(BalancesTest, TheButtonWaitsForAnotherProgramsWriteAndSaysSo)
{
    if (OnServer) GTEST_SKIP() << "the write lock of a folder's file";
    FillClub(Db(), ClubYear());
    auto m = Opened(std::make_unique<TDM_Others>());
    TOthersView view;
    view.SetDataModule(m.get());
    TDM_Kont::ShowDateDialog = [](TAllItemsFlt& d) {
        d.edtMaxDate->setText(QString());
        d.accept();
        return true;
    };
    Db().Exec("UPDATE KontaOzn SET Stav_Akt = 1");
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(QDir(Storage.Dir("data")).filePath("Tables.vldb")).constData(), &other,
                              SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    const engine::BusyWaitCounts before = engine::BusyWaits();
    // the other program ends its write once the run has waited past the notice
    std::thread writer([&] {
        for (int i = 0; i < 2000 && engine::BusyWaits().Waits == before.Waits; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::this_thread::sleep_for(std::chrono::milliseconds(engine::BusyNoticeMs * 2));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    TfrmWaiting* w = GetWaitingForm(); // kept, to be read after the run
    view.btnActFin->click();
    writer.join();
    sqlite3_close(other);
    EXPECT_GT(engine::BusyWaits().Waits, before.Waits);
    EXPECT_GE(engine::BusyWaits().Ms - before.Ms, engine::BusyNoticeMs);
    auto* busy = w->findChild<QLabel*>("lblBusy");
    ASSERT_TRUE(busy);
    EXPECT_TRUE(busy->text().startsWith(QString::fromUtf8("Čeká se na zápis jiného uživatele: "))) << busy->text().toStdString();
    EXPECT_TRUE(busy->text().endsWith(QString::fromUtf8(" s z nejvýše 10 s"))) << busy->text().toStdString();
    ReleaseWaitingForm();
    EXPECT_EQ(Balances(), Expected({}));
    EXPECT_EQ(Prompts.Messages, QStringList{"Stavy všech kont byly přepočteny za celý rok."});
}

// Balances computed in one account window, or by a year operation, show in every account
// list that is open (after the work, from the event loop).
TEST_F(BalancesTest, OpenAccountListsShowTheBalancesComputedElsewhere)
{
    FillClub(Db(), ClubYear());
    Db().Exec("UPDATE KontaOzn SET Stav_Akt = 1");
    struct Window {
        std::unique_ptr<TDM_Others> module = std::make_unique<TDM_Others>();
        TOthersView view;
    };
    Window first, second;
    for (Window* w : {&first, &second}) {
        w->module->Engine = &Eng;
        w->module->DM_FinEvCreate();
        w->module->OpenDatasets(true);
        w->module->Q_Read->ReopenWithSQL(true);
        w->view.SetDataModule(w->module.get());
    }
    const auto listed = [](TDM_Read& m) {
        QMap<QString, QVariant> out;
        TDataSet& q = *m.Q_Read;
        for (q.First(); !q.Eof(); q.Next()) {
            const TField& f = q.FieldByName("Stav_Akt");
            out[q.FieldByName("Indx").AsString()] = f.IsNull() ? QVariant() : QVariant(qlonglong(f.AsCurrency().ToRaw()));
        }
        return out;
    };
    // the accounts whose listed balance is not the stored one
    const auto stale = [&](TDM_Read& m) {
        const QMap<QString, QVariant> stored = Balances();
        QStringList out;
        const QMap<QString, QVariant> shown = listed(m);
        for (auto it = shown.constBegin(); it != shown.constEnd(); ++it)
            if (stored.value(it.key()) != it.value()) out << it.key();
        return out.join(' ').toStdString();
    };
    ASSERT_FALSE(listed(*second.module).isEmpty());
    TDM_Kont::ShowDateDialog = [](TAllItemsFlt& d) {
        d.edtMaxDate->setText({});
        d.accept();
        return true;
    };
    first.view.btnActFin->click();
    ASSERT_EQ(Balances(), Expected({}));
    QCoreApplication::processEvents();
    EXPECT_EQ(stale(*first.module), "");
    EXPECT_EQ(stale(*second.module), "");
    // the year operations compute without a window
    Run(QDate(2004, 6, 30));
    ASSERT_EQ(Balances(), Expected(QDate(2004, 6, 30)));
    EXPECT_NE(stale(*second.module), "");
    QCoreApplication::processEvents();
    EXPECT_EQ(stale(*first.module), "");
    EXPECT_EQ(stale(*second.module), "");
}

// "Aktualizace" of the dialog recomputes the account being edited and the dialog shows it.
TEST_F(BalancesTest, DialogButtonRecomputesTheEditedAccount)
{
    FillClub(Db(), ClubYear());
    Db().Exec("UPDATE KontaOzn SET Stav_Akt = 1");
    auto m = Opened(std::make_unique<TDM_Others>());
    const QString indx = m->Q_Read->FieldByName("Indx").AsString();
    m->EditCurrent();
    TKontoDlg d;
    d.SetDataModule(m.get());
    d.show();
    ASSERT_TRUE(d.btnActual->isEnabled());
    TDM_Kont::ShowDateDialog = [](TAllItemsFlt& f) {
        f.show();
        f.edtMaxDate->setText("");
        f.accept();
        return true;
    };
    d.btnActual->click();
    const QVariant want = Expected({})[indx];
    EXPECT_EQ(QVariant(qlonglong(m->T_Master->FieldByName("Stav_Akt").AsCurrency().ToRaw())), want);
    EXPECT_EQ(Balances()[indx], want);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KontaOzn WHERE Stav_Akt <> 1"), want == QVariant(qlonglong(1)) ? 0 : 1);
    d.reject();
    EXPECT_EQ(Balances()[indx], want); // the dialog's rollback keeps the new balance
}

TEST_F(BalancesTest, UpperLimitOnlyDialogGivesNoMinimumFromAnEarlierOpening)
{
    TAllItemsFlt f;
    TInstanceParams node(nullptr);
    f.edtMinDate->setText("01.02.2004");
    f.edtMaxDate->setText("01.03.2004");
    f.SaveState(node);
    TAllItemsFlt again;
    again.LoadState(node);
    EXPECT_FALSE(again.IsMinDateEmpty());
    TDateTimeRange range;
    again.SetUpperLimitOnly(true);
    again.SetRange(&range);
    again.show();
    again.accept();
    EXPECT_FALSE(range.HasMinimum());
    ASSERT_TRUE(range.HasMaximum());
    EXPECT_EQ(range.Maximum().date(), QDate(2004, 3, 1));
}

// "aktivity kont" of the accounts' window printed for the year of a small club.
TEST_F(BalancesTest, TheActivityPageOfTheOtherAccounts)
{
    TClubSize size;
    size.Persons = 3;
    size.Organisations = 1;
    size.Others = 2;
    size.Gliders = 1;
    size.TowPlanes = 1;
    size.Ultralights = 0;
    size.Stocks = 0;
    size.Supplies = 0;
    size.BankDocuments = 3;
    size.CashDocuments = 3;
    size.InternalMovements = 2;
    FillClub(Db(), size);
    registry::SetLocation(Tmp.File("reg"));
    struct R { ~R() { registry::SetLocation(QString()); } } reset;
    TReportCapture capture(Tmp.File("print"), AccountDefaultTemplates());
    auto m = Opened(std::make_unique<TDM_Others>());
    {
        TOthersView view;
        view.SetDataModule(m.get());
        QTimer::singleShot(0, [] {
            auto* d = qobject_cast<TAllItemsFlt*>(QApplication::activeModalWidget());
            if (d) d->accept();
        });
        view.mnuPrintActivity->trigger();
    }
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(capture.ReportName, "AktivCl");
    ExpectReportPages(capture, ExpectedPageFile(__FILE__, "AktivCl"));
}

// "adres. štítků" of the persons' window: a name without a title starts with the name, a
// post code and town read as one.
TEST_F(BalancesTest, TheAddressLabelsOfThePersons)
{
    TClubSize size = TClubSize().NoFleet();
    size.Persons = 12;
    size.Organisations = 0;
    size.Others = 0;
    size.Stocks = 0;
    size.Supplies = 0;
    FillClub(Db(), size);
    registry::SetLocation(Tmp.File("reg"));
    struct R { ~R() { registry::SetLocation(QString()); } } reset;
    TReportCapture capture(Tmp.File("print"), AccountDefaultTemplates());
    auto m = Opened(std::make_unique<TDM_Persons>());
    {
        TPersonsView view;
        view.SetDataModule(m.get());
        view.mnuStitkyCl->trigger();
    }
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    EXPECT_EQ(capture.ReportName, "StitkyCl");
    ExpectReportPages(capture, ExpectedPageFile(__FILE__, "StitkyCl"));
    for (const QString& text : capture.Printed) EXPECT_FALSE(text.startsWith(u' ')) << text.toStdString();
    EXPECT_TRUE(capture.Printed.contains(QStringLiteral("Ing. Jiří Novák"))) << capture.Printed.join('|').toStdString();
}
