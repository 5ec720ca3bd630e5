// Board logs: trips of a day, rows per trip and aerobatic flag, crew without repeats, the
// running counters with the real flight time.
#include "flights/records/LtdCounter.h"
#include "flights/records/LtdLog_DM.h"
#include "framework/u_TFilterQuery.h"
#include "tests/flights/records/TechRecFixture.h"

namespace {

// Fills just what the grouping into trips looks at: the day, both places and the route. An empty
// route marks a flight without one. The texts go through fromLatin1, so names with Czech letters
// are set separately with QStringLiteral.
TLogFlight LogFlight(const QDate& day, const char* from, const char* to, const char* route = "")
{
    TLogFlight f;
    f.Datum = day;
    f.From = QString::fromLatin1(from);
    f.To = QString::fromLatin1(to);
    f.Route = QString::fromLatin1(route);
    return f;
}

// Trip numbers count from 0 within a day. Circuits at one place share a number, while a flight
// with a route gets a number of its own, so the circuit after it starts another: 0, 0, 0, 1, 2.
TEST(BoardLogTrips, CircuitsRoutesAndDays)
{
    const QDate d1(2004, 5, 1), d2(2004, 5, 2);
    struct TCase { QList<TLogFlight> Flights; QList<int> Trips; };
    const QList<TCase> cases = {
        // three circuits, a cross-country flight, a further circuit
        {{LogFlight(d1, "LKHO", "LKHO"), LogFlight(d1, "LKHO", "LKHO"), LogFlight(d1, "LKHO", "LKHO"),
          LogFlight(d1, "LKHO", "LKHO", "LKHO-LKCT-LKHO"), LogFlight(d1, "LKHO", "LKHO")},
         {0, 0, 0, 1, 2}},
        // other places open a trip; the next day starts at 0 again
        {{LogFlight(d1, "LKHO", "LKCT"), LogFlight(d1, "LKCT", "LKCT"), LogFlight(d1, "LKCT", "LKCT"),
          LogFlight(d2, "LKCT", "LKCT")},
         {0, 1, 1, 0}},
        // a route flight first: the trip is closed at once
        {{LogFlight(d1, "LKHO", "LKHO", "A-B"), LogFlight(d1, "LKHO", "LKHO")}, {0, 1}},
    };
    for (const TCase& c : cases) {
        // GroupTrips writes the trip numbers into the list it is given, so it works on a copy of
        // the constant case.
        QList<TLogFlight> flights = c.Flights;
        GroupTrips(flights);
        QList<int> trips;
        for (const TLogFlight& f : flights) trips << f.Trip;
        EXPECT_EQ(trips, c.Trips);
    }
}

// Three circuits start at 600, 660 and 720 and land 20 minutes later. The middle one is aerobatic,
// so the motor log splits the trip into flights one and three on one row and flight two on
// another.
TEST(BoardLogDays, RowsPerTripAndFlagWithCrewOnce)
{
    const QDate d(2004, 5, 1);
    QList<TLogFlight> flights;
    for (int i = 0; i < 3; ++i) {
        TLogFlight f = LogFlight(d, "LKHO", "LKHO");
        f.CasStartu = 600 + i * 60;
        f.CasPrist = f.CasStartu + 20;
        f.CasLetu = 20;
        f.PocStartu = 1;
        f.Crew1 = QStringLiteral("Novák Jan");
        f.Task = QStringLiteral("Okruh");
        if (i == 2) {
            f.Crew2 = QStringLiteral("Svoboda Karel");
            // PilotMod decides the function of the second crew member: 2 gives "2.plt" and 1 gives
            // "instr", as the Functions checks show.
            f.PilotMod = 2;
        }
        if (i == 1) {
            f.AkrobLet = true;
            f.AkrobDoba = 10;
            f.Crew2 = QStringLiteral("Král Petr");
            f.PilotMod = 1;
        }
        flights << f;
    }
    // The trips must be numbered before BuildLogDays, which builds its rows per trip. All three
    // circuits get trip 0.
    GroupTrips(flights);
    const QList<TLogDay> motor = BuildLogDays(flights, true);
    ASSERT_EQ(motor.size(), 2); // the aerobatic flight of the trip on a row of its own
    EXPECT_EQ(motor[0].Starts, 2);
    // Two flights of 20 minutes. The row runs from the first start, 600, to the last landing, 720
    // + 20 = 740, although the aerobatic flight lies between them.
    EXPECT_EQ(motor[0].Minutes, 40);
    EXPECT_EQ(motor[0].First, 600);
    EXPECT_EQ(motor[0].Last, 740);
    // a name once per row; a line break after each flight that added one
    EXPECT_EQ(motor[0].Crew, "Novák Jan\nSvoboda Karel");
    EXPECT_EQ(motor[0].Functions, "plt\n2.plt");
    // one flight's names on one line
    EXPECT_EQ(motor[1].Crew, "Novák Jan, Král Petr");
    EXPECT_EQ(motor[1].Functions, "plt, instr");
    // The whole flight of 20 minutes counts, not the 10 aerobatic minutes in AkrobDoba.
    EXPECT_EQ(motor[1].AerobaticFlightMinutes, 20);
    for (TLogFlight& f : flights) f.Launch = QStringLiteral("A");
    // With false the aerobatic flag does not split the trip, so all three flights share one row.
    // Its names stand on one line, in the order in which the flights first bring them.
    const QList<TLogDay> glider = BuildLogDays(flights, false);
    ASSERT_EQ(glider.size(), 1);
    EXPECT_EQ(glider[0].Aerotow, 3);
    EXPECT_EQ(glider[0].Crew, "Novák Jan, Král Petr, Svoboda Karel");
    // An unknown launch code stops the build with an exception, so no flight is silently left out
    // of the launch counts.
    flights[0].Launch = QStringLiteral("X");
    EXPECT_THROW(BuildLogDays(flights, false), Exception);
}

class BoardLogTest : public TechRecFixture {};

TEST_P(BoardLogTest, MotorLogRunsTheCountersOnRealTime)
{
    const QDate d1(2004, 5, 1), d2(2004, 5, 3);
    Counter(Plane, 1, "Drak hod", 0, false, 600, 0, {}, true);
    Counter(Plane, 2, "Drak st", 0, true, 10);
    Counter(Plane, 3, "Dny provozu", 15, true, 5);
    Counter(Plane, 4, "Akrobacie", 14, false, 0);
    // By method 0 this 50 percent would turn the 20 aerobatic minutes into 30. The log must show
    // 650 and not 660.
    Coefficient(Plane, 2, d1, QVariant(), 50, 0);
    Fly(Plane, {d1, 30});
    Fly(Plane, {d1, 20, 10, 700});
    TFlight route{d2, 90, 0, 800};
    route.Route = "LKHO-LKCT-LKHO";
    Fly(Plane, route);
    TDM_LtdLog log(true);
    log.Engine = &Eng;
    log.DM_FinEvCreate();
    log.Prepare(Plane, Plane);
    log.OpenLog();
    TDataSet& q = *log.Q_Read;
    // Both flights of the first day differ in the aerobatic flag and so take a row each. The route
    // flight two days later is the third.
    ASSERT_EQ(q.RecordCount(), 3);
    q.First();
    EXPECT_EQ(q.FieldByName("PHodin").AsInteger(), 630);
    // The first flight of a day raises the day counter from 5 to 6. The second row of the same day
    // still shows 6 in its remark, and the next flying day gives 7.
    EXPECT_EQ(q.FieldByName("PLetovDni").AsInteger(), 6);
    q.Next();
    EXPECT_EQ(q.FieldByName("PHodin").AsInteger(), 650); // no aerobatic increase
    EXPECT_EQ(q.FieldByName("NaletAkrob").AsInteger(), 20);
    EXPECT_EQ(q.FieldByName("Poznamka").AsString(), "Akro: 0:20, Suma akro: 0:20, Dny provozu: 6");
    EXPECT_EQ(q.FieldByName("PHodin").DisplayText(), "10:50");
    q.Next();
    // The initial 10 plus one start for each of the three flights.
    EXPECT_EQ(q.FieldByName("PStartu").AsInteger(), 13);
    EXPECT_EQ(q.FieldByName("PLetovDni").AsInteger(), 7);
    EXPECT_EQ(log.GetCaption(), "Palubní deník letounu OK - " + Plane);
    // The column takes its label from the name of the aircraft's own counter of flying days.
    EXPECT_EQ(q.FieldByName("PLetovDni").DisplayLabel(), "Dny provozu");
}

} // namespace

// The trip and day tests above use plain TEST and need no database, so they are not repeated per
// storage.
INSTANTIATE_TEST_SUITE_P(Storages, BoardLogTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
