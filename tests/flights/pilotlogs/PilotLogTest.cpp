// The summary book (runs of like flights), the pilot flights with their roles, the pilot
// logs and the members' flight totals.
#include "flights/books/KnihaSummary_DM.h"
#include "platform/engine/Engine.h"
#include "tests/flights/books/BookFixture.h"

namespace {
// One flight row written straight into a book.
struct TTestFlight {
    // Tests fill these members by position in brace lists, so a new one belongs at the end;
    // members left out of a list keep their defaults.
    QString Number;
    // An invalid day, written {}, stands for the Day of the fixture.
    QDate Day;
    // Empty takes the fixture's Glider or Motor, depending on the book.
    QString Reg;
    // An empty Clen2 is stored as NULL, and so is Clen2Ozn.
    QString Clen1, Clen2;
    int PilotMod = 0;
    // Minutes of the day, 600 being 10:00; {} gives NULL, a flight without times.
    QVariant Start, Landing;
    // Stored as given, not worked out from Start and Landing; an untimed flight has a duration
    // too.
    int Minutes = 0;
    QString Task = QStringLiteral("Trénink");
    QString Route = {};
    QString Remark = {};
    // Written to the glider book only.
    QString Launch = QStringLiteral("A");
    bool Night = false;
    int Starts = 1;
};
} // namespace

// Writes flights straight into the motor and glider books and reads back the summary built from
// them. Motor and Glider are the default aircraft of Add.
class PilotLogTest : public BookFixture {
protected:
    void SetUp() override
    {
        BookFixture::SetUp();
        engine::Cursor c = Db().Query(QStringLiteral("SELECT Imatrikulace FROM Letadla WHERE Typ = 5 ORDER BY Imatrikulace"));
        // A fatal failure in SetUp keeps the test body from running, so no flight is written with
        // an empty registration.
        ASSERT_TRUE(c.Next());
        Motor = c.Text(0);
        Glider = QStringLiteral("OK801");
    }
    QString Motor, Glider;
    const QDate Day{2026, 5, 9};

    // Inserts one row. The two lists run side by side, so a column added to one needs its value at
    // the same place in the other.
    void Add(bool glider, const TTestFlight& f)
    {
        QStringList fields = {"CisDokl", "Datum", "Imatrikulace", "Clen1", "Clen1Ozn", "Clen2", "Clen2Ozn", "PilotMod",
                              "CasStartu", "CasPrist", "CasLetu", "PocStartu", "MistVzletu", "MistPrist", "Ukol", "Trat",
                              "Poznamka", "NocniLet", "NocniDoba", "AkrobLet", "Pristroje"};
        // The night time is the whole duration for a night flight and 0 otherwise. A member's
        // number is written twice, once for the member and once for his Ozn column.
        QVariantList values = {f.Number, f.Day.isValid() ? f.Day : Day, f.Reg.isEmpty() ? (glider ? Glider : Motor) : f.Reg,
                               f.Clen1, f.Clen1, f.Clen2.isEmpty() ? QVariant() : QVariant(f.Clen2),
                               f.Clen2.isEmpty() ? QVariant() : QVariant(f.Clen2), f.PilotMod, f.Start, f.Landing, f.Minutes,
                               f.Starts, "LKHO", "LKHO", f.Task, f.Route, f.Remark, f.Night, f.Night ? f.Minutes : 0, false, false};
        // The books differ in their last columns: the launch kind is written for gliders, the
        // multi-pilot and IFR flags for motor flights.
        if (glider) {
            fields << "ZpusVzlet";
            values << f.Launch;
        } else {
            fields << "Vicepilotni" << "IFR";
            // Pilot function 2 is the multi-pilot flight, so the flag follows from PilotMod and
            // the two cannot disagree.
            values << (f.PilotMod == 2) << false;
        }
        Db().InsertRow(glider ? "PlKn" : "MoKn", fields, values);
    }
    // Builds the summary of the whole book; its rows ordered by date and start, untimed first
    // (on both storages: the server sorts nulls last).
    QList<QVariantList> Summary(bool glider)
    {
        // The data module works through Engine, so it is set before Execute; the result is a table
        // in the Temp database whose name the module gives.
        TDM_KnihaSummary s(nullptr, glider);
        s.Engine = &Eng;
        s.Execute();
        QList<QVariantList> out;
        // CasStartu IS NOT NULL is false, thus first, for untimed rows; equal starts are then
        // ordered by duration, which decides between untimed rows of one day.
        engine::Cursor c = Eng.GetDatabase("Temp").Query(
            QStringLiteral("SELECT CasStartu, CasPrist, CasLetu, PocStartu, Poznamka, Trat FROM %1 ORDER BY Datum, CasStartu IS NOT NULL, CasStartu, CasLetu")
                .arg(s.SummaryTableName()));
        while (c.Next()) out << QVariantList{c.Value(0), c.Value(1), c.Value(2), c.Value(3), c.Text(4), c.Text(5)};
        return out;
    }
};

