// The counter engine: initial values, corrections, start dates, flight days, the aerobatic
// increase with dated coefficients, and the daily sums of own-documentation flights.
#include "flights/records/LtdCounter.h"
#include "flights/records/LtdInitJournal_f.h"
#include "accounts/common/AccountsCommon.h"
#include "core/Databases.h"
#include "platform/engine/Engine.h"
#include "tests/support/TestSupport.h"
#include <QDir>
#include <QFileInfo>
#include "tests/flights/records/TechRecFixture.h"

namespace {

// Method 0 takes the percentage from the whole flight time, method 1 from the aerobatic minutes.
// Both add 1 before dividing by 100 and round halves to the even number. So 149 minutes at 1
// percent give 150 / 100 = 1.50, rounded to 2, and 249 aerobatic minutes give 2.50, also rounded
// to 2.
TEST(AerobaticIncrease, BothMethodsWithTiesToEven)
{
    struct TCase { int M, A, C, Method, Expected; };
    const TCase cases[] = {
        {57, 12, 10, 0, 63},   // 57 + R(5.71)
        {57, 12, 10, 1, 58},   // 57 + R(1.21)
        {49, 0, 1, 0, 49},     // R(0.50) -> 0
        {149, 0, 1, 0, 151},   // R(1.50) -> 2
        {100, 249, 1, 1, 102}, // R(2.50) -> 2
        {100, 349, 1, 1, 104}, // R(3.50) -> 4
        {60, 30, 0, 0, 60},    // coefficient 0: R(0.01) -> 0
        {0, 0, 50, 0, 0},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(AerobaticIncreasedMinutes(c.M, c.A, c.C, c.Method), c.Expected)
            << c.M << " " << c.A << " " << c.C << " " << c.Method;
    // Methods other than 0 and 1 are not treated as a default: 2 raises an exception.
    EXPECT_THROW(AerobaticIncreasedMinutes(10, 1, 10, 2), Exception);
}

// Each test stores counters, coefficients and flights, then compares all readings of the plane at
// once. The readings come in the order in which the tests number the counters.
class CounterTest : public TechRecFixture {
protected:
    const QDate D1{2004, 5, 1}, D2{2004, 5, 2}, D3{2004, 6, 10};

    // Every counter of the plane after its flights, as values (null shown as -1).
    QList<qint64> Readings(const QString& reg)
    {
        TLtdCounterList list(&Eng);
        ComputeAircraftCounters(&Eng, reg, list);
        QList<qint64> out;
        for (int i = 0; i < list.Count(); ++i) {
            // An empty QVariant would convert to 0 and look like a real reading, so null is tested
            // first and shown as -1. The tests therefore avoid counters that could really reach
            // -1.
            const QVariant v = list.GetValue(i);
            out << (v.isNull() ? -1 : v.toLongLong());
        }
        return out;
    }
};

// The counter dialog's previous year: none in the first period, else ROK.<nnn> of the period
// before, pointed again when the period changed since.
TEST(CounterJournal, ThePreviousYearIsTheYearBeforeTheCurrentPeriod)
{
    // Declared before the restore object at the end of the setup, so the directory is still there
    // when the OldYear database is removed.
    vltest::TempDir tmp;
    const QString club = tmp.File("Klub");
    const auto year = [&](int n) { return club + QStringLiteral("/data/ROK.00%1").arg(n); };
    engine::Engine& def = engine::Engine::Default();
    def.GetSession().SetNetDir(tmp.File("net"));
    for (int n : {1, 2, 3}) { // each year with its tables file, as a data set has it
        QDir().mkpath(year(n));
        // The alias serves just to open the directory once, and TableNames makes the engine touch
        // it. The alias is removed at once, so the years are not left registered in the default
        // engine.
        const QString alias = QStringLiteral("CjYear%1").arg(n);
        def.AddDatabase(alias, {"PATH=" + year(n)}).TableNames();
        def.RemoveDatabase(alias);
    }
    int period = 1;
    const QString savedDir = GetCurrentDataDir();
    SetCurrentDataDir(club);
    // The hook reads period by reference, so a later assignment to the variable changes the
    // current period without setting the hook again.
    SetCurrentPeriodNumberHook([&] { return period; });
    // The data directory, the hook and the default engine are shared by the whole process and must
    // be put back even when an ASSERT leaves the test early. Being declared after period, this
    // object is destroyed first, so the hook cannot outlive the variable it reads. A destructor
    // must not throw, and OldYear may not have been opened yet, hence the catch.
    struct Restore {
        QString Dir;
        ~Restore()
        {
            SetCurrentPeriodNumberHook({});
            SetCurrentDataDir(Dir);
            try { engine::Engine::Default().RemoveDatabase("OldYear"); } catch (...) {}
        }
    } restore{savedDir};
    // Period 1 has no year before it, so the answer is a null pointer and not an error.
    EXPECT_EQ(PreviousYearDatabase(&def), nullptr);
    // Going from 3 to 2 asks again while OldYear already points at ROK.002. The second call must
    // move it to ROK.001 instead of returning the database opened before.
    for (int p : {3, 2}) {
        period = p;
        engine::Database* old = PreviousYearDatabase(&def);
        ASSERT_NE(old, nullptr) << p;
        // The expected path is made canonical because the temporary directory may lie behind a
        // symbolic link, which would make equal directories compare as different.
        EXPECT_EQ(old->Path(), QFileInfo(year(p - 1)).canonicalFilePath()) << p;
    }
}

// The plane has four own-documentation flights on three days, of 30, 20, 45 and 15 minutes. Each
// counter sees another part of them, by its kind and start date.
TEST_P(CounterTest, StartsHoursDaysFromTheirStartDateWithCorrections)
{
    Counter(Plane, 1, "Drak st", 0, true, 100, 2);
    Counter(Plane, 2, "Drak hod", 0, false, 6000, -30);
    Counter(Plane, 3, "Motor hod", 2, false, 600, QVariant(), D2); // empty correction = 0; from D2
    Counter(Plane, 4, "Dny", 15, true, 10);
    Counter(Plane, 5, "Od D3", 1, true, 7, 2, D3.addDays(1)); // later than every flight
    Counter(Plane, 6, "Bez hodnoty", 3, false, QVariant());  // no initial value
    Fly(Plane, {D1, 30});
    Fly(Plane, {D1, 20});
    Fly(Plane, {D2, 45});
    Fly(Plane, {D3, 15});
    TFlight other{D3, 500};
    other.Relation = 1; // sublessee, not own documentation
    other.OwnDoc = "F";
    // With 500 minutes, this flight would show clearly in the hour counters if it were counted by
    // mistake.
    Fly(Plane, other);
    const QList<qint64> r = Readings(Plane);
    ASSERT_EQ(r.size(), 6);
    EXPECT_EQ(r[0], 102 + 4);
    // 30 + 20 + 45 + 15 = 110 minutes. The negative correction lowers the initial value, so the
    // reading is 6080.
    EXPECT_EQ(r[1], 6000 - 30 + 110);
    EXPECT_EQ(r[2], 600 + 45 + 15); // the day on the start date counts, the one before not
    EXPECT_EQ(r[3], 10 + 3);        // two flights on D1 are one day
    EXPECT_EQ(r[4], 7 + 2);         // its start date after every day fed: the initial value
    EXPECT_EQ(r[5], -1);
}

// Asking for a kind the aircraft does not have still returns a counter. It is inactive, has no
// value and no text, and takes the name of the kind, so a caller can show an empty column without
// a null check.
TEST_P(CounterTest, MissingCounterOfAKindIsInactiveAndNamedByTheKind)
{
    TLtdCounterList list(&Eng);
    list.SetAircraft(Plane);
    TLtdCounter* c = list.AddByKind(true, 1);
    EXPECT_FALSE(c->Active);
    EXPECT_TRUE(c->GetValue().isNull());
    EXPECT_TRUE(c->GetDisplayText().isEmpty());
    EXPECT_EQ(c->Nazev, "Drak od GO");
    // Kinds count from 0 and the rows of DenZaraz from 1, so row 3 belongs to kind 2. Without its
    // row the kind is unknown, and adding it raises an error instead of giving a nameless counter.
    Db().Exec("DELETE FROM DenZaraz WHERE \"Index\" = 3");
    EXPECT_EQ(Error([&] { list.AddByKind(false, 2); }), "Neznámý druh náletu");
}

// Motor uses the coefficients stored under 2 and Vrtule the one stored under 3. For Motor the
// dates choose between 10 percent by method 0 in May and 20 percent by method 1 from June.
TEST_P(CounterTest, AerobaticIncreaseByDatedCoefficientsPerDayAndFlag)
{
    Counter(Plane, 1, "Motor", 2, false, 0, 0, {}, true);
    Counter(Plane, 2, "Vrtule", 4, false, 0, 0, {}, true);
    Counter(Plane, 3, "Drak", 0, false, 0, 0, {}, true); // the airframe takes no increase
    Counter(Plane, 4, "Akro", 14, false, 0);
    // This range ends on 12 May and the next starts on 10 June. No flight falls into the gap,
    // which would otherwise stop the computation.
    Coefficient(Plane, 2, D1, D2.addDays(10), 10, 0);
    Coefficient(Plane, 2, D3, QVariant(), 20, 1);
    Coefficient(Plane, 3, D1, QVariant(), 50, 1);
    Fly(Plane, {D1, 57, 12});
    // The day is summed separately for aerobatic and plain flights. Taken together, 97 minutes at
    // 10 percent would give 9.71, so 107 in place of 63 + 40 = 103.
    Fly(Plane, {D1, 40}); // a plain flight of the same day is not increased
    Fly(Plane, {D3, 30, 10});
    const QList<qint64> r = Readings(Plane);
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0], 63 + 40 + 32);       // 57 + R(5.71); 30 + R((10 x 20 + 1) / 100)
    EXPECT_EQ(r[1], 57 + 6 + 40 + 30 + 5); // 57 + R(6.01); 30 + R(5.01)
    // The airframe counter has the increase switched on like the first two, yet it adds up the
    // real minutes: 127.
    EXPECT_EQ(r[2], 57 + 40 + 30);
    EXPECT_EQ(r[3], 57 + 30);             // whole minutes of the aerobatic flights
}

