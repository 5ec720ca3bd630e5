// Work hours: periods, the yearly obligation, the recalculation of the work-hours accounts
// and the work records.
#include "accounts/accounts/AccountTables.h"
#include "accounts/workhours/JobsClosing_DM.h"
#include "accounts/workhours/JobsBonusViews_f.h"
#include "accounts/workhours/JobsDlg_f.h"
#include "accounts/workhours/JobsFlt_f.h"
#include "accounts/workhours/JobsParams_f.h"
#include "accounts/workhours/JobsReports.h"
#include "accounts/workhours/JobsView_f.h"
#include "accounts/workhours/JobsTerms_DM.h"
#include "accounts/workhours/Jobs_DM.h"
#include "accounts/persons/KindTables.h"
#include "core/Exceptions.h"
#include "flights/FlightCodeTables.h"
#include "framework/DBEditControls.h"
#include "framework/ModuleHooks.h"
#include "framework/QueryPanels.h"
#include "framework/u_TFilterQuery.h"
#include "framework/u_TTableCopy.h"
#include "platform/ui/DBControls.h"
#include "tests/fixtures/FilterWalk.h"
#include "tests/fixtures/ReportCapture.h"
#include "tests/fixtures/YearFixture.h"
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
// Drives the work-hours modules, dialogs and reports against a test database for the year 2024 and
// checks what they leave in the tables. Params and Terms lay down the parameters and the periods;
// RateType, Person and Work add the people and their records. The code under test then turns the
// BHCinnost records into one BHObdobiKonta row per account and period, which Value reads back.
// Money in these tables is a whole number of ten-thousandths. The access rights, the
// current-period hook and the period singleton are shared beyond a single object, so the fixture
// and TTerms put them back after use.
class JobsTest : public YearFixture {
protected:
    // SetAccessRights receives a pointer to this member, so it has to stay alive until TearDown
    // has set that pointer back to null. Tests replace Rights.Access to play a user with fewer
    // rights.
    TClosedPeriodRights Rights;
    void SetUp() override
    {
        // The base fixture goes first, because the table creation below already needs Db().
        YearFixture::SetUp();
        // Fixes the current period at 2024, whatever the real date is. The dates in the tests and
        // document numbers such as BH-240001 depend on it.
        SetCurrentPeriodHook([] { return QStringLiteral("2024"); });
        SetAccessRights(&Rights);
        CreateAccountsTables(Db());
        CreateFlightCodeTables(Db());
        CreatePersonTables(Db());
        CreateJobsTables(Db());
    }
    void TearDown() override
    {
        // The pointer and the hook are withdrawn before the base fixture is torn down and before
        // Rights is destroyed with the test object.
        SetAccessRights(nullptr);
        SetCurrentPeriodHook({});
        YearFixture::TearDown();
    }
    // Parameters: period length, central mode, unit, obligations per past and current period.
    void Params(int length, bool central, const char* unit, double past, double current, qint64 price = 100)
    {
        // The argument past lands in PovinnostHod and current in HranOdmenHod. The price is given
        // in whole crowns and stored in ten-thousandths, so the default 100 becomes 1000000. The
        // average rate is fixed at 10 points per hour, unlike the 20 that Work writes into a
        // record.
        Db().InsertRow("BHParametry", {"ObdobDelka", "OdmenCentral", "HranOdmenJedn", "PovinnostHod", "HranOdmenHod",
                                       "BodZaHodPrum", "ProplatSDluh", "CenaJedn"},
                       {length, central ? "T" : "F", unit, past, current, 10, "F", qlonglong(price * 10000)});
    }
    // Periods 1..n, the open one o.
    void Terms(int n, int open)
    {
        // Only the number and the open flag are filled in; the other columns of the period are
        // left to the code under test. A value of open outside 1..n would leave all periods
        // closed.
        for (int i = 1; i <= n; ++i) Db().InsertRow("BHObdobi", {"CisObdobi", "Otevreno"}, {i, i == open ? "T" : "F"});
    }
    // Passing an empty QVariant for past or current stores NULL, which stands for a rate type
    // without obligations of its own. The yearly figure comes last in the arguments but first in
    // the column list.
    void RateType(const char* code, const QVariant& past, const QVariant& current, const QVariant& yearly = 20.0)
    {
        Db().InsertRow("TypyClSz", {"Oznaceni", "Nazev", "PovinnostCelHod", "PovinnostHod", "HranOdmenHod"},
                       {code, code, yearly, past, current});
    }
    // A person takes two rows under the same index: the account in KontaOzn and the member in
    // Lide. An empty rateType becomes NULL in Clen_Saz, so the person has no rate type, and an
    // invalid closed date becomes NULL, so the account has no end.
    void Person(const QString& index, const QString& rateType, const QDate& opened = QDate(2020, 1, 1),
                const QDate& closed = {})
    {
        Db().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Typ_Konta", "Den_Zvdn", "Den_Uknc", "Vytvoreno"},
                       {index, "Člen " + index, "P", opened, closed.isValid() ? QVariant(closed) : QVariant(), 1});
        Db().InsertRow("Lide", {"Indx", "Prijmeni", "Clen_Saz"},
                       {index, "Člen " + index, rateType.isEmpty() ? QVariant() : QVariant(rateType)});
    }
    // Numbers the documents within one test. Google Test builds a new fixture object for each
    // test, so the first record is BH-240001 again, and some tests name that number.
    int Seq = 0;
    // Hours are split into duty, which counts towards the obligation, and bonus. The points stay 0
    // even with bonus hours, because the row bypasses the module that computes them; tests that
    // need points set them by SQL. The debit account is the worker's own.
    void Work(const QString& who, int term, double duty, double bonus, const QDate& date = QDate(2024, 8, 1))
    {
        Db().InsertRow("BHCinnost", {"CisDokl", "Datum", "KontoBrig", "CisObdobi", "PovinnostHod", "OdmenitHod", "OdmenitBod",
                                     "OdmenitBodZaHod", "KontoDebet"},
                       {QString("BH-24%1").arg(++Seq, 4, 10, QChar('0')), date, who, term, duty, bonus, 0, 20, who});
    }
    // Tells a missing row (-1) from a NULL column (-999), so a test can prove that a period was
    // not calculated at all. The column name is pasted into the SQL because a name cannot be a
    // bound parameter; the account and the period are bound.
    double Value(const QString& field, const QString& who, int term)
    {
        engine::Cursor c = Db().Query(QString("SELECT %1 FROM BHObdobiKonta WHERE KontoBrig = :K AND CisObdobi = :O").arg(field),
                                      {{"K", who}, {"O", term}});
        return c.Next() ? (c.IsNull(0) ? -999 : c.Double(0)) : -1;
    }
    static QString MessageOf(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return ErrorText(e);
        }
        return QStringLiteral("<none>");
    }
    std::unique_ptr<TDM_Jobs> Jobs()
    {
        // The engine is assigned before the module is created and its datasets opened. The caller
        // owns the module, and windows get a bare pointer to it, so the module must be declared
        // before them: locals are destroyed in reverse order.
        std::unique_ptr<TDM_Jobs> m(new TDM_Jobs);
        m->Engine = &Eng;
        m->DM_FinEvCreate();
        m->OpenDatasets(true);
        m->Q_Read->ReopenWithSQL(true);
        return m;
    }
    // The shared period module for the length of a test.
    struct TTerms {
        TDM_JobsTerms* T;
        // Acquiring here and releasing in the destructor keeps the calls paired even when an
        // assertion leaves the test early. The struct must not be copied, as each copy would
        // release the module once more.
        explicit TTerms(engine::Engine* e) : T(AcquireSingelton<TDM_JobsTerms>()) { T->Engine = e; }
        ~TTerms() { ReleaseSingelton(T); }
        TDM_JobsTerms* operator->() const { return T; }
    };
};
} // namespace