// A flight joins the run before it when the crew agrees, no new route is given and it starts no
// more than 30 minutes after the last landing and not before it. The flights below meet or break
// these conditions one at a time.
TEST_F(PilotLogTest, RunsOfLikeFlightsMergeIntoOneSummaryRow)
{
    // circuits of one crew: the second starts 10 minutes after the first lands
    Add(false, {"MO-260001", {}, {}, "001", {}, 0, 600, 620, 20, "Trénink", {}, "první"});
    Add(false, {"MO-260002", {}, {}, "001", {}, 0, 630, 650, 20, "Trénink", {}, "druhý"});
    // exactly 30 minutes after: still the same run
    Add(false, {"MO-260003", {}, {}, "001", {}, 0, 680, 700, 20});
    // 31 minutes: a new run
    Add(false, {"MO-260004", {}, {}, "001", {}, 0, 731, 741, 10});
    // a start before the last landing: a new run
    Add(false, {"MO-260005", {}, {}, "001", {}, 0, 740, 750, 10});
    // another crew: a new run
    Add(false, {"MO-260006", {}, {}, "001", "002", 1, 755, 765, 10});
    // a route opens a new run; circuits after it keep it
    Add(false, {"MO-260007", {}, {}, "003", {}, 0, 900, 960, 60, "Přelet", "LKHO-LKMB"});
    // No route of its own and 5 minutes after the landing at 960, so it stays in the run of
    // LKHO-LKMB.
    Add(false, {"MO-260008", {}, {}, "003", {}, 0, 965, 975, 10, "Přelet"});
    // Again 5 minutes, 980 after 975, yet its own route splits it off.
    Add(false, {"MO-260009", {}, {}, "003", {}, 0, 980, 990, 10, "Přelet", "LKMB-LKHO"});
    // motor flights without times never merge
    Add(false, {"MO-260010", Day.addDays(1), {}, "004", {}, 0, {}, {}, 15});
    // Same day, member and duration as the flight before: the missing times alone keep them apart.
    Add(false, {"MO-260011", Day.addDays(1), {}, "004", {}, 0, {}, {}, 15});

    const QList<QVariantList> rows = Summary(false);
    // Eleven flights give eight rows: 1 to 3, 4, 5, 6, 7 with 8, 9, 10 and 11.
    ASSERT_EQ(rows.size(), 8);
    // Start of the first flight, landing of the last, 20 + 20 + 20 = 60 minutes and 3 starts.
    // Remarks are joined by a comma, and the third flight, having none, adds nothing.
    EXPECT_EQ(rows[0], (QVariantList{600, 700, 60, 3, "první, druhý", ""}));
    EXPECT_EQ(rows[1], (QVariantList{731, 741, 10, 1, "", ""}));
    EXPECT_EQ(rows[2], (QVariantList{740, 750, 10, 1, "", ""}));
    EXPECT_EQ(rows[3], (QVariantList{755, 765, 10, 1, "", ""}));
    // 60 + 10 = 70 is the time flown, not the 75 minutes from 900 to 975.
    EXPECT_EQ(rows[4], (QVariantList{900, 975, 70, 2, "", "LKHO-LKMB"}));
    EXPECT_EQ(rows[5], (QVariantList{980, 990, 10, 1, "", "LKMB-LKHO"}));
    // The two untimed rows have the same sort key, so just the duration they share is compared.
    EXPECT_EQ(rows[6][2], 15);
    EXPECT_EQ(rows[7][2], 15);
}

// Unlike motor flights, untimed glider flights do form a run, as long as the launch kind stays the
// same.
TEST_F(PilotLogTest, GliderFlightsWithoutTimesMergeAndALaunchChangeSplits)
{
    Add(true, {"PO-260001", {}, {}, "001", {}, 0, {}, {}, 8, "Trénink", {}, {}, "N"});
    Add(true, {"PO-260002", {}, {}, "001", {}, 0, {}, {}, 7, "Trénink", {}, {}, "N"});
    Add(true, {"PO-260003", {}, {}, "001", {}, 0, {}, {}, 9, "Trénink", {}, {}, "A"});
    // a timed flight after an untimed run starts a new one
    Add(true, {"PO-260004", {}, {}, "001", {}, 0, 700, 720, 20, "Trénink", {}, {}, "A"});
    // 5 minutes after the landing at 720 with the same launch, so it joins the timed run: 700 to
    // 745, 20 + 20 = 40 minutes.
    Add(true, {"PO-260005", {}, {}, "001", {}, 0, 725, 745, 20, "Trénink", {}, {}, "A"});

    const QList<QVariantList> rows = Summary(true);
    ASSERT_EQ(rows.size(), 3);
    // the two untimed runs (ordered by their time)
    EXPECT_EQ(rows[0], (QVariantList{QVariant(), QVariant(), 9, 1, "", ""}));
    // 8 + 7 = 15 minutes in 2 starts with launch N; it follows the single 9-minute flight because
    // the duration decides between untimed rows.
    EXPECT_EQ(rows[1], (QVariantList{QVariant(), QVariant(), 15, 2, "", ""}));
    EXPECT_EQ(rows[2], (QVariantList{700, 745, 40, 2, "", ""}));
}

// No flight must give no row, not one row of zero sums.
TEST_F(PilotLogTest, AnEmptyBookGivesAnEmptySummary) { EXPECT_TRUE(Summary(false).isEmpty()); }

// ---------------------------------------------------------------------------------------
// Pilot flights, logs and flight totals

#include "flights/pilotlogs/ActualFlights_DM.h"
#include "flights/pilotlogs/LogPrepare_DM.h"
#include "flights/pilotlogs/PilotLog_DM.h"
#include "framework/u_TFilterQuery.h"

// Adds what the pilot-log tests share: selecting members, running the preparation of one book and
// reading its rows as text.
class PilotFlightsTest : public PilotLogTest {
protected:
    // The preparation makes rows for selected members, so a test selects before it prepares.
    void Select(const QStringList& accounts) { SelectAccounts(&Eng, accounts); }
    // The display name a log shows for a member number, or an empty text when there is none.
    QString Name(const QString& indx)
    {
        engine::Cursor c = Db().Query("SELECT Oznaceni FROM KontaOzn WHERE Indx = :I", {{"I", indx}});
        return c.Next() ? c.Text(0) : QString();
    }
    // Rows of a temp table as "Indx:flags:PIC" texts, in a stable order.
    QStringList Roles(const QString& sql)
    {
        QStringList out;
        engine::Cursor c = Eng.GetDatabase("Temp").Query(sql);
        while (c.Next()) {
            QStringList cells;
            for (int i = 0; i < c.ColumnCount(); ++i) cells << c.Text(i);
            out << cells.join(':');
        }
        return out;
    }
    // Execute returns the number of rows it made. The date range has no lower limit; without to it
    // has no upper one either.
    int64_t Prepare(bool glider, bool cumulative = false, const QDate& to = {})
    {
        TDM_LogPrepare p(nullptr, glider);
        p.Engine = &Eng;
        p.Cumulative = cumulative;
        p.SetDateRange({}, to);
        return p.Execute();
    }
};