TEST_P(CounterTest, MissingCoefficientStopsTheComputation)
{
    Counter(Plane, 1, "Motor", 2, false, 0, 0, {}, true);
    // The coefficient is valid for one day. Its end date is included, since the error names 2 May
    // and not the flight of 1 May.
    Coefficient(Plane, 2, D1, D1, 10, 0);
    Fly(Plane, {D1, 20, 5});
    Fly(Plane, {D2, 20, 5});
    EXPECT_EQ(Error([&] { Readings(Plane); }),
              QStringLiteral("Není nastaven koeficient akrobacie pro letadlo %1 k datu 2.5.2004").arg(Plane));
}

// The lists on one engine share one TDM_LtdCounter. It must live as long as any list does and go
// away with the last one, whatever the order in which the lists end.
TEST_P(CounterTest, SharedModuleOutlivesEveryList)
{
    {
        auto first = std::make_unique<TLtdCounterList>(&Eng);
        TLtdCounterList second(&Eng);
        // The list that was created first ends first, while the second still needs the module.
        first.reset();
        EXPECT_TRUE(TDM_LtdCounter::Exists(&Eng));
        Counter(Plane, 1, "Drak st", 0, true, 5);
        second.SetAircraft(Plane);
        // The remaining list still reads through the shared module. The aircraft has no flights,
        // so the reading is the initial 5.
        EXPECT_EQ(second.AddByIndex(true, 1, "x")->GetValue().toInt(), 5);
    }
    // The block has ended and with it the second list, so nothing holds the module any more.
    EXPECT_FALSE(TDM_LtdCounter::Exists(&Eng));
}