// With the year cut into 12 / length periods, the yearly hours are spread evenly and the periods
// before the start and after the end are taken off. From 10 May with quarters, one of four periods
// is lost: 20 - 5 = 15. A period touched by the start or end date counts in full, and dates in
// other years do not shorten the obligation.
TEST_F(JobsTest, ObligationOfAMembershipInterval)
{
    const QList<std::tuple<QDate, QDate, int, double>> cases = {
        {{}, {}, 3, 20},                                   // no dates
        {QDate(2022, 5, 1), QDate(2023, 2, 1), 3, 20},     // both in earlier years
        {QDate(2024, 5, 10), {}, 3, 15},                   // from the period of May on
        {QDate(2024, 1, 1), QDate(2024, 8, 31), 3, 15},    // (4 - 0) * 5 - 5 * (4 - 2 - 1)
        {{}, QDate(2024, 2, 1), 3, 5},                     // to the end of the first period
        {QDate(2024, 7, 1), QDate(2024, 7, 31), 6, 10},    // one half-year period
        {QDate(2023, 12, 1), QDate(2024, 12, 31), 1, 20}}; // the whole year
    // The cases list the start first, while ComputeObligation takes the end before the start.
    // Swapping them would still compile, since both are QDate.
    for (const auto& [start, end, length, expected] : cases)
        EXPECT_DOUBLE_EQ(TDM_JobsTerms::ComputeObligation(20, end, start, length, 2024), expected)
            << start.toString().toStdString() << " " << end.toString().toStdString() << " " << length;
    Params(3, true, "H", 0, 0);
    TTerms terms(&Eng);
    // The shorter overload is given neither length nor year. The length of 3 comes from the
    // parameters, and May again leaves three quarters: 3 * 5 = 15.
    EXPECT_DOUBLE_EQ(terms->ComputeObligation(20, {}, QDate(2024, 5, 1)), 15);
}

// Walks one period table through its states: one open period, refused moves to a number that does
// not exist, a full year, and two open rows at once. The raw SQL steps show that the module
// answers from the table and not from what it read earlier.
TEST_F(JobsTest, PeriodsOneOpenNumberedAndTheYearFull)
{
    Params(3, true, "H", 0, 0);
    Terms(3, 3);
    {
        TTerms terms(&Eng);
        terms->EnsureOpen();
        EXPECT_EQ(terms->OpenTermNumber(), 3);
        EXPECT_TRUE(terms->IsCurrentOpen());
        // Three periods of three months make 9, which is not above 11, so a fourth period still
        // fits.
        EXPECT_FALSE(terms->IsYearFull());
        EXPECT_EQ(terms->ListTerms(), QStringList({"1", "2", "3"}));
        EXPECT_EQ(MessageOf([&] { terms->SetCurrentTerm(7); }), "Nepodařilo se přejít do období s číslem 7");
        EXPECT_EQ(MessageOf([&] { terms->OpenTerm(7); }), "Nepodařilo se přejít do období s číslem 7");
        // The refused opening of period 7 must not have closed period 3 on the way.
        EXPECT_EQ(terms->OpenTermNumber(), 3);
        // Opening one period closes the one open before, so the two counts below look at both
        // sides: how many are open, and which one.
        terms->OpenTerm(1);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM BHObdobi WHERE Otevreno = 'T'"), 1);
        EXPECT_EQ(Count("SELECT CisObdobi FROM BHObdobi WHERE Otevreno = 'T'"), 1);
        Db().InsertRow("BHObdobi", {"CisObdobi", "Otevreno"}, {4, "F"});
        EXPECT_TRUE(terms->IsYearFull()); // 3 * 4 > 11
        // two open rows (another workstation): clearing tells the count, the open row stays
        Db().Exec("UPDATE BHObdobi SET Otevreno = 'T' WHERE CisObdobi = 2");
        EXPECT_EQ(MessageOf([&] { terms->OpenTerm(3); }), "Počet otevřených období je větší než 1, počet otevřených období je 2");
        // Periods 1 and 2 are both open here. The refused opening neither closed one of them nor
        // added period 3.
        EXPECT_EQ(Count("SELECT COUNT(*) FROM BHObdobi WHERE Otevreno = 'T'"), 2);
        EXPECT_EQ(terms->OpenTermNumber(), -1); // which one is open cannot be told: nothing is
        EXPECT_FALSE(terms->IsCurrentOpen());
    }
    // The first holder was released at the end of the block above. A newly acquired module meets
    // the two open rows at its start and has to refuse as well.
    TTerms fresh(&Eng);
    EXPECT_EQ(MessageOf([&] { fresh->EnsureOpen(); }), "Nepodařilo se zjistit otevřené pracovní období");
}