// Each selected crew member gets a row of his own, with the role that follows from the pilot
// function and his place in the crew.
TEST_F(PilotFlightsTest, EveryPilotFunctionGivesEachCrewMemberHisRole)
{
    // one motor flight per pilot function, member 1 = 00n, member 2 = 010
    for (int f = 0; f <= 4; ++f)
        Add(false, {QStringLiteral("MO-26000%1").arg(f + 1), {}, {}, QStringLiteral("00%1").arg(f + 1),
                    f == 0 ? QString() : QStringLiteral("010"), f, 600 + f * 60, 640 + f * 60, 40});
    Select({"001", "002", "003", "004", "005", "010"});
    // Five first members and four second ones, as function 0 flies without member 2.
    EXPECT_EQ(Prepare(false), 9);
    // In an instructor's own row the PIC is his name followed by the student's in brackets; the
    // student's row has the instructor's name alone.
    const QString n10 = Name("010");
    // Indx, Velici, DruhyPilot, Dvoji, Instruktor, Vicepilotni, PIC
    EXPECT_EQ(Roles("SELECT Indx, Velici, DruhyPilot, Dvoji, Instruktor, Vicepilotni, PIC FROM LetyPilMoKn ORDER BY Indx, CasStartu"),
              QStringList({"001:1:0:0:0:0:" + Name("001"),                     // solo
                           "002:0:0:1:0:0:" + n10,                              // student, the instructor is PIC
                           "003:1:0:0:0:1:" + Name("003"),                     // multi-pilot, commander
                           "004:1:0:0:0:0:" + Name("004"),                     // solo and dual
                           "005:1:0:0:0:0:" + Name("005"),                     // with the examiner
                           "010:1:0:0:1:0:" + n10 + " (" + Name("002") + ")",  // instructor
                           "010:0:1:0:0:1:" + Name("003"),                     // second pilot
                           "010:0:0:1:0:0:" + Name("004"),                     // dual
                           "010:1:0:0:1:0:" + n10 + " (" + Name("005") + ")"})); // examiner counts as instructor

    // the glider book: function 2 gives no row
    for (int f = 0; f <= 4; ++f)
        Add(true, {QStringLiteral("PO-26000%1").arg(f + 1), {}, {}, QStringLiteral("00%1").arg(f + 1),
                   f == 0 ? QString() : QStringLiteral("010"), f, 600 + f * 60, 640 + f * 60, 40});
    // 9 less the two rows of function 2.
    EXPECT_EQ(Prepare(true), 7);
    // The starts lie an hour apart, so the rows of 010 come in the order of the functions 1, 3 and
    // 4.
    EXPECT_EQ(Roles("SELECT Indx, Velici, Dvoji, Instruktor FROM LetyPilPlKn ORDER BY Indx, CasStartu"),
              QStringList({"001:1:0:0", "002:0:1:0", "004:1:0:0", "005:1:0:0", "010:1:0:1", "010:0:1:0", "010:1:0:1"}));
}

// TotalsSQL must give the same figures as the rows of PrepareSQL grouped and summed here, so a
// role rule changed in one of them has to be changed in the other.
TEST_F(PilotFlightsTest, TheTotalsPassSumsWhatThePilotLogRowsSum)
{
    // every function with and without member 2, in both books, with and without night
    int n = 0;
    // 2 books x 5 functions x 2 crews = 20 flights.
    for (bool glider : {false, true})
        for (int f = 0; f <= 4; ++f)
            for (const char* second : {"010", ""}) {
                ++n;
                // n makes the day and the duration differ from flight to flight (21 to 40
                // minutes), so a flight counted in the wrong role shows in the sums.
                TTestFlight t{QStringLiteral("%1-2600%2").arg(glider ? "PO" : "MO").arg(n, 2, 10, QLatin1Char('0')), Day.addDays(n),
                              {}, QStringLiteral("00%1").arg(f + 1), QString::fromLatin1(second), f, 600 + n, 640 + n, 20 + n};
                t.Night = n % 3 == 0;
                // Odd n gives 2 starts, even n 1, so a sum of starts cannot pass for a count of
                // flights.
                t.Starts = 1 + n % 2;
                Add(glider, t);
            }
    Select({"001", "002", "003", "004", "005", "010"});
    for (bool glider : {false, true}) {
        TDM_LogPrepare p(nullptr, glider);
        // p is not executed: it lends its SQL texts and the limits bound to them as DateFrom and
        // DateTo.
        p.SetDateRange({}, {});
        const auto rows = [&](const QString& sql) {
            QStringList out;
            engine::Cursor c = Db().Query(sql, {{"DateFrom", p.DateFrom()}, {"DateTo", p.DateTo()}});
            while (c.Next()) {
                QStringList cells;
                for (int i = 0; i < c.ColumnCount(); ++i) cells << c.Text(i);
                out << cells.join(':');
            }
            return out;
        };
        // the log's rows summed into the totals' fields
        const QString times = "COALESCE(SUM(%1 * CasLetu), 0), COALESCE(SUM(%1 * PocStartu), 0)";
        // The sums stand in the column order of TotalsSQL, as the rows are compared as joined
        // texts. Glider rows have no IFR or second-pilot figures, so four zeros hold those places.
        const QString logSums =
            QStringList({times.arg("Velici"), times.arg("Dvoji"), times.arg("Instruktor"),
                         "COALESCE(SUM(PristrojeDoba), 0), COALESCE(SUM(Pristroje * PocStartu), 0)", times.arg("AkrobLet"),
                         "COALESCE(SUM(NocniDoba), 0), COALESCE(SUM(NocniLet * PocStartu), 0)",
                         glider ? "0, 0, 0, 0" : "COALESCE(SUM(IFRDoba), 0), COALESCE(SUM(IFR * PocStartu), 0), " + times.arg("DruhyPilot")})
                .join(", ");
        // Kind and type are each identified by two columns, so both columns of a pair are grouped
        // by.
        const QString keys = "Indx, Druh, DruhVytvoreno, TypID, TypVytvoreno";
        // The three texts go in by one arg call, so a percent mark inside the inserted SQL is not
        // taken for a place to fill.
        const QStringList logRows = rows(QString("SELECT %1, %2, MAX(Datum) FROM (%3) AS l GROUP BY %1 ORDER BY %1")
                                             .arg(keys, logSums, p.PrepareSQL()));
        // Motor: 001 to 005 and 010. Gliders: 003 flew function 2 alone and drops out.
        EXPECT_EQ(logRows.size(), glider ? 5 : 6) << glider; // function 2 flies no glider
        // With the database or with null, the query must return the same rows.
        for (bool hinted : {false, true})
            EXPECT_EQ(rows(QString("SELECT * FROM (%1) AS t ORDER BY %2").arg(p.TotalsSQL(hinted ? &Db() : nullptr), keys)), logRows)
                << glider << hinted;
    }
}