// Index and order each get one more than the highest in use and are worked out apart: 7 and 3 give
// 8 and 4. The free indexes below 7 are not filled. An aircraft with no counter starts at 1 and 1.
TEST_P(CounterTest, NextIndexAndOrder)
{
    int index = 0, order = 0;
    NextCounterIndexAndOrder(Db(), Plane, index, order);
    EXPECT_EQ(std::pair(index, order), std::pair(1, 1));
    Counter(Plane, 7, "a", 0, true, 1);
    Db().Exec("UPDATE DenikPoc SET Poradi = 3");
    NextCounterIndexAndOrder(Db(), Plane, index, order);
    EXPECT_EQ(std::pair(index, order), std::pair(8, 4));
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Storages, CounterTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });

namespace {
// Old plays the closed year and Db() the new one. A transfer reads counters, flights and
// coefficients from Old and writes the final readings as initial values into Db().
class CounterYearTransferTest : public TechRecFixture {
protected:
    engine::Database* Old = nullptr;
    void SetUp() override
    {
        TechRecFixture::SetUp();
        // A fatal failure in the base SetUp ends just that function, not this one. Without this
        // test the code would go on with a fixture that is not ready.
        if (HasFatalFailure()) return;
        // TransferCounterStates finds the old year by this alias, so the name here and in the
        // calls below must agree.
        Old = &Eng.OpenDatabase("OldYear", Storage.Dir("old"));
        TClubSize size;
        size.Persons = 6;
        size.Organisations = size.Others = size.Gliders = size.TowPlanes = 1;
        size.Ultralights = 0;
        FillClub(*Old, size);
        CreateFlightBookTables(*Old);
        // Empties the old year's counters, so each test has just those it inserts itself.
        Old->Exec("DELETE FROM DenikPoc");
    }
};

TEST_P(CounterYearTransferTest, FinalReadingsStartTheLinkedCounters)
{
    const QDate from(2004, 3, 1);
    // Writes a counter into the old year. The starts flag chooses whether the value and correction
    // go to the starts or the hours columns, and the other pair stays null. Zarazeni is stored as
    // kind + 1.
    const auto oldCounter = [&](int index, const char* name, int kind, bool starts, const QVariant& value,
                                const QVariant& correction) {
        Old->InsertRow("DenikPoc", {"Imatrikulace", "Index", "Poradi", "Nazev", "PStartu", "PStartuKor", "PHodin", "PHodinKor",
                                    "Zarazeni", "VDeniku", "ProPStartu", "StartDat", "PocitatAkrob"},
                       {Plane, index, index, name, starts ? value : QVariant(), starts ? correction : QVariant(),
                        starts ? QVariant() : value, starts ? QVariant() : correction, kind + 1, true, starts, from, false});
    };
    oldCounter(1, "Drak st", 0, true, 100, 2);
    oldCounter(2, "Drak hod", 0, false, 600, QVariant()); // no correction
    oldCounter(3, "Motor hod", 2, false, QVariant(), QVariant()); // no initial value
    // The flights run from 28 February to 29 March 2004, a leap year, one a day. The first two lie
    // before the start date of 1 March, so 30 of the 32 count.
    for (int i = 0; i < 32; ++i)
        Old->InsertRow("MoKn", {"CisDokl", "Datum", "Imatrikulace", "Clen1Ozn", "PilotMod", "CasLetu", "PocStartu",
                                "VztahKLetadlu", "AktVlastniDokument", "AkrobLet"},
                       {QStringLiteral("MO-04%1").arg(i, 4, 10, QLatin1Char('0')), from.addDays(i - 2), Plane, "Pilot", 0, 10, 1,
                        2, "T", false});
    // the new year's rows as the year transfer made them, each linked to the old Index
    for (int i : {1, 2, 3}) {
        // The initial value 7 is there to be overwritten. The third counter starts as null, so a
        // value wrongly written for it would show.
        Counter(Plane, i, i == 1 ? "Drak st" : i == 2 ? "Drak hod" : "Motor hod", i == 3 ? 2 : 0, i == 1,
                i == 3 ? QVariant() : QVariant(7));
        // Links each new counter to the old one with the same index. The statement covers the
        // whole table, so running it again on each pass changes nothing for the earlier rows.
        Db().Exec("UPDATE DenikPoc SET ProvazatNa = \"Index\"");
    }
    const QStringList unread = TransferCounterStates(&Eng, "OldYear", "2004");
    EXPECT_EQ(Count("SELECT PStartu FROM DenikPoc WHERE \"Index\" = 1"), 132); // 100 + 2 + 30 flown from the start date
    // 600 + 30 flights of 10 minutes. The missing correction counts as 0.
    EXPECT_EQ(Count("SELECT PHodin FROM DenikPoc WHERE \"Index\" = 2"), 900);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM DenikPoc WHERE \"Index\" = 3 AND PHodin IS NULL"), 1); // nothing written
    // A counter without a reading does not stop the transfer. It is returned as registration and
    // name so that the user can be told.
    EXPECT_EQ(unread, QStringList({Plane + " Motor hod"}));
    // The old year has no counter 9. A broken link stops the transfer with a message that names
    // the new year's counter, unlike a linked counter that merely has no value.
    Db().Exec("UPDATE DenikPoc SET ProvazatNa = 9 WHERE \"Index\" = 2");
    EXPECT_EQ(Error([&] { TransferCounterStates(&Eng, "OldYear", "2004"); }),
              QStringLiteral("Nepodařilo se nalézt nálet letadla %1 v roce 2004, na který se odkazuje nálet s názvem Drak hod v roce "
                             "následujícím po roce 2004. Je potřeba tento nálet znovu vytvořit nebo smazat nálet Drak hod v roce "
                             "následujícím.").arg(Plane));
}