// Covers one recalculation of period 3 for five people who differ in where their obligation comes
// from and in how many earlier periods count. Obligation still owed is paid from the bonus hours
// first, and what remains of them is the bonus. The second half repeats it with the limit in
// points, then for a single account.
TEST_F(JobsTest, RecalculationOfTheOpenPeriod)
{
    Params(3, false, "H", 4, 6, 100);
    Terms(3, 3);
    RateType("A", 5.0, 5.0);
    RateType("X", QVariant(), QVariant());
    Person("001", "A");                     // opened earlier, individual obligations
    Person("002", "");                      // no rate type: the period's values
    Person("003", "X");                     // a rate type without obligations
    Person("004", "A", QDate(2024, 5, 1));  // opened in May: only period 3 counts as past
    Person("005", "A", QDate(2025, 1, 1));  // opened after the year
    Work("001", 3, 12, 0);
    Work("001", 3, 0, 4);
    Work("001", 3, 5, 0, QDate(2024, 9, 30)); // after the date limit
    Work("001", 2, 7, 0);                     // another period
    for (const char* who : {"002", "003", "004", "005"}) Work(who, 3, 1, 0);
    // A row of period 1 for 002, with 2 hours fulfilled before it and 3 in it. There is none for
    // period 2, so the carry has to reach back past the gap.
    Db().InsertRow("BHObdobiKonta", {"KontoBrig", "CisObdobi", "PovinSplnenCelHod", "PovinSplnenHod"}, {"002", 1, 2.0, 3.0});

    TDM_JobsActualAcc calc;
    calc.Engine = &Eng;
    QList<int> positions;
    calc.Progress = [&](int kind, int pos, const QString&) { if (kind == 1) positions << pos; };
    // Leaves out the record of 30 September. Without the limit 001 would have 21 hours worked
    // instead of 16.
    calc.SetDateLimit(QDate(2024, 9, 1));
    calc.ActualAll();
    // The final position reported for kind 1. The test of a failing recalculation breaks off at
    // 20, before this end.
    EXPECT_EQ(positions.last(), 30);

    // 12 duty hours and 4 bonus hours make 16. Two earlier periods of 5 hours give the past
    // obligation of 10, and the current 5 raise it to 15. The 12 duty hours leave 3 owed, which
    // come out of the 4 bonus hours. That fulfils 15 and leaves 1 hour of bonus, worth 100 crowns.
    EXPECT_DOUBLE_EQ(Value("OdpracHod", "001", 3), 16);
    EXPECT_DOUBLE_EQ(Value("PovinCelHod", "001", 3), 10);
    EXPECT_DOUBLE_EQ(Value("PovinZusProplatHod", "001", 3), 3);
    EXPECT_DOUBLE_EQ(Value("PovinSplnenHod", "001", 3), 15);
    EXPECT_DOUBLE_EQ(Value("OdmenaHod", "001", 3), 1);
    EXPECT_DOUBLE_EQ(Value("OdmenaPen", "001", 3), 100 * 10000);
    EXPECT_EQ(Value("OdpracHod", "001", 2), -1); // other periods untouched
    // central values, and the fulfilled obligation carried from the latest earlier row
    EXPECT_DOUBLE_EQ(Value("PovinnostHod", "002", 3), 4);
    EXPECT_DOUBLE_EQ(Value("HranOdmenHod", "002", 3), 6);
    // Two earlier periods at the parameter value of 4 hours give 8.
    EXPECT_DOUBLE_EQ(Value("PovinCelHod", "002", 3), 8);
    // 2 + 3 from the row of period 1 give 5 fulfilled before this period; the one hour worked now
    // makes it 6 afterwards.
    EXPECT_DOUBLE_EQ(Value("PovinSplnenCelHod", "002", 3), 5);
    EXPECT_DOUBLE_EQ(Value("PovinSplnenPoCelHod", "002", 3), 6);
    // no obligation values: zeros, and counted
    EXPECT_DOUBLE_EQ(Value("PovinnostHod", "003", 3), 0);
    EXPECT_DOUBLE_EQ(Value("PovinCelHod", "003", 3), 0);
    EXPECT_EQ(calc.NullLimitCount, 1);
    // One period of 5 hours is charged here, where 001 has two. The account 005, opened after the
    // year, is charged none.
    EXPECT_DOUBLE_EQ(Value("PovinCelHod", "004", 3), 5);
    EXPECT_DOUBLE_EQ(Value("PovinCelHod", "005", 3), 0);
    // the persons' fulfilled obligation of the year (open period is the last one)
    EXPECT_DOUBLE_EQ(Count("SELECT CAST(PovinSplnenCelHod * 10 AS INTEGER) FROM Lide WHERE Indx = '001'"), 150);
    // Terms filled in neither the price nor the central flag, so the recalculation itself has
    // copied them from the parameters into the period row.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHObdobi WHERE CisObdobi = 3 AND CenaJedn = 1000000 AND OdmenCentral = 'F'"), 1);

    // points: the bonus in points less the rest of the obligation at the period's rate
    Db().Exec("UPDATE BHParametry SET HranOdmenJedn = 'B'");
    // The condition on 4 hours picks the bonus record of 001 and leaves its duty records without
    // points.
    Db().Exec("UPDATE BHCinnost SET OdmenitBod = 80 WHERE KontoBrig = '001' AND OdmenitHod = 4");
    calc.ActualAll();
    // The 3 hours still owed are converted at 10 points, the average rate in the parameters, not
    // at the 20 points stored in the record.
    EXPECT_DOUBLE_EQ(Value("OdmenaBod", "001", 3), 50); // 80 - 3 * 10
    EXPECT_DOUBLE_EQ(Value("OdmenaHod", "001", 3), 0);
    EXPECT_DOUBLE_EQ(Value("OdmenaPen", "001", 3), 50 * 100 * 10000);
    // one account only
    Db().Exec("DELETE FROM BHCinnost WHERE KontoBrig = '002'");
    calc.SetAccount("001");
    calc.ActualAll();
    // The only work record of 002 is gone, so a full recalculation would not keep this hour. The
    // old value shows that the run was limited to account 001.
    EXPECT_DOUBLE_EQ(Value("OdpracHod", "002", 3), 1);
}