// Runs are merged for each member apart, so the flights of a crew are neither lost for one of the
// two nor counted double.
TEST_F(PilotFlightsTest, CumulativeLogsCountAFlightOfTwoSelectedMembersOnceForEach)
{
    // two dual circuits of 002 with 010 as instructor merge into one run for each of them
    Add(false, {"MO-260001", {}, {}, "002", "010", 1, 600, 620, 20});
    // 5 minutes after the landing at 620, within the limit for one run.
    Add(false, {"MO-260002", {}, {}, "002", "010", 1, 625, 645, 20});
    Select({"002", "010"});
    // One row per member: 20 + 20 = 40 minutes and 2 starts each, the role alone differing.
    EXPECT_EQ(Prepare(false, true), 2);
    EXPECT_EQ(Roles("SELECT Indx, CasLetu, PocStartu, Dvoji, Instruktor FROM LetyPilMoKn ORDER BY Indx"),
              QStringList({"002:40:2:1:0", "010:40:2:0:1"}));

    TDM_PilotMotLog log;
    log.Engine = &Eng;
    // The log is set up in steps: DM_FinEvCreate, then the cumulative mode before Prepare builds
    // the rows, then the datasets are opened and the query is read.
    log.DM_FinEvCreate();
    log.SetCumulative(true);
    // The second argument gives the pilot's name that ends the caption.
    log.Prepare(QString(), QStringLiteral("Novák"));
    log.OpenDatasets(true);
    log.Q_Read->ReopenWithSQL(true);
    ASSERT_EQ(log.Q_Read->RecordCount(), 2);
    EXPECT_EQ(log.GetCaption(), QString::fromUtf8("Zápisník pilota letounů, pilot Novák"));
    // The rows come by member: first the student 002 with dual time.
    EXPECT_EQ(log.Q_Read->FieldByName("Dvoji").DisplayText(), "0:40");
    EXPECT_EQ(log.Q_Read->FieldByName("Celk_doba_letu").DisplayText(), "0:40");
    // Then 010: an instructor's time counts as commander time too, so both columns show 0:40.
    log.Q_Read->Next();
    EXPECT_EQ(log.Q_Read->FieldByName("Instruktor").DisplayText(), "0:40");
    EXPECT_EQ(log.Q_Read->FieldByName("Velici").DisplayText(), "0:40");
}

// A start is counted in one of three columns by its launch code N, A or M, and the flight time
// goes to the column of the pilot's role.
TEST_F(PilotFlightsTest, GliderLogCountsStartsByLaunchAndRefusesAnUnknownLaunch)
{
    Add(true, {"PO-260001", {}, {}, "001", {}, 0, 600, 610, 10, "Trénink", {}, {}, "N"});
    Add(true, {"PO-260002", {}, {}, "001", {}, 0, 700, 730, 30, "Trénink", {}, {}, "A"});
    // Function 1 with launch M: 001 is the student, so his 45 minutes go to Mot_kluz_s_instr and
    // Kluz_jako_vel stays 0:00.
    Add(true, {"PO-260003", {}, {}, "001", "002", 1, 800, 845, 45, "Výcvik", {}, {}, "M"});
    Select({"001"});
    TDM_PilotGliLog log;
    log.Engine = &Eng;
    log.DM_FinEvCreate();
    log.Prepare(QString(), QString());
    log.OpenDatasets(true);
    log.Q_Read->ReopenWithSQL(true);
    QStringList rows;
    for (log.Q_Read->First(); !log.Q_Read->Eof(); log.Q_Read->Next()) {
        QStringList cells;
        for (const char* f : {"P_st_navijak", "P_st_aerovlek", "P_st_mot_kluz", "Kluz_jako_vel", "Mot_kluz_s_instr", "Podle_pris"})
            cells << log.Q_Read->FieldByName(f).DisplayText();
        rows << cells.join(' ');
    }
    EXPECT_EQ(rows, QStringList({"1 0 0 0:10 0:00 0:00", "0 1 0 0:30 0:00 0:00", "0 0 1 0:00 0:45 0:00"}));

    // X is none of the known codes. Prepare must refuse it and name the day of the flight, rather
    // than leave the start uncounted.
    Db().Exec("UPDATE PlKn SET ZpusVzlet = 'X' WHERE CisDokl = 'PO-260002'");
    EXPECT_EQ(Error([&] { log.Prepare(QString(), QString()); }), QString::fromUtf8("Nelze identifikovat způsob startu (Dne 9.5.2026)"));
}