// The readings are written together once every counter is read: a coefficient missing on a
// later aircraft's flight stops the transfer before an earlier aircraft's counter is written.
TEST_P(CounterYearTransferTest, AStoppedTransferWritesNoCounter)
{
    const QDate from(2004, 3, 1);
    // A condition of the test: if the plane came first, the failure would happen before any other
    // counter was read, and the check for unwritten values would prove nothing.
    ASSERT_LT(Glider, Plane); // the glider's counter is read first
    const QStringList fields = {"Imatrikulace", "Index", "Poradi", "Nazev", "PStartu", "PHodin", "Zarazeni", "VDeniku",
                                "ProPStartu", "StartDat", "PocitatAkrob"};
    Old->InsertRow("DenikPoc", fields, {Glider, 1, 1, "Drak st", 50, QVariant(), 1, true, true, from, false});
    // The counter asks for the increase and the flight below has aerobatic minutes, but the old
    // year has no coefficient for it yet.
    Old->InsertRow("DenikPoc", fields, {Plane, 1, 1, "Motor", QVariant(), 100, 3, true, false, from, true});
    Old->InsertRow("MoKn", {"CisDokl", "Datum", "Imatrikulace", "Clen1Ozn", "PilotMod", "CasLetu", "PocStartu", "VztahKLetadlu",
                            "AktVlastniDokument", "AkrobLet", "AkrobDoba"},
                   {"MO-040001", from, Plane, "Pilot", 0, 20, 1, 2, "T", true, 5});
    Counter(Glider, 1, "Drak st", 0, true, 7);
    Counter(Plane, 1, "Motor", 2, false, 7);
    Db().Exec("UPDATE DenikPoc SET ProvazatNa = \"Index\"");
    EXPECT_EQ(Error([&] { TransferCounterStates(&Eng, "OldYear", "2004"); }),
              QStringLiteral("Není nastaven koeficient akrobacie pro letadlo %1 k datu 1.3.2004").arg(Plane));
    // The glider's reading of 50 was already known when the plane failed, yet the new year must
    // still hold 7.
    EXPECT_EQ(Count("SELECT PStartu FROM DenikPoc WHERE Imatrikulace = :r", {{"r", Glider}}), 7);
    EXPECT_EQ(Count("SELECT PHodin FROM DenikPoc WHERE Imatrikulace = :r", {{"r", Plane}}), 7);
    // The coefficient goes into the old year, where the flight is, and not into the new one. The
    // same transfer then succeeds: 20 minutes at 20 percent give 401 / 100 = 4.01, rounded to 4,
    // so 100 + 20 + 4 = 124.
    Old->InsertRow("LtdAkrob", {"Imatrikulace", "Agregat", "StartDat", "EndDat", "Koef", "MetdNavys"}, {Plane, 2, from, QVariant(), 20, 0});
    EXPECT_EQ(TransferCounterStates(&Eng, "OldYear", "2004"), QStringList());
    EXPECT_EQ(Count("SELECT PStartu FROM DenikPoc WHERE Imatrikulace = :r", {{"r", Glider}}), 50);
    EXPECT_EQ(Count("SELECT PHodin FROM DenikPoc WHERE Imatrikulace = :r", {{"r", Plane}}), 100 + 20 + 4); // R(4.01)
}
} // namespace