// ChangeTerm has two modes. With false it moves the view of this module alone; with true it moves
// the open period in the table, needs a right for going back, and recalculates on the way forward.
// The steps build on each other, since later values depend on the period left open before.
TEST_F(JobsTest, SwitchingThePeriod)
{
    Params(3, true, "H", 2, 2);
    Terms(3, 3);
    Person("001", "");
    Work("001", 3, 3, 0);
    TTerms terms(&Eng);
    terms->EnsureOpen();
    int notified = 0;
    terms->OnTermChange = [&](int t) { notified = t; };
    // read-only to an earlier period: nothing recomputed, and the open period stays open
    // for everyone, this computer too
    terms->ChangeTerm(1, false);
    // No row at all, not merely unchanged values: nothing has been calculated in this test so far,
    // so a recalculation would show up here.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHObdobiKonta"), 0);
    EXPECT_EQ(Count("SELECT CisObdobi FROM BHObdobi WHERE Otevreno = 'T'"), 3);
    EXPECT_EQ(terms->OpenTermNumber(), 3);
    EXPECT_FALSE(terms->IsCurrentOpen());
    // The callback is told the viewed period, although the open one is still 3.
    EXPECT_EQ(notified, 1);
    {
        TDM_JobsTerms other; // another computer
        other.Engine = &Eng;
        other.EnsureOpen();
        EXPECT_TRUE(other.IsCurrentOpen());
    }
    // viewing the open period itself read-only changes nothing either
    terms->ChangeTerm(3, false);
    // Period 3 is the open one, yet a read-only view of it does not count as current. The access
    // mode decides as well as the number.
    EXPECT_FALSE(terms->IsCurrentOpen());
    EXPECT_EQ(Count("SELECT CisObdobi FROM BHObdobi WHERE Otevreno = 'T'"), 3);
    // changes in an earlier period need object 9
    Rights.Access = [](int object) { return object == 9 ? 1 : 0; };
    try {
        terms->ChangeTerm(1, true);
        ADD_FAILURE();
    } catch (const EAccessDenied& e) {
        EXPECT_EQ(e.Message(), "Nemáte oprávnění provést akci");
    }
    EXPECT_EQ(Count("SELECT CisObdobi FROM BHObdobi WHERE Otevreno = 'T'"), 3);
    // Restores the default answer, so that the same call now goes through.
    Rights.Access = {};
    terms->ChangeTerm(1, true);
    EXPECT_EQ(Count("SELECT CisObdobi FROM BHObdobi WHERE Otevreno = 'T'"), 1);
    Work("001", 1, 4, 0);
    // forward to the last: every period from the open one on is recalculated in turn
    terms->ChangeTerm(3, true);
    EXPECT_DOUBLE_EQ(Value("OdpracHod", "001", 1), 4);
    // The 4 hours of period 1 arrive in period 3 because the periods are calculated in ascending
    // order, each building on earlier rows. With the 3 hours of period 3 itself the total becomes
    // 7.
    EXPECT_DOUBLE_EQ(Value("PovinSplnenCelHod", "001", 3), 4);
    EXPECT_DOUBLE_EQ(Value("PovinSplnenPoCelHod", "001", 3), 7);
    EXPECT_EQ(Count("SELECT CisObdobi FROM BHObdobi WHERE Otevreno = 'T'"), 3);
    EXPECT_TRUE(terms->IsCurrentOpen());
}

// The bonus in points and its money exactly: 56 points less 1.1 hours of obligation at 10
// points an hour are 45 points, at 2 Kč a point 90 Kč; hours likewise to the haler.
TEST_F(JobsTest, BonusPointsAndMoneyAreExact)
{
    // No obligation for past periods and 2.1 hours for the current one. The values are chosen for
    // their binary fractions: 2.1 - 1.0 is not exactly 1.1, and the points must still come out
    // whole.
    Params(3, true, "B", 0, 2.1, 2);
    Terms(1, 1);
    Person("001", "");
    Work("001", 1, 1.0, 3.0);
    Db().Exec("UPDATE BHCinnost SET OdmenitBod = 56");
    TDM_JobsActualAcc calc;
    calc.Engine = &Eng;
    calc.ActualAll();
    ASSERT_DOUBLE_EQ(Value("PovinZusProplatHod", "001", 1), 1.1);
    // Compared for equality and not within a tolerance, because the points and the money must be
    // exact numbers.
    EXPECT_EQ(Value("OdmenaBod", "001", 1), 45);
    EXPECT_EQ(Value("OdmenaPen", "001", 1), 90 * 10000);

    // The price is now 0.3333 of a crown. Of the 1.4 bonus hours set below, 1.1 cover the
    // obligation and 0.3 are left.
    Db().Exec("UPDATE BHParametry SET HranOdmenJedn = 'H', CenaJedn = 3333");
    Db().Exec("UPDATE BHCinnost SET OdmenitHod = 1.4");
    calc.ActualAll();
    EXPECT_DOUBLE_EQ(Value("OdmenaHod", "001", 1), 0.3);
    // In ten-thousandths the product is 999.9; cutting off the fraction would give 999.
    EXPECT_EQ(Value("OdmenaPen", "001", 1), 1000); // 0.3 x 0.3333 = 0.09999, to the ten-thousandth
}

// Two steps of starting a year: the parameters are copied from the database OldYear, and each
// person's yearly obligation is set anew from the rate type.
TEST_F(JobsTest, NewYearObligationsAndParameters)
{
    engine::Database& old = Eng.OpenDatabase("OldYear", Storage.Dir("old"));
    CreateJobsTables(old);
    old.InsertRow("BHParametry", {"ObdobDelka", "HranOdmenJedn", "CenaJedn"}, {4, "B", qlonglong(500000)});
    TDM_JobsParams params;
    params.Engine = &Eng;
    params.TransferToNewYear();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHParametry WHERE ObdobDelka = 4 AND HranOdmenJedn = 'B' AND CenaJedn = 500000"), 1);

    RateType("A", 5.0, 5.0, 24.0);
    Person("001", "A");
    Person("002", "A", QDate(2020, 1, 1), QDate(2023, 12, 31));
    Person("003", "");
    // Values that differ from the expected results, so that a column left untouched can be told
    // from one that was written.
    Db().Exec("UPDATE Lide SET Brig_hod = 7, PovinSplnenCelHod = 3");
    TDM_TransferJobsOblig t;
    t.Engine = &Eng;
    t.Execute();
    // Three outcomes: 001 takes the 24 yearly hours of its rate type, 002 gets 0 because the
    // account closed before the year, and 003 keeps its 7 for want of a rate type. The fulfilled
    // obligation is cleared for all three.
    EXPECT_EQ(Count("SELECT Brig_hod FROM Lide WHERE Indx = '001'"), 24);
    EXPECT_EQ(Count("SELECT Brig_hod FROM Lide WHERE Indx = '002'"), 0);
    EXPECT_EQ(Count("SELECT Brig_hod FROM Lide WHERE Indx = '003'"), 7);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Lide WHERE PovinSplnenCelHod = 0"), 3);
}