// Obdobi tells the rows of ScNal apart: B for the flights in the book, P for the starting totals
// taken from the year before, and C for their sum. While there is no P row, B and C are equal.
TEST_F(PilotFlightsTest, CurrentTotalsPlusStartingTotalsGiveTheTotalsAcrossTwoYears)
{
    // year one: 001 solo 60 minutes in the motor book, 30 minutes as glider student
    Add(false, {"MO-260001", {}, {}, "001", {}, 0, 600, 660, 60});
    Add(true, {"PO-260001", {}, {}, "001", "002", 1, 700, 730, 30});
    // after the date limit: not counted
    Add(false, {"MO-260002", Day.addDays(30), {}, "001", {}, 0, 600, 700, 100});
    Select({"001"});
    // Each run uses a new data module, so nothing but the tables carries over from one to the
    // next. An invalid limit means no limit.
    const auto run = [&](const QDate& limit) {
        TDM_ActualFlights a;
        a.Engine = &Eng;
        a.DateLimit = limit;
        a.Execute();
    };
    // The limit is 10 May, so the flight of 9 May counts and the 100 minutes of 8 June do not.
    run(Day.addDays(1));
    // The PS columns hold the starts that belong to the minutes before them.
    const QString kinds = "SELECT Obdobi, Druh, Solo, SoloPS, Dvoji, DvojiPS, PoslStart FROM ScNal WHERE Incl = '001' ORDER BY Obdobi, Druh";
    const auto rows = [&](const QString& sql) {
        QStringList out;
        engine::Cursor c = Db().Query(sql);
        while (c.Next()) {
            QStringList cells;
            for (int i = 0; i < c.ColumnCount(); ++i) cells << c.Text(i);
            out << cells.join(':');
        }
        return out;
    };
    // kind 1 gliders, 2 aeroplanes
    EXPECT_EQ(rows(kinds), QStringList({"B:1:0:0:30:1:2026-05-09", "B:2:60:1:0:0:2026-05-09", "C:1:0:0:30:1:2026-05-09",
                                        "C:2:60:1:0:0:2026-05-09"}));
    // a rerun over the same flights rewrites no row; a second run replaces the rows that change
    // (a row of someone not selected, written after them: a rewritten row would come after it)
    const int created = Count("SELECT DruhVytvoreno FROM ScNal WHERE Druh = 1");
    // SQLite normally gives a new row the greatest rowid plus one. With this row last, a row
    // deleted and written again gets a new number, where it could otherwise get its old one back
    // unnoticed.
    Db().InsertRow("ScNal", {"Incl", "Druh", "DruhVytvoreno", "Obdobi", "Solo"}, {"002", 1, created, "P", 5});
    const QString rowIds = "SELECT rowid, Incl, Obdobi, Druh FROM ScNal ORDER BY 1";
    const QStringList before = rows(rowIds);
    run(Day.addDays(1));
    EXPECT_EQ(rows(rowIds), before);
    // No limit now: 60 + 100 = 160 solo minutes, and still two kinds in two periods, 4 rows, not 4
    // more.
    run({});
    EXPECT_EQ(Count("SELECT SUM(Solo) FROM ScNal WHERE Incl = '001' AND Obdobi = 'C'"), 160);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ScNal WHERE Incl = '001'"), 4);
    // Setting the limit back must take the 100 minutes out again, so the sums have to be built
    // anew and not added to.
    run(Day.addDays(1));
    EXPECT_EQ(rows(kinds), QStringList({"B:1:0:0:30:1:2026-05-09", "B:2:60:1:0:0:2026-05-09", "C:1:0:0:30:1:2026-05-09",
                                        "C:2:60:1:0:0:2026-05-09"}));

    // year two: the old year's totals are the starting totals
    const QString oldDir = Storage.Dir("data");
    // oldDir is taken before the path of "data" changes; from then on Db() is the new year, while
    // the old one stays reachable as OldYear.
    Eng.OpenDatabase("OldYear", oldDir);
    Eng.SetDatabasePath("data", Storage.Dir("data2"));
    TClubSize size;
    size.Persons = ClubPersons;
    size.Organisations = 1;
    size.Others = 1;
    size.Period = 2;
    FillClub(Db(), size);
    CreateFlightBookTables(Db());
    TransferFlightTotals(Db(), 3, true);
    // The old C totals arrive as P rows: 30 dual minutes for gliders, 60 solo minutes for
    // aeroplanes.
    EXPECT_EQ(rows("SELECT Obdobi, Druh, Solo, Dvoji FROM ScNal WHERE Incl = '001' ORDER BY Obdobi, Druh"),
              QStringList({"P:1:0:30", "P:2:60:0"}));
    Add(false, {"MO-270001", QDate(2027, 4, 2), {}, "001", {}, 0, 600, 645, 45});
    run({});
    // B holds this year's 45 minutes alone and has no glider row, as no glider was flown. C is 60
    // + 45 = 105 minutes with 1 + 1 starts and the later last start; for gliders it carries P over
    // unchanged.
    EXPECT_EQ(rows(kinds), QStringList({"B:2:45:1:0:0:2027-04-02", "C:1:0:0:30:1:2026-05-09", "C:2:105:2:0:0:2027-04-02",
                                        "P:1:0:0:30:1:2026-05-09", "P:2:60:1:0:0:2026-05-09"}));
    // the type rows follow the same rule
    EXPECT_EQ(Count("SELECT SUM(Solo) FROM DtNal WHERE Incl = '001' AND Obdobi = 'C'"), 105);
}

// Preparing again after the datasets were opened and closed must replace the rows: still 1, not 2.
TEST_F(PilotFlightsTest, ALogIsBuiltAgainAfterItsListWasOpen)
{
    Add(false, {"MO-260001", {}, {}, "001", {}, 0, 600, 620, 20});
    Select({"001"});
    TDM_PilotMotLog log;
    log.Engine = &Eng;
    log.DM_FinEvCreate();
    for (int i = 0; i < 2; ++i) {
        log.Prepare(QString(), QString());
        log.OpenDatasets(true);
        log.Q_Read->ReopenWithSQL(true);
        EXPECT_EQ(log.Q_Read->RecordCount(), 1);
        // The datasets are closed before the next Prepare, which builds the log again.
        log.CloseDatasets(false);
    }
}

#include "accounts/persons/PersonsView_f.h"
#include "accounts/persons/Persons_DM.h"
#include "flights/pilotlogs/PilotLogViews.h"
#include "framework/DataView_f.h"
#include <QMenu>