// The year transfer is an instance of its own because its fixture differs. Both years are opened
// in the storage chosen by the parameter.
INSTANTIATE_TEST_SUITE_P(Storages, CounterYearTransferTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });

namespace {
class FlightStatsTest : public TechRecFixture {};

TEST_P(FlightStatsTest, YearFiguresOfOwnDocumentationFlightsInTheRange)
{
    const QDate d(2004, 5, 1);
    Fly(Plane, {d, 30, 10});
    Fly(Plane, {d.addDays(40), 45});
    TFlight other{d, 500};
    other.Relation = 1;
    other.OwnDoc = "F";
    Fly(Plane, other);
    Fly(Glider, {d, 20});
    // The mark of 99 tells an aircraft the update left alone from one it set to 0.
    Db().Exec("UPDATE Letadla SET LetosPStartu = 99");
    // A null start date leaves the range open at its beginning. The end, 11 May, cuts off the
    // flight 40 days later, so 30 minutes remain.
    UpdateFlightStats(&Eng, "data", Plane, QDate(), d.addDays(10));
    EXPECT_EQ(Count("SELECT LetosPHodin FROM Letadla WHERE Imatrikulace = :r", {{"r", Plane}}), 30);
    // These are the aerobatic minutes of the flight, 10, and not its whole 30 minutes as in the
    // counter of aerobatic flights.
    EXPECT_EQ(Count("SELECT LetosAkrobPHodin FROM Letadla WHERE Imatrikulace = :r", {{"r", Plane}}), 10);
    EXPECT_EQ(Count("SELECT LetosPStartu FROM Letadla WHERE Imatrikulace = :r", {{"r", Glider}}), 99); // not restricted to it
    Db().Exec("DELETE FROM PlKn");
    // With no registration and no dates the update covers every aircraft and all flights, so the
    // plane has 30 + 45 = 75. Both the 500 minutes of the other flight and the old mark of 99 must
    // be gone.
    UpdateFlightStats(&Eng, "data", QString());
    EXPECT_EQ(Count("SELECT LetosPHodin FROM Letadla WHERE Imatrikulace = :r", {{"r", Plane}}), 75);
    EXPECT_EQ(Count("SELECT LetosPStartu FROM Letadla WHERE Imatrikulace = :r", {{"r", Glider}}), 0); // no flights: 0
}

// Consumption is summed per aircraft and supply type from the issues in the range, then divided by
// the flown hours. The movements include a receipt, an issue outside the range and one on a
// person's account, and none of these may count.
TEST_P(FlightStatsTest, StockConsumedPerSupplyType)
{
    const QDate d(2004, 5, 1);
    Fly(Plane, {d, 30});
    Fly(Plane, {d.addDays(40), 45});
    int n = 0;
    // The counter n is raised before use, so each movement gets a document number of its own. The
    // account is the registration for an aircraft.
    const auto move = [&](const char* kind, const QDate& day, int supply, const QString& account, double quantity) {
        Db().InsertRow("SKPohyb", {"CisDokl", "Typ", "Datum", "ZasID", "ZasVytvoreno", "ZasSPD", "KontoSpotr", "Mnozstvi",
                                   "ProdejSPD", "Evidencni"},
                       {QStringLiteral("SV-04%1").arg(++n, 4, 10, QLatin1Char('0')), kind, day, supply, 1, false, account,
                        quantity, false, "F"});
    };
    move("SV", d, 1, Plane, 10.004);           // fuel
    move("SV", d.addDays(3), 2, Plane, 5);     // fuel too: one row per supply type
    move("SV", d, 4, Plane, 2.5);              // oil
    move("SP", d, 1, Plane, 100);              // a receipt is no consumption
    move("SV", d.addYears(1), 1, Plane, 100);  // outside the range
    move("SV", d, 1, "001", 7);                // a person's account
    move("SV", d, 1, Glider, 3);               // a glider without flown time
    // The year figures are refreshed first, with the same range as the consumption, so quantity
    // and flown time cover the same period.
    UpdateFlightStats(&Eng, "data", QString(), QDate(2004, 1, 1), QDate(2004, 12, 31));
    UpdateStockConsumption(&Eng, "data", QString(), QDate(2004, 1, 1), QDate(2004, 12, 31));
    // A missing row comes back as a pair of -1, so it cannot be taken for a row whose average is
    // null.
    const auto row = [&](const QString& reg, int type) {
        engine::Cursor c = Db().Query("SELECT Mnozstvi, PrumSpotreba FROM KNSKTypSpotr WHERE Indx = :r AND TypZasID = :t",
                                      {{"r", reg}, {"t", type}});
        return c.Next() ? std::pair{c.Value(0), c.Value(1)} : std::pair{QVariant(-1), QVariant(-1)};
    };
    // Two rows for the plane, one per supply type, and one for the glider. Supplies 1 and 2 fall
    // together into type 1.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KNSKTypSpotr"), 3);
    // The stored sum is rounded: 10.004 + 5 = 15.004 becomes 15.0.
    EXPECT_DOUBLE_EQ(row(Plane, 1).first.toDouble(), 15.0);
    // 15 units in 75 minutes make 12 per hour, which is why the quotient is multiplied by 60.
    EXPECT_DOUBLE_EQ(row(Plane, 1).second.toDouble(), 15.0 / 75 * 60);
    EXPECT_DOUBLE_EQ(row(Plane, 2).first.toDouble(), 2.5);
    EXPECT_DOUBLE_EQ(row(Glider, 1).first.toDouble(), 3.0);
    EXPECT_TRUE(row(Glider, 1).second.isNull()); // per hour: nothing to divide by
    // restricted to one aircraft: the others' rows stay
    Db().Exec("DELETE FROM SKPohyb WHERE KontoSpotr = :r", {{"r", Plane}});
    // The plane has no movements left, so its old rows must disappear and not stay with outdated
    // sums. The glider's row is outside the restriction and remains.
    UpdateStockConsumption(&Eng, "data", Plane, QDate(2004, 1, 1), QDate(2004, 12, 31));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KNSKTypSpotr WHERE Indx = :r", {{"r", Plane}}), 0);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM KNSKTypSpotr WHERE Indx = :r", {{"r", Glider}}), 1);
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Storages, FlightStatsTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