// Works on one inserted record that is cancelled at the end: its defaults, the computed points,
// the check of the hours, and the completion of an account number.
TEST_F(JobsTest, PointsAndHoursOfAWorkRecord)
{
    Params(3, true, "H", 0, 0);
    Terms(2, 2);
    auto m = Jobs();
    EXPECT_TRUE(m->CanModify());
    m->UseTransactions = false;
    m->InsertRecord();
    TTableCopy& t = *m->T_Master;
    // The number is made of the two-digit year and a four-digit counter, which starts at 1 as
    // there are no records yet.
    EXPECT_EQ(t.FieldByName("CisDokl").AsString(), "BH-240001");
    EXPECT_EQ(t.FieldByName("OdmenitBodZaHod").AsInteger(), 20);
    EXPECT_EQ(t.FieldByName("CisObdobi").AsInteger(), 2);
    EXPECT_EQ(t.FieldByName("Datum").AsDate(), m->GetWorkingDate());
    // Points are hours times rate with the fraction cut towards zero: 0.1 * 15 = 1.5 gives 1, and
    // -0.5 * 15 = -7.5 gives -7. A NULL on either side gives 0, not NULL.
    const QList<std::tuple<QVariant, QVariant, qint64>> cases = {
        {2.5, 20, 50}, {0.1, 15, 1}, {-0.5, 15, -7}, {QVariant(), 20, 0}, {3.0, QVariant(), 0}, {0.0, 20, 0}};
    for (const auto& [hours, perHour, points] : cases) {
        t.FieldByName("OdmenitHod").SetValue(hours);
        t.FieldByName("OdmenitBodZaHod").SetValue(perHour);
        m->ComputePoints();
        EXPECT_EQ(t.FieldByName("OdmenitBod").AsLargeInt(), points) << hours.toString().toStdString();
    }
    // The field itself refuses 9, while 15, 20 and NULL were accepted above.
    EXPECT_THROW(t.FieldByName("OdmenitBodZaHod").SetAsInteger(9), std::exception);
    // The sum of duty and bonus decides, not each part: -1 + 2 passes, 2 - 2 does not.
    const QList<std::tuple<double, double, bool>> sums = {{0, 0, false}, {-1, 2, true}, {0.1, 0, true}, {2, -2, false}};
    for (const auto& [duty, bonus, ok] : sums) {
        t.FieldByName("PovinnostHod").SetAsFloat(duty);
        t.FieldByName("OdmenitHod").SetAsFloat(bonus);
        EXPECT_EQ(MessageOf([&] { m->CheckHours(); }),
                  ok ? QStringLiteral("<none>") : QStringLiteral("Celkový počet odpracovaných hodin musí být vyšší než 0"));
    }
    // SetText treats the value as typed by the user and pads the account with zeros to three
    // digits.
    t.FieldByName("KontoBrig").SetText("7");
    EXPECT_EQ(t.FieldByName("KontoBrig").AsString(), "007");
    t.Cancel();
}

// Presses OK again and again, mending one fault each time, so the messages also fix the order of
// the checks: the worker's account, the debit account, then the hours. The last press posts the
// record.
TEST_F(JobsTest, TheDialogChecksAccountsAndPostsTheRecord)
{
    Params(3, true, "H", 0, 0);
    Terms(1, 1);
    Person("001", "");
    Db().InsertRow("KontaOzn", {"Indx", "Oznaceni", "Typ_Konta", "Vytvoreno"}, {"050", "Klubová pokladna", "O", 1});
    auto m = Jobs();
    m->InsertRecord();
    m->T_Master->FieldByName("Datum").SetAsDateTime(QDateTime(QDate(2024, 5, 1), QTime())); // in the open year
    TJobsDlg d;
    d.SetDataModule(m.get());
    d.show();
    // Old messages are dropped before the click, so the result is the first message of this press,
    // or an empty string if none appeared.
    const auto ok = [&] {
        Prompts.Messages.clear();
        d.btnOK->click();
        return Prompts.Messages.value(0);
    };
    EXPECT_EQ(ok(), "Pole Konto pracovníka musí mít hodnotu");
    d.dedtKontoBrig->Edit()->setText("9");
    // QLineEdit::setText does not emit textEdited, so the data link is told by hand that the text
    // has changed.
    d.dedtKontoBrig->Edit()->DataLink().Modified();
    EXPECT_EQ(ok(), "Pole Konto pracovníka nemá korektní hodnotu");
    // The focus goes back to the field at fault, so the user can correct it at once.
    EXPECT_EQ(d.focusWidget(), d.dedtKontoBrig->Edit());
    m->T_Master->FieldByName("KontoBrig").SetText("1");
    EXPECT_EQ(ok(), "Pole Konto debetní musí mít hodnotu");
    // Account 050 has no row in Lide. It may be debited all the same, but it cannot be the worker,
    // as the insert at the end of the test shows.
    m->T_Master->FieldByName("KontoDebet").SetText("50");
    EXPECT_EQ(ok(), "Celkový počet odpracovaných hodin musí být vyšší než 0");
    EXPECT_EQ(d.focusWidget(), d.dedtPovinnostHod);
    m->T_Master->FieldByName("OdmenitHod").SetAsFloat(2.5);
    EXPECT_EQ(ok(), "");
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // The points were never entered: 2.5 hours at the default of 20 points give 50 when the record
    // is posted.
    EXPECT_EQ(Count("SELECT OdmenitBod FROM BHCinnost WHERE KontoBrig = '001' AND KontoDebet = '050'"), 50);
    // The transaction held for the editing must be finished once the dialog has been accepted.
    EXPECT_FALSE(m->InTransaction());

    // a worker who is no person is refused by the table
    EXPECT_THROW(Db().InsertRow("BHCinnost", {"CisDokl", "KontoBrig", "KontoDebet", "CisObdobi"}, {"BH-249999", "050", "050", 1}),
                 std::exception);
}