// "Zápisník" of the persons window: the log's title names the person the list stands on, or
// the marked persons.
TEST_F(PilotFlightsTest, TheLogWindowFromThePersonsWindowNamesItsPilots)
{
    Add(false, {"MO-260001", {}, {}, "001", {}, 0, 600, 620, 20});
    InstallPersonFlightServices();
    TDM_Persons persons;
    persons.Engine = &Eng;
    persons.DM_FinEvCreate();
    persons.OpenDatasets(true);
    persons.Q_Read->ReopenWithSQL(true);
    TPersonsView view;
    view.SetDataModule(&persons);
    // The menu is found by its object name, so renaming it in the window breaks this test.
    auto* menu = view.findChild<QMenu*>("pmnuPilotLog");
    ASSERT_TRUE(menu);
    QStringList titles;
    // The hook receives the log window, and its title is noted there.
    PilotLogWindowShown = [&](TDataView& w) { titles << w.windowTitle(); };
    // Nothing is marked yet, so the log is of the row the list stands on.
    ASSERT_TRUE(persons.Q_Read->Locate("Indx", "001"));
    menu->actions().value(1)->trigger(); // "pilota letounů - detailní"
    ASSERT_TRUE(persons.Q_Read->Locate("Indx", "002"));
    // Marks the row the list stands on; the next Locate moves on and the mark of 002 stays.
    persons.Selection->SetCurrentRowSelected(true);
    ASSERT_TRUE(persons.Q_Read->Locate("Indx", "003"));
    persons.Selection->SetCurrentRowSelected(true);
    menu->actions().value(3)->trigger(); // "pilota kluzáků - detailní"
    // The hook is global and holds a reference to titles, so it is cleared before the test ends.
    PilotLogWindowShown = {};
    EXPECT_EQ(titles, (QStringList{"Zápisník pilota letounů, pilot " + Name("001"),
                                   "Zápisník pilota kluzáků, pilot " + Name("002") + ", " + Name("003")}));
}

#include "flights/books/KnihaView_f.h"
#include "flights/books/MoKn_DM.h"
#include "platform/data/DataSet.h"

// The cumulative book of a window: the whole filtered list, or only the marked flights
// when several are marked; times shown "h:mm".
TEST_F(PilotLogTest, TheCumulativeBookSummarisesTheListOrItsMarkedFlights)
{
    // Three flights of 001, the later two each 10 minutes after the landing before, form one run;
    // 002 makes a second.
    Add(false, {"MO-260001", {}, {}, "001", {}, 0, 600, 620, 20});
    Add(false, {"MO-260002", {}, {}, "001", {}, 0, 630, 650, 20});
    Add(false, {"MO-260003", {}, {}, "001", {}, 0, 660, 680, 20});
    Add(false, {"MO-260004", {}, {}, "002", {}, 0, 900, 930, 30});
    TMoknView view;
    auto m = Opened(std::make_unique<TDM_Mokn>());
    view.SetDataModule(m.get());
    QStringList shown;
    QString caption;
    // The rows are read inside the callback, while the window is at hand; shown is cleared first,
    // so it holds those of the last call.
    TKnihaView::CumulativeBookShown = [&](TDataView& w) {
        caption = w.windowTitle();
        TDataSet& q = *w.DataModule()->Q_Read;
        shown.clear();
        for (q.First(); !q.Eof(); q.Next())
            shown << q.FieldByName("Clen_1").AsString() + " " + q.FieldByName("Celkova_doba").DisplayText() + " " +
                         q.FieldByName("Pocet_startu").AsString();
    };
    // Clears the static callback however the test is left, since the callback refers to shown and
    // caption.
    struct R { ~R() { TKnihaView::CumulativeBookShown = {}; } } reset;
    view.ShowCumulativeBook();
    EXPECT_EQ(caption, QString::fromUtf8("Sestava motorové knihy"));
    EXPECT_EQ(shown, QStringList({"001 1:00 3", "002 0:30 1"}));

    // one marked row: still the whole list; the first two: only those
    TBookmarkList selection(m->Q_Read);
    // selection is a local destroyed before m, hence the pointer is taken back at the end.
    m->Selection = &selection;
    selection.Select(m->Q_Read->BookmarkAt(0), true);
    view.ShowCumulativeBook();
    // A single mark changes nothing: 001 and 002 both keep their row.
    EXPECT_EQ(shown.size(), 2);
    // Two marks narrow the book to 20 + 20 = 40 minutes and 2 starts of 001; the third flight of
    // the run is left out.
    selection.Select(m->Q_Read->BookmarkAt(1), true);
    view.ShowCumulativeBook();
    EXPECT_EQ(shown, QStringList({"001 0:40 2"}));
    m->Selection = nullptr;
}

// 007 has no flight while the book is not empty: both the detailed and the cumulative log must
// open with no rows instead of failing.
TEST_F(PilotFlightsTest, AMemberWithoutFlightsGetsAnEmptyLog)
{
    Add(false, {"MO-260001", {}, {}, "001", {}, 0, 600, 620, 20});
    Select({"007"});
    for (bool cumulative : {false, true}) {
        TDM_PilotMotLog log;
        log.Engine = &Eng;
        log.DM_FinEvCreate();
        log.SetCumulative(cumulative);
        log.Prepare(QString(), QString());
        log.OpenDatasets(true);
        log.Q_Read->ReopenWithSQL(true);
        EXPECT_EQ(log.Q_Read->RecordCount(), 0);
    }
}

#include "flights/pilotlogs/PilotFlights_DM.h"
#include "flights/pilotlogs/PilotLogFlt_f.h"
#include "framework/EditControls.h"
#include <QCheckBox>
#include <QPushButton>

