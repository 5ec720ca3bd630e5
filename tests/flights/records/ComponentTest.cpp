// Components check: counted values from the limiting counters, expiry by date, starts and
// hours with their reserves, the restriction to one aircraft.
#include "flights/records/Agregaty_DM.h"
#include "tests/flights/records/TechRecFixture.h"
#include "platform/Clock.h"

namespace {

// A component expires once today reaches the date less its reserve, or a reading reaches its limit
// less its reserve: 100 - 10 = 90, so 90 expires and 89 does not. A missing value switches off its
// own comparison.
TEST(ComponentExpiry, LimitsReservesAndEmptyValues)
{
    const QDate today(2024, 3, 10);
    const QVariant none;
    // After the date and its reserve come two groups of three values, each a limit, a reserve and
    // a reading. Both groups follow the same rule.
    struct TCase { TComponentLimits L; bool Expired; };
    const TCase cases[] = {
        {{today.addDays(3), 3, none, none, none, none, none, none}, true},  // date minus reserve is today
        {{today.addDays(3), 2, none, none, none, none, none, none}, false},
        {{today.addDays(-1), 0, none, none, none, none, none, none}, true},
        {{today.addDays(-1), none, none, none, none, none, none, none}, false}, // empty reserve: no comparison
        {{none, none, 100, 10, 90, none, none, none}, true},
        {{none, none, 100, 10, 89, none, none, none}, false},
        {{none, none, 100, 10, none, none, none, none}, false},             // no reading
        {{none, none, none, none, none, 600, 60, 540}, true},
        {{none, none, none, none, none, 600, 60, 539}, false},
    };
    // Each element is taken by reference, so the pointer difference is its index and names the
    // failing case.
    for (const TCase& c : cases) EXPECT_EQ(ComponentExpired(c.L, today), c.Expired) << &c - cases;
}

class ComponentTest : public TechRecFixture {
protected:
    // The counter arguments hold the index of a counter of the same aircraft, not a value. A null
    // hours or starts reserve is stored as 0, so the limit itself then decides. The default null
    // date leaves the component without expiry by date.
    void Component(const QString& reg, const QString& name, const QVariant& hoursCounter, const QVariant& hours,
                   const QVariant& hoursReserve, const QVariant& startsCounter = {}, const QVariant& starts = {},
                   const QVariant& startsReserve = {}, const QVariant& date = {}, const QVariant& daysReserve = 0)
    {
        Db().InsertRow("Agregaty", {"Imatrikulace", "Nazev", "Datum", "DnuPredem", "PocHodin", "PHodin", "HodinPredem",
                                    "PocStartu", "PStartu", "StartuPredem", "Prosly", "Zarazeni", "Tisknout", "Provedeno"},
                       {reg, name, date, daysReserve, hoursCounter, hours, hoursReserve.isNull() ? QVariant(0) : hoursReserve,
                        startsCounter, starts, startsReserve.isNull() ? QVariant(0) : startsReserve, false, 1, false, false});
    }
    struct TState { QVariant Hours, Starts; bool Expired; };
    // Aircraft and component name together must pick one row. A missing row is reported with
    // EXPECT, because the fatal ASSERT macros cannot be used in a function that returns a value.
    TState State(const QString& reg, const QString& name)
    {
        engine::Cursor c = Db().Query("SELECT PHodinNal, PStartuNal, Prosly FROM Agregaty WHERE Imatrikulace = :r AND Nazev = :n",
                                      {{"r", reg}, {"n", name}});
        EXPECT_TRUE(c.Next());
        // A null reading stays an empty QVariant, so the tests can tell "no reading" from a
        // reading of 0.
        return {c.IsNull(0) ? QVariant() : QVariant(qlonglong(c.Int(0))), c.IsNull(1) ? QVariant() : QVariant(qlonglong(c.Int(1))), c.Bool(2)};
    }
};

TEST_P(ComponentTest, ReadingsAndExpiryFromTheLimitingCounters)
{
    const QDate day(2004, 5, 1);
    Counter(Plane, 1, "Motor hod", 2, false, 6000, 0, {}, true);
    Counter(Plane, 2, "Drak st", 0, true, 100);
    Counter(Plane, 3, "Bez stavu", 1, false, QVariant()); // no initial value: no reading
    Counter(Plane, 4, "Od 2030", 1, false, 250, 5, QDate(2030, 1, 1)); // starts after every flight
    Coefficient(Plane, 2, day, QVariant(), 10, 0);
    Fly(Plane, {day, 57, 12});  // 63 with the increase
    Fly(Plane, {day, 40});
    Component(Plane, "Motor", 1, 6200, 100);          // 6103 >= 6100: within the reserve
    Component(Plane, "Olej", 1, 7000, 0);              // the same counter: the same reading
    // The starts counter gives 100 + 2 flights = 102, below 150 - 10 = 140, so this component must
    // not expire.
    Component(Plane, "Podvozek", QVariant(), QVariant(), QVariant(), 2, 150, 10);
    Component(Plane, "Vrtule", 3, 100, 0);             // counter without a reading
    Component(Plane, "Vrtule 2", 4, 300, 0);           // reads its initial value and correction
    // The component has no counters and its date less three days is today, so the date alone makes
    // it expire. The date is set relative to Today() to hold on any day the test runs.
    Component(Plane, "Pojištění", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
              Today().addDays(3), 3);
    // An empty registration checks the components of all aircraft. The result names those whose
    // counter gave no reading.
    const QStringList unread = CheckComponents(&Eng, "data", QString());
    EXPECT_EQ(State(Plane, "Motor").Hours.toInt(), 6103);
    EXPECT_TRUE(State(Plane, "Motor").Expired);
    EXPECT_EQ(State(Plane, "Olej").Hours.toInt(), 6103);
    EXPECT_FALSE(State(Plane, "Olej").Expired);
    EXPECT_EQ(State(Plane, "Podvozek").Starts.toInt(), 102);
    EXPECT_FALSE(State(Plane, "Podvozek").Expired);
    EXPECT_TRUE(State(Plane, "Vrtule").Hours.isNull());
    // Without a reading there is nothing to compare with the limit of 100, so the component stays
    // unexpired and is reported in the list instead.
    EXPECT_FALSE(State(Plane, "Vrtule").Expired);
    EXPECT_EQ(State(Plane, "Vrtule 2").Hours.toInt(), 255);
    // One entry for two components with similar names: Vrtule 2 reads 255 from its initial value
    // and correction and so does not belong in the list.
    ASSERT_EQ(unread.size(), 1);
    EXPECT_TRUE(unread[0].contains("Vrtule"));
    EXPECT_TRUE(State(Plane, "Pojištění").Expired);
    EXPECT_TRUE(State(Plane, "Pojištění").Hours.isNull());
}

// Both aircraft fly again between the checks. The second check is restricted to the plane, which
// goes to 10 + 2 = 12, while the glider keeps 20 + 1 = 21. A recount of the glider would give 22.
TEST_P(ComponentTest, CheckOfOneAircraftResetsOnlyItsRows)
{
    const QDate day(2004, 5, 1);
    Counter(Plane, 1, "Drak st", 0, true, 10);
    Counter(Glider, 1, "Drak st", 0, true, 20);
    Component(Plane, "Drak", QVariant(), QVariant(), QVariant(), 1, 100, 0);
    Component(Glider, "Drak", QVariant(), QVariant(), QVariant(), 1, 100, 0);
    Fly(Plane, {day, 30});
    Fly(Glider, {day, 30});
    CheckComponents(&Eng, "data", QString());
    Fly(Plane, {day.addDays(1), 30});
    Fly(Glider, {day.addDays(1), 30});
    CheckComponents(&Eng, "data", Plane);
    EXPECT_EQ(State(Plane, "Drak").Starts.toInt(), 12);
    EXPECT_EQ(State(Glider, "Drak").Starts.toInt(), 21); // kept from the first check
}

// A check that fails on a counter (here the aerobatic coefficient is gone) writes nothing: every
// component keeps its readings and expiry, the other aircraft's too.
TEST_P(ComponentTest, AFailingCheckKeepsThePreviousStates)
{
    const QDate day(2004, 5, 1);
    Counter(Plane, 1, "Motor hod", 2, false, 6000, 0, {}, true);
    Counter(Glider, 1, "Drak st", 0, true, 20);
    Coefficient(Plane, 2, day, QVariant(), 10, 0);
    Fly(Plane, {day, 57, 12});
    Fly(Glider, {day, 30});
    Component(Plane, "Motor", 1, 6100, 100);
    Component(Glider, "Drak", QVariant(), QVariant(), QVariant(), 1, 100, 0);
    CheckComponents(&Eng, "data", QString());
    // Takes the readings and expiry of every component as text, in a fixed order, so that one
    // comparison covers all rows of both aircraft.
    const auto states = [&] {
        QStringList out;
        engine::Cursor c = Db().Query("SELECT Imatrikulace, Nazev, PHodinNal, PStartuNal, Prosly FROM Agregaty ORDER BY 1, 2");
        while (c.Next()) out << QStringList{c.Text(0), c.Text(1), c.Text(2), c.Text(3), c.Text(4)}.join('|');
        return out;
    };
    const QStringList before = states();
    // A first successful check leaves real values: 6000 + 63 = 6063, which passes 6100 - 100 =
    // 6000. A later reset to null or unexpired would therefore show in the comparison.
    ASSERT_EQ(State(Plane, "Motor").Hours.toInt(), 6063);
    ASSERT_TRUE(State(Plane, "Motor").Expired);
    ASSERT_EQ(State(Glider, "Drak").Starts.toInt(), 21);

    // With no coefficient left, the plane's aerobatic flight can no longer be counted, so the
    // check must fail on the Motor counter.
    Db().Exec("DELETE FROM LtdAkrob");
    // Both ways of calling are tried: all aircraft, then the plane alone.
    for (const QString& restriction : {QString(), Plane}) {
        // Declared inside the loop, so each pass starts empty. If no exception comes, the search
        // for "koeficient" finds nothing and the test fails.
        std::string error;
        try {
            CheckComponents(&Eng, "data", restriction);
        } catch (const std::exception& e) {
            error = ErrorText(e).toStdString();
        }
        EXPECT_NE(error.find("koeficient"), std::string::npos) << error;
        EXPECT_EQ(states(), before) << restriction.toStdString();
        // The failed check must not leave its transaction open, or later work on this connection
        // would run inside it.
        EXPECT_FALSE(Db().InTransaction());
    }
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Storages, ComponentTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