// Access to a record depends on two things: its period must be the open one, and that period must
// not be viewed read-only. Period 1 fails the first condition, and period 2 fails the second after
// the last switch.
TEST_F(JobsTest, RecordsOfOtherPeriodsAreReadOnly)
{
    Params(3, true, "H", 0, 0);
    Terms(2, 2);
    Person("001", "");
    Work("001", 1, 2, 0);
    Work("001", 2, 3, 0);
    auto m = Jobs();
    m->RefreshRead();
    ASSERT_TRUE(m->Q_Read->Locate("Cislo_obdobi", 1));
    EXPECT_FALSE(m->IsReadRecordAccessible());
    // The message names the record refused; BH-240001 is the first one entered, which belongs to
    // period 1.
    EXPECT_EQ(MessageOf([&] { m->DeleteSelected(); }), "Pro záznam BH-240001 nelze provést akci. Záznam není přístupný");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHCinnost"), 2);
    ASSERT_TRUE(m->Q_Read->Locate("Cislo_obdobi", 2));
    EXPECT_TRUE(m->IsReadRecordAccessible());
    // viewing only: nothing can be changed
    m->Terms()->ChangeTerm(2, false);
    EXPECT_FALSE(m->CanModify());
    EXPECT_FALSE(m->IsReadRecordAccessible());
    EXPECT_EQ(m->ViewedTerm(), 2);
}

// Another computer moves the open period back: the records follow the table, not the
// period this computer found open when it started.
TEST_F(JobsTest, RecordsFollowThePeriodOpenNow)
{
    Params(3, true, "H", 0, 0);
    Terms(2, 2);
    Person("001", "");
    Work("001", 2, 3, 0);
    auto m = Jobs();
    m->RefreshRead();
    ASSERT_TRUE(m->Q_Read->Locate("Cislo_obdobi", 2));
    EXPECT_TRUE(m->CanModify());
    EXPECT_TRUE(m->IsReadRecordAccessible());
    // Written past the module, as another computer would do it. One statement moves the flag, so
    // at no moment are there two open periods or none.
    Db().Exec("UPDATE BHObdobi SET Otevreno = CASE CisObdobi WHEN 1 THEN 'T' ELSE 'F' END");
    // Nothing is refreshed in between, so both answers must come from a new look at the period
    // table. The selected record is still the one that was accessible above.
    EXPECT_FALSE(m->CanModify());
    EXPECT_FALSE(m->IsReadRecordAccessible());
    EXPECT_EQ(m->Terms()->OpenTermNumber(), 1);
}

// Opens the dialog twice: first with one period, when the length and the unit may still change,
// then in closing mode with a second period and reduced rights, when the fields are locked and
// confirming is disabled.
TEST_F(JobsTest, ParametersDialog)
{
    Params(6, true, "H", 4, 6);
    Terms(1, 1);
    {
        TJobsParams d(nullptr, &Eng);
        d.SetClosingMode(false);
        d.show();
        EXPECT_EQ(d.windowTitle(), "Parametry brigádnické evidence");
        EXPECT_EQ(d.edtLastTerm->text(), "1");
        EXPECT_FALSE(d.dedtObdobDelka->isReadOnly());
        EXPECT_TRUE(d.rbHodiny->isChecked());
        d.rbBody->setChecked(true);
        // click() emits clicked as a user's press does, which setChecked() would not.
        d.chkOdmenCentral->click(); // off: the obligations are emptied and locked
        EXPECT_TRUE(d.dedtPovinnostHod->isReadOnly());
        d.Button1->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
    // With central mode off both obligations must be NULL, not 0 and not the former 4 and 6.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHParametry WHERE HranOdmenJedn = 'B' AND OdmenCentral = 'F' AND "
                    "PovinnostHod IS NULL AND HranOdmenHod IS NULL"),
              1);
    // a second period fixes the length and the unit; read-only users cannot confirm
    Db().InsertRow("BHObdobi", {"CisObdobi", "Otevreno"}, {2, "F"});
    // Object 8 answers 1, which this dialog takes as permission to look but not to confirm.
    Rights.Access = [](int object) { return object == 8 ? 1 : 0; };
    TJobsParams d(nullptr, &Eng);
    d.SetClosingMode(true);
    d.show();
    EXPECT_EQ(d.windowTitle(), "Uzávěrka - potvrzení parametrů");
    EXPECT_TRUE(d.dedtObdobDelka->isReadOnly());
    EXPECT_FALSE(d.rgHranOdmenJedn->isEnabled());
    EXPECT_FALSE(d.Button1->isEnabled());
    d.reject();
}

// The window shows the viewed period and prints the records with the default template.
TEST_F(JobsTest, WindowAndListReport)
{
    Params(3, true, "H", 0, 0);
    Terms(2, 2);
    Person("001", "");
    Work("001", 2, 3, 1.5);
    // Created before printing, so that the output lands in the capture. The reference below sees
    // the texts added to it later.
    TReportCapture capture(Tmp.File("print"), JobsDefaultTemplates());
    const QStringList& printed = capture.Printed;

    auto m = Jobs();
    TJobsView view;
    view.SetDataModule(m.get());
    view.show();
    EXPECT_EQ(view.lblTerm->text(), "Otevřené období: 2");
    EXPECT_TRUE(view.btnInsert->isEnabled());
    EXPECT_TRUE(view.mnuPrintList->isEnabled());
    view.mnuPrintList->trigger();
    // A failure in printing would be reported as a prompt, so an empty list is checked before the
    // printed texts.
    EXPECT_TRUE(Prompts.Messages.isEmpty()) << Prompts.Messages.join('|').toStdString();
    // The heading, the document number, the worker's name and both hour values must be there, the
    // hours with one decimal place and a decimal comma.
    for (const char* t : {"Evidence pracovních činností", "BH-240001", "Člen 001", "3,0", "1,5"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(t))) << t << ": " << printed.join('|').toStdString();
}