// The pilot-log filters: date, kind and type, the kind and the type negated.
class PilotLogFilterTest : public PilotFlightsTest {
protected:
    // The first registration of a type, the same choice as Motor for type 5.
    QString OfType(int type)
    {
        engine::Cursor c = Db().Query("SELECT Imatrikulace FROM Letadla WHERE Typ = :T ORDER BY Imatrikulace", {{"T", type}});
        return c.Next() ? c.Text(0) : QString();
    }
    // One filter setting and the registrations it should leave. An empty From, Kind or Type means
    // that its condition is off.
    struct TCase {
        const char* From;
        const char* Kind;
        bool KindNot;
        const char* Type;
        bool TypeNot;
        QStringList Found;
    };
    static void Set(TQueryPanel_listtable* p, const char* value, bool negation)
    {
        p->Edit->SetValue(QString(), QString::fromUtf8(value));
        // *value is the first character, zero for an empty text, so an empty value leaves the
        // condition unticked.
        p->ActiveCondition->setChecked(*value);
        p->Negation->setChecked(negation);
    }
    // The registrations the filtered list shows.
    QStringList Filtered(TDM_PilotLog& log, const TCase& c)
    {
        // The dialog comes from the log's own filter class and has no parent, so unique_ptr
        // deletes it.
        std::unique_ptr<QDialog> dlg(log.GetFilterClass()(nullptr, log.Sc_Read));
        auto* f = dynamic_cast<TPilotLogFlt*>(dlg.get());
        // The texts returned here and below are no registrations, so a failed step shows up in the
        // comparison with its reason.
        if (!f) return {"no filter"};
        // Shown first, because an accepted dialog is recognised by its having closed after the
        // click.
        f->show();
        f->QueryPanel_Datum->EditFrom->setText(QString::fromLatin1(c.From));
        f->QueryPanel_Datum->ActiveCondition->setChecked(*c.From);
        Set(f->QueryPanel_Druh, c.Kind, c.KindNot);
        Set(f->QueryPanel_Typ, c.Type, c.TypeNot);
        f->Button1->click();
        if (f->isVisible()) return {"not accepted"};
        // Run after the dialog is accepted and before Q_Read is walked, which then holds the
        // filtered rows.
        log.ScSQLA_Read->Execute();
        QStringList out;
        for (log.Q_Read->First(); !log.Q_Read->Eof(); log.Q_Read->Next()) out << log.Q_Read->FieldByName("Pozn_znacka").AsString();
        return out;
    }
    // Returns a log already opened; members have to be selected before the call, as Prepare builds
    // the rows here.
    std::unique_ptr<TDM_PilotLog> Log(bool glider)
    {
        // Both branches are cast to the base, since the conditional operator needs one common
        // type.
        std::unique_ptr<TDM_PilotLog> log(glider ? static_cast<TDM_PilotLog*>(new TDM_PilotGliLog)
                                                 : static_cast<TDM_PilotLog*>(new TDM_PilotMotLog));
        log->Engine = &Eng;
        log->DM_FinEvCreate();
        log->Prepare(QString(), QString());
        log->OpenDatasets(true);
        log->Q_Read->ReopenWithSQL(true);
        return log;
    }
};

TEST_F(PilotLogFilterTest, MotorLogByDateKindAndType)
{
    // Z-226 and Z-142 are aeroplanes, Dynamic an ultralight
    const QString z226 = OfType(5), z142 = OfType(6), dynamic = OfType(9);
    // The flights lie on three days in this order, which is the order Found lists them in.
    Add(false, {"MO-260001", Day, z226, "001", {}, 0, 600, 620, 20});
    Add(false, {"MO-260002", Day.addDays(1), z142, "001", {}, 0, 600, 620, 20});
    Add(false, {"MO-260003", Day.addDays(2), dynamic, "001", {}, 0, 600, 620, 20});
    Select({"001"});
    auto log = Log(false);
    // The date limit includes its day: 10.05.2026 keeps the flight of Day + 1. Several conditions
    // must hold together, so Letoun with Z-142 negated leaves z226.
    const TCase cases[] = {
        {"", "", false, "", false, {z226, z142, dynamic}},
        {"10.05.2026", "", false, "", false, {z142, dynamic}},
        {"", "Letoun", false, "", false, {z226, z142}},
        {"", "Letoun", true, "", false, {dynamic}},
        {"", "", false, "Z-142", false, {z142}},
        {"", "", false, "Z-142", true, {z226, dynamic}},
        {"10.05.2026", "Letoun", false, "", false, {z142}},
        {"", "Letoun", false, "Z-142", true, {z226}},
        {"", "Ultralehké", false, "Z-142", false, {}},
    };
    // One log serves all the cases, so the conditions of one case must not linger in the next.
    for (const TCase& c : cases)
        EXPECT_EQ(Filtered(*log, c), c.Found) << c.From << "|" << c.Kind << c.KindNot << "|" << c.Type << c.TypeNot;
}

