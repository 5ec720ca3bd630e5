// Aircraft books: the first row of initial values, rows per day and aerobatic flag, the
// running values with the aerobatic increase, equal to what the components check reads.
#include "flights/Agregaty_DM.h"
#include "flights/LtdBook_DM.h"
#include "flights/LtdCounter.h"
#include "framework/u_TFilterQuery.h"
#include "tests/flights/TechRecFixture.h"

namespace {

// Builds aircraft books from two plain flights and one aerobatic flight and compares their running
// values with sums worked out by hand. Flights() stores the counters, the coefficient and the
// flights, and Book() opens a module that reads them, so a test calls Flights() first. The rows
// run from the initial values through the days, with a day's plain flying ahead of its aerobatic
// flying.
class AircraftBookTest : public TechRecFixture {
protected:
    const QDate D1{2004, 5, 1}, D2{2004, 6, 2};
    void Flights()
    {
        Counter(Plane, 1, "Drak", 0, false, 6000, 0, {}, true);
        Counter(Plane, 2, "Drak", 0, true, 100);
        Counter(Plane, 3, "Motor", 2, false, 1200, 15, {}, true);
        Counter(Plane, 4, "Akro", 14, false, 0);
        Coefficient(Plane, 2, D1, QVariant(), 10, 0);
        Fly(Plane, {D1, 57, 12, 600});
        Fly(Plane, {D1, 40, 0, 500});
        Fly(Plane, {D2, 30, 0, 700});
    }
    std::unique_ptr<TDM_LtdCounterLog> Book(int kind)
    {
        auto b = NewAircraftBook(kind);
        b->Engine = &Eng;
        b->DM_FinEvCreate();
        b->SetAircraft(Plane, "M");
        b->OpenLog();
        return b;
    }
};

TEST_P(AircraftBookTest, EngineBookEqualsTheComponentsCheck)
{
    Flights();
    Db().InsertRow("Agregaty", {"Imatrikulace", "Nazev", "DnuPredem", "PocHodin", "PHodin", "HodinPredem", "StartuPredem",
                                "Prosly", "Zarazeni", "Tisknout", "Provedeno"},
                   {Plane, "Motor", 0, 3, 99999, 0, 0, false, 1, false, false});
    // The check has to run before the comparison below, because it fills PHodinNal, which the
    // inserted component row leaves out.
    CheckComponents(&Eng, "data", Plane);
    auto book = Book(1);
    TDataSet& q = *book->Q_Read;
    ASSERT_EQ(q.RecordCount(), 4); // the initial row, D1 plain, D1 aerobatic, D2
    EXPECT_EQ(book->CounterColumns, QStringList({"Motor hod", "Motor od GO hod"}));
    q.First();
    EXPECT_TRUE(q.FieldByName("Datum").IsNull());
    EXPECT_EQ(q.FieldByName("Motor hod").AsInteger(), 1215);
    EXPECT_TRUE(q.FieldByName("Motor od GO hod").IsNull()); // no such counter: the column stays empty
    q.Next();
    EXPECT_EQ(q.FieldByName("Motor hod").AsInteger(), 1255);
    q.Next();
    // 57 * 1.10 = 62.7, rounded to 63, so the engine column runs 1215, 1255, 1318 and ends at
    // 1348.
    EXPECT_EQ(q.FieldByName("PocHodin").AsInteger(), 63); // 57 increased by 10 %
    EXPECT_EQ(q.FieldByName("Poznamka").AsString(), "0:12 akrob.");
    q.Last();
    const int last = q.FieldByName("Motor hod").AsInteger();
    EXPECT_EQ(last, 1215 + 40 + 63 + 30);
    EXPECT_EQ(Count("SELECT PHodinNal FROM Agregaty"), last);
    EXPECT_EQ(book->GetCaption(), "Motorová kniha letadla OK - " + Plane);
}

TEST_P(AircraftBookTest, AerobaticRemarksOfTheAirframeBooks)
{
    Flights();
    auto drak = Book(0);
    TDataSet& q = *drak->Q_Read;
    q.First();
    q.Next();
    q.Next();
    EXPECT_EQ(q.FieldByName("Poznamka").AsString(), "Akro: 0:57, Suma akro: 0:57");
    // The coefficient was stored for part 2, the engine, so the airframe adds the flown 57 minutes
    // and stands at 6097.
    EXPECT_EQ(q.FieldByName("Drak hod").AsInteger(), 6000 + 40 + 57); // the airframe takes no increase
    auto all = Book(7);
    all->Q_Read->First();
    all->Q_Read->Next();
    all->Q_Read->Next();
    EXPECT_EQ(all->Q_Read->FieldByName("Poznamka").AsString(), "Akro: 0:57");
    EXPECT_EQ(all->CounterColumns.size(), 8);
    // Kind 7, the book of all counters, is accepted and the next number is refused with an
    // exception.
    EXPECT_THROW(NewAircraftBook(8), Exception);
}

} // namespace

// Bool() runs the suite's tests twice, and the name function turns false into "SQLite" and true
// into "PostgreSQL" in the test names.
INSTANTIATE_TEST_SUITE_P(Storages, AircraftBookTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