// The closing over two periods of six months: the first opens the second with the year's
// parameters and carries the fulfilled obligation; the second leaves the year without an
// open period, and a further closing is refused without a change.
TEST_F(JobsTest, ClosingTwoPeriodsCarriesTheObligation)
{
    Params(6, true, "H", 4, 6);
    Terms(1, 1);
    Person("001", "");
    Work("001", 1, 3, 0, QDate(2024, 3, 1));
    TDM_JobsClosing closing;
    closing.Engine = &Eng;
    closing.Execute();
    // Terms created one period only; the second row was added by the closing, which also copied
    // the central flag and the unit into it.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHObdobi"), 2);
    EXPECT_EQ(Count("SELECT CisObdobi FROM BHObdobi WHERE Otevreno = 'T'"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHObdobi WHERE CisObdobi = 2 AND OdmenCentral = 'T' AND HranOdmenJedn = 'H'"), 1);
    EXPECT_DOUBLE_EQ(Value("OdpracHod", "001", 1), 3);
    Work("001", 2, 2.5, 0, QDate(2024, 8, 1));
    closing.Execute();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHObdobi"), 2); // 6 x 2 months: the year is full
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHObdobi WHERE Otevreno = 'T'"), 0);
    // The 3 hours of period 1 are what was fulfilled before period 2, and its own 2.5 bring the
    // total to 5.5.
    EXPECT_DOUBLE_EQ(Value("PovinSplnenCelHod", "001", 2), 3);
    EXPECT_DOUBLE_EQ(Value("PovinSplnenPoCelHod", "001", 2), 5.5);
    EXPECT_EQ(MessageOf([&] { closing.Execute(); }), QString::fromUtf8(SLastPeriodClosed));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHObdobi"), 2);
    // a record of the closed period is refused at post
    auto jobs = Jobs();
    if (!jobs->T_Master->Active()) jobs->OpenDataSet(*jobs->T_Master);
    // Inserts through the table directly and not with InsertRecord, so that the refusal has to
    // come from posting the record.
    jobs->T_Master->Insert();
    jobs->T_Master->FieldByName("CisDokl").SetAsString("BH-249999");
    jobs->T_Master->FieldByName("KontoBrig").SetAsString("001");
    jobs->T_Master->FieldByName("CisObdobi").SetAsInteger(2);
    EXPECT_NE(MessageOf([&] { jobs->T_Master->Post(); }), QStringLiteral("<none>"));
    // A refused post leaves the table in insert mode, and Cancel drops the pending record.
    jobs->T_Master->Cancel();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM BHCinnost WHERE CisDokl = 'BH-249999'"), 0);
}

// A recalculation that fails part-way leaves the work-hours accounts as they were.
TEST_F(JobsTest, FailedRecalculationChangesNothing)
{
    Params(3, true, "H", 2, 2);
    Terms(1, 1);
    Person("001", "");
    Work("001", 1, 3, 1);
    TDM_JobsActualAcc calc;
    calc.Engine = &Eng;
    calc.ActualAll();
    // This is 3 + 1 = 4 hours. The record added next would raise it to 6, so a partly kept
    // recalculation would show.
    const double before = Value("OdpracHod", "001", 1);
    Work("001", 1, 2, 0);
    // The progress callback is a way to break off from outside: an exception thrown in it travels
    // up through ActualAll, which has to roll back on its way out.
    calc.Progress = [](int kind, int pos, const QString&) {
        if (kind == 1 && pos == 20) throw Exception(QStringLiteral("přerušeno"));
    };
    EXPECT_EQ(MessageOf([&] { calc.ActualAll(); }), QStringLiteral("přerušeno"));
    EXPECT_DOUBLE_EQ(Value("OdpracHod", "001", 1), before);
    // A transaction left open would hold the old values in doubt and get in the way of the next
    // recalculation.
    EXPECT_FALSE(Db().InTransaction());
}

// The report of bonuses from accounts splits each worker's money bonus by the bonus units
// recorded against each debit account; a worker without a money bonus has no rows.
TEST_F(JobsTest, BonusFromAccountsSplitsByUnits)
{
    // Prepare writes its rows into the BHOdmeny table of this database, so it has to be open
    // beforehand.
    Eng.OpenDatabase("Temp", Storage.Dir("temp"));
    Params(3, true, "H", 0, 0);
    Terms(1, 1);
    for (const char* who : {"001", "002", "101", "102"}) Person(who, "");
    const auto work = [&](const char* who, const char* debit, double hours, int points) {
        Db().InsertRow("BHCinnost", {"CisDokl", "Datum", "KontoBrig", "CisObdobi", "PovinnostHod", "OdmenitHod", "OdmenitBod",
                                     "OdmenitBodZaHod", "KontoDebet"},
                       {QString("BH-24%1").arg(++Seq, 4, 10, QChar('0')), QDate(2024, 2, 1), who, 1, 0.0, hours, points, 10, debit});
    };
    // Worker 001 has 10 bonus hours: 0.6 + 5.4 = 6 against account 101, from two records, and 4
    // against 102. The points are ten times the hours, so both units give the same shares.
    work("001", "101", 0.6, 6);
    work("001", "101", 5.4, 54);
    work("001", "102", 4.0, 40);
    work("002", "101", 3.0, 30);
    Db().InsertRow("BHObdobiKonta", {"KontoBrig", "CisObdobi", "OdmenaPen"}, {"001", 1, qlonglong(100 * 10000)});
    // Worker 002 has 3 bonus hours recorded but no money, and must not appear in the result.
    Db().InsertRow("BHObdobiKonta", {"KontoBrig", "CisObdobi", "OdmenaPen"}, {"002", 1, qlonglong(0)});
    for (const char* unit : {"H", "B"}) {
        TDM_JobsBonusRepPrep prep;
        prep.Engine = &Eng;
        prep.Term = 1;
        prep.Unit = QString::fromLatin1(unit);
        prep.Prepare();
        QStringList rows;
        for (engine::Cursor c = Eng.GetDatabase("Temp").Query("SELECT KontoDebet, KontoBrig, OdmenaPen FROM BHOdmeny "
                                                              "ORDER BY KontoDebet, KontoBrig");
             c.Next();)
            rows << QString("%1/%2=%3").arg(c.Text(0), c.Text(1)).arg(c.Int(2));
        // 100 crowns split 6 to 4 are 60 and 40 crowns. The second pass expects the same two rows,
        // so Prepare must replace those of the first and not add to them.
        EXPECT_EQ(rows, QStringList({"101/001=600000", "102/001=400000"})) << unit;
    }
    TDM_JobsBonusRepPrep prep;
    prep.Engine = &Eng;
    prep.Term = 1;
    prep.Unit = "X";
    // An unknown unit is refused by name rather than treated as hours or points.
    EXPECT_EQ(MessageOf([&] { prep.Prepare(); }), "Neočekávaná hodnota pro jednotku hranice pro výpočet odměny X");
}


// Both bonus reports open from the work-hours window and their "Filtr" limits the rows:
// by the account paid or the debit account (also negated), and by an amount interval.
TEST_F(JobsTest, BonusReportsAreFilteredFromTheirWindows)
{
    Eng.OpenDatabase("Temp", Storage.Dir("temp"));
    Params(3, true, "H", 0, 0);
    Terms(1, 1);
    // Terms leaves the unit empty and no recalculation runs here to fill it, so it is set by hand.
    Db().Exec("UPDATE BHObdobi SET HranOdmenJedn = 'H'");
    for (const char* who : {"001", "002", "101", "102"}) Person(who, "");
    const auto work = [&](const char* who, const char* debit, double hours) {
        Db().InsertRow("BHCinnost", {"CisDokl", "Datum", "KontoBrig", "CisObdobi", "PovinnostHod", "OdmenitHod", "OdmenitBod",
                                     "OdmenitBodZaHod", "KontoDebet"},
                       {QString("BH-24%1").arg(++Seq, 4, 10, QChar('0')), QDate(2024, 2, 1), who, 1, 0.0, hours, int(hours * 10), 10, debit});
    };
    work("001", "101", 6);
    work("001", "102", 4);
    work("002", "101", 5);
    // Worker 001 has 100 crowns for 10 hours, split into 60 for account 101 and 40 for 102. Worker
    // 002 has 50 crowns for 5 hours, all from 101.
    for (auto [who, money, hours] : {std::tuple{"001", 100, 10.0}, std::tuple{"002", 50, 5.0}})
        Db().InsertRow("BHObdobiKonta", {"KontoBrig", "CisObdobi", "OdmenaPen", "OdmenaHod", "OdpracPovinHod"},
                       {who, 1, qlonglong(money * 10000), hours, 0.0});

    auto m = Jobs();
    TJobsView jobs;
    jobs.SetDataModule(m.get());
    jobs.show();
    // Answers no to the question asked before each report, so the bonus rows inserted above are
    // kept as they are.
    Prompts.Answer = false; // no recalculation first
    // The hook is global and the replacements below capture local variables by reference, so it
    // has to be restored before the test ends.
    const auto saved = JobsShowModal;

    struct TCase { const char* Name; std::function<void(TJobBonusRepFlt&)> Set; QStringList Rows; };
    const QList<TCase> debit = {
        {"debit account", [](TJobBonusRepFlt& f) { f.QueryPanel_KontoDebet->SetValueText("101"); },
         {"101/001/60,00", "101/002/50,00"}},
        {"not paid to 001", [](TJobBonusRepFlt& f) {
             f.QueryPanel_KontoBrig->SetValueText("001");
             f.QueryPanel_KontoBrig->Negation->setChecked(true);
         }, {"101/002/50,00"}},
        {"money 45 to 55", [](TJobBonusRepFlt& f) {
             auto* p = f.findChild<TQueryPanel_interval*>("QueryPanel_OdmenaPen");
             // ASSERT_TRUE returns from the lambda alone, and it may be used here because the
             // lambda returns nothing. The hooks below return int and are limited to EXPECT checks
             // in their own body.
             ASSERT_TRUE(p);
             p->SetFromText("45");
             p->SetToText("55");
         }, {"101/002/50,00"}},
    };
    int opened = 0;
    JobsShowModal = [&](QDialog& d) {
        // A cast to a reference throws std::bad_cast if the button opens a different dialog.
        auto& view = dynamic_cast<TJobsBonusRepView&>(d);
        ++opened;
        EXPECT_FALSE(view.btnSelect->isHidden());
        const auto columns = {"Konto_debetni", "Proplatit_kontu", "Proplatit_penez_kontu"};
        EXPECT_EQ(ListedRows(view, columns), QStringList({"101/001/60,00", "101/002/50,00", "102/001/40,00"}));
        for (const TCase& c : debit) {
            // Drops the conditions of the previous case, which would otherwise still narrow the
            // next one.
            view.DataModule()->Sc_Read->Clear();
            FilterWith<TJobBonusRepFlt>(view, c.Set);
            EXPECT_EQ(ListedRows(view, columns), c.Rows) << c.Name;
        }
        return int(QDialog::Rejected);
    };
    jobs.btnBonusDebit->click();

    JobsShowModal = [&](QDialog& d) {
        auto& view = dynamic_cast<TJobsBonusRepCredView&>(d);
        ++opened;
        EXPECT_FALSE(view.btnSelect->isHidden());
        const auto columns = {"Konto_brigadnika", "V_obdobi_proplatit_penez"};
        EXPECT_EQ(ListedRows(view, columns), QStringList({"001/100,00", "002/50,00"}));
        FilterWith<TJobsBonusRepCredFlt>(view, [](TJobsBonusRepCredFlt& f) { f.QueryPanel_KontoBrig->SetValueText("002"); });
        EXPECT_EQ(ListedRows(view, columns), QStringList({"002/50,00"}));
        view.DataModule()->Sc_Read->Clear();
        FilterWith<TJobsBonusRepCredFlt>(view, [](TJobsBonusRepCredFlt& f) {
            auto* p = f.findChild<TQueryPanel_interval*>("QueryPanel_OdmenaHod");
            ASSERT_TRUE(p);
            // With no upper bound the interval is open at the top: 10 hours pass, 5 do not.
            p->SetFromText("6");
        });
        EXPECT_EQ(ListedRows(view, columns), QStringList({"001/100,00"}));
        return int(QDialog::Rejected);
    };
    jobs.btnBonusCredit->click();
    JobsShowModal = saved;
    // The checks on the rows sit inside the hooks, so a button that opened nothing would skip them
    // unnoticed without this count.
    EXPECT_EQ(opened, 2);
    // The question about recalculating was asked once for each of the two reports.
    EXPECT_EQ(Prompts.Messages.filter("aktualizaci").size(), 2) << Prompts.Messages.join('|').toStdString();
}