TEST_F(PilotLogFilterTest, GliderLogByKindNameAndType)
{
    // OK802 made a motor glider (SF-25)
    Db().Exec("UPDATE Letadla SET Typ = 10 WHERE Imatrikulace = 'OK802'");
    const QString l13 = OfType(1), asw = OfType(3);
    Add(true, {"PO-260001", Day, l13, "001", {}, 0, 600, 620, 20});
    Add(true, {"PO-260002", Day.addDays(1), asw, "001", {}, 0, 600, 620, 20});
    Add(true, {"PO-260003", Day.addDays(2), "OK802", "001", {}, 0, 600, 620, 20, "Trénink", {}, {}, "M"});
    Select({"001"});
    auto log = Log(true);
    // This dialog is a temporary, deleted at the end of the statement once its title is read.
    EXPECT_EQ(std::unique_ptr<QDialog>(log->GetFilterClass()(nullptr, log->Sc_Read))->windowTitle(),
              QString::fromUtf8("Filtr zápisníku pilota kluzáků"));
    // In the last case the only motor glider is the SF-25 that is negated, so nothing is left.
    const TCase cases[] = {
        {"", "", false, "", false, {l13, asw, "OK802"}},
        {"", "Kluzák", false, "", false, {l13, asw}},
        {"", "Kluzák", true, "", false, {"OK802"}},
        {"", "", false, "ASW-28", false, {asw}},
        {"", "", false, "ASW-28", true, {l13, "OK802"}},
        {"10.05.2026", "Kluzák", false, "", false, {asw}},
        {"", "Motorový kluzák", false, "SF-25", true, {}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(Filtered(*log, c), c.Found) << c.From << "|" << c.Kind << c.KindNot << "|" << c.Type << c.TypeNot;
}

// The overview by categories keeps the rows of any chosen kind.
TEST_F(PilotLogFilterTest, FlightOverviewKeepsTheChosenCategories)
{
    Add(false, {"MO-260001", {}, {}, "001", {}, 0, 600, 660, 60});
    Add(true, {"PO-260001", {}, {}, "001", "002", 1, 700, 730, 30});
    Select({"001"});
    // The overview is built from the totals that this step writes, so it runs before Build.
    TDM_ActualFlights actual;
    actual.Engine = &Eng;
    actual.Execute();
    TDM_PilotFlights totals;
    totals.Engine = &Eng;
    totals.DM_FinEvCreate();
    totals.Build();
    // No chosen kind keeps both; empty places between chosen ones are skipped, and a kind without
    // flights gives no row.
    const struct { QStringList Kinds; QStringList Found; } cases[] = {
        {{}, {"Kluzák", "Letoun"}},
        {{"Letoun"}, {"Letoun"}},
        {{"", "Kluzák", "", "Letoun"}, {"Kluzák", "Letoun"}},
        {{"Ultralehké"}, {}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QDialog> dlg(totals.GetFilterClass()(nullptr, totals.Sc_Read));
        auto* f = dynamic_cast<TPilotFlightsFlt*>(dlg.get());
        ASSERT_TRUE(f);
        // Checked before the loop below indexes the eight panels.
        ASSERT_EQ(f->Categories.size(), 8);
        f->show();
        for (int i = 0; i < 8; ++i) {
            // Panels beyond the list of the case get an empty text and are switched off.
            const QString kind = i < c.Kinds.size() ? c.Kinds[i] : QString();
            f->Categories[i]->Edit->SetValue(QString(), kind);
            f->Categories[i]->ActiveCondition->setChecked(!kind.isEmpty());
        }
        f->Button1->click();
        ASSERT_FALSE(f->isVisible());
        totals.ScSQLA_Read->Execute();
        QStringList kinds;
        // A kind may have several rows; it is noted once, at its first place in the list.
        for (totals.Q_Read->First(); !totals.Q_Read->Eof(); totals.Q_Read->Next()) {
            const QString k = totals.Q_Read->FieldByName("DruhNazev").AsString();
            if (!kinds.contains(k)) kinds << k;
        }
        EXPECT_EQ(kinds, c.Found) << c.Kinds.join(',').toStdString();
    }
}

#include "tests/flights/records/TechRecFixture.h"

// The key conditions of the filters (two keys of a type, negated as one) on both storages.
class PilotLogFilterStoragesTest : public TechRecFixture {};

// The parameter of the test picks the storage; both must give the same counts.
TEST_P(PilotLogFilterStoragesTest, MotorLogByDateKindAndTypeNegated)
{
    Fly(Plane, {QDate(2004, 5, 1), 30});
    Fly(Plane, {QDate(2004, 5, 2), 45});
    SelectAccounts(&Eng, {"001"});
    TDM_PilotMotLog log;
    log.Engine = &Eng;
    log.DM_FinEvCreate();
    log.Prepare(QString(), QString());
    log.OpenDatasets(true);
    log.Q_Read->ReopenWithSQL(true);
    // The type name is read from the data, not written here; a type is matched by "Index" and
    // Vytvoreno together.
    const QString type = [&] {
        engine::Cursor c = Db().Query("SELECT T.Nazev FROM Letadla L INNER JOIN TypyLtd T ON (T.\"Index\" = L.Typ AND "
                                      "T.Vytvoreno = L.TypVytvoreno) WHERE L.Imatrikulace = :R", {{"R", Plane}});
        return c.Next() ? c.Text(0) : QString();
    }();
    // Two flights of one plane, so a condition on kind or type keeps both or none, and just the
    // date tells them apart.
    const struct { const char* From; const char* Kind; bool KindNot; QString Type; bool TypeNot; int Rows; } cases[] = {
        {"02.05.2004", "", false, "", false, 1},
        {"", "Letoun", false, type, false, 2},
        {"", "Letoun", true, "", false, 0},
        {"", "", false, type, true, 0},
        {"02.05.2004", "Kluzák", true, type, false, 1},
    };
    for (const auto& c : cases) {
        std::unique_ptr<QDialog> dlg(log.GetFilterClass()(nullptr, log.Sc_Read));
        auto* f = dynamic_cast<TPilotMotLogFlt*>(dlg.get());
        ASSERT_TRUE(f);
        f->show();
        f->QueryPanel_Datum->EditFrom->setText(QString::fromLatin1(c.From));
        f->QueryPanel_Datum->ActiveCondition->setChecked(*c.From);
        f->QueryPanel_Druh->Edit->SetValue(QString(), QString::fromUtf8(c.Kind));
        f->QueryPanel_Druh->ActiveCondition->setChecked(*c.Kind);
        f->QueryPanel_Druh->Negation->setChecked(c.KindNot);
        f->QueryPanel_Typ->Edit->SetValue(QString(), c.Type);
        f->QueryPanel_Typ->ActiveCondition->setChecked(!c.Type.isEmpty());
        f->QueryPanel_Typ->Negation->setChecked(c.TypeNot);
        f->Button1->click();
        // The messages are printed on failure, as they can tell why the dialog stayed open.
        ASSERT_FALSE(f->isVisible()) << Prompts.Messages.join('|').toStdString();
        log.ScSQLA_Read->Execute();
        EXPECT_EQ(log.Q_Read->RecordCount(), c.Rows) << c.From << "|" << c.Kind << c.KindNot << "|" << c.TypeNot;
    }
}

// Bool() gives false and true; the test names show them as SQLite and PostgreSQL.
INSTANTIATE_TEST_SUITE_P(Storages, PilotLogFilterStoragesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
