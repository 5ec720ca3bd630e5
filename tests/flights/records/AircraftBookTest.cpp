// Aircraft books: the first row of initial values, rows per day and aerobatic flag, the
// running values with the aerobatic increase, equal to what the components check reads.
#include "flights/records/Agregaty_DM.h"
#include "flights/records/LtdBook_DM.h"
#include "flights/aircraft/AircraftReports.h"
#include "flights/common/LogDateFlt_f.h"
#include "flights/records/LtdCounter.h"
#include "flights/records/LtdLog_DM.h"
#include "framework/QueryPanels.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/Print_DM.h"
#include "framework/EditControls.h"
#include <QProcess>
#include <QPushButton>
#include "framework/u_TFilterQuery.h"
#include "tests/fixtures/ReportCapture.h"
#include "tests/flights/records/TechRecFixture.h"

namespace {

// Flights fills the tables with counters, one coefficient and three flights, and Book then builds
// an opened book over them, so a test stores its data before it calls Book.
class AircraftBookTest : public TechRecFixture {
protected:
    const QDate D1{2004, 5, 1}, D2{2004, 6, 2};
    // The fourth value of each flight is its start in minutes after midnight. The plain flight at
    // 500 (8:20) is stored after the aerobatic one at 600 (10:00), yet its row comes first in the
    // book.
    void Flights()
    {
        // The last argument asks for the aerobatic increase. The airframe counter has it set too,
        // and the airframe test below still expects 6000 + 40 + 57 without any increase.
        Counter(Plane, 1, "Drak", 0, false, 6000, 0, {}, true);
        Counter(Plane, 2, "Drak", 0, true, 100);
        Counter(Plane, 3, "Motor", 2, false, 1200, 15, {}, true);
        Counter(Plane, 4, "Akro", 14, false, 0);
        // Ten percent from the first day with no end date, by method 0: 57 minutes give (57 x 10 +
        // 1) / 100 = 5.71, rounded to 6, so the flight counts as 63.
        Coefficient(Plane, 2, D1, QVariant(), 10, 0);
        Fly(Plane, {D1, 57, 12, 600});
        Fly(Plane, {D1, 40, 0, 500});
        Fly(Plane, {D2, 30, 0, 700});
    }
    // The engine is set before DM_FinEvCreate and the aircraft before OpenLog. The caller owns the
    // book and reads its rows through Q_Read.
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
    // PocHodin 3 ties the component to the counter with index 3, Motor. The limit of 99999 minutes
    // is far above the readings, so expiry plays no part here.
    Db().InsertRow("Agregaty", {"Imatrikulace", "Nazev", "DnuPredem", "PocHodin", "PHodin", "HodinPredem", "StartuPredem",
                                "Prosly", "Zarazeni", "Tisknout", "Provedeno"},
                   {Plane, "Motor", 0, 3, 99999, 0, 0, false, 1, false, false});
    CheckComponents(&Eng, "data", Plane);
    auto book = Book(1);
    TDataSet& q = *book->Q_Read;
    ASSERT_EQ(q.RecordCount(), 4); // the initial row, D1 plain, D1 aerobatic, D2
    EXPECT_EQ(book->CounterColumns, QStringList({"Motor hod", "Motor od GO hod"}));
    q.First();
    EXPECT_TRUE(q.FieldByName("Datum").IsNull());
    // The initial row holds the initial value plus its correction, 1200 + 15, before any flight.
    EXPECT_EQ(q.FieldByName("Motor hod").AsInteger(), 1215);
    EXPECT_TRUE(q.FieldByName("Motor od GO hod").IsNull()); // no such counter: the column stays empty
    q.Next();
    EXPECT_EQ(q.FieldByName("Motor hod").AsInteger(), 1255);
    q.Next();
    EXPECT_EQ(q.FieldByName("PocHodin").AsInteger(), 63); // 57 increased by 10 %
    EXPECT_EQ(q.FieldByName("Poznamka").AsString(), "0:12 akrob.");
    q.Last();
    const int last = q.FieldByName("Motor hod").AsInteger();
    // The sum is 1348 minutes. The components check must have stored the same number in PHodinNal,
    // which ties the two computations together.
    EXPECT_EQ(last, 1215 + 40 + 63 + 30);
    EXPECT_EQ(Count("SELECT PHodinNal FROM Agregaty"), last);
    EXPECT_EQ(book->GetCaption(), "Motorová kniha letadla OK - " + Plane);
}

// Rows of one day follow their start times, whatever the aerobatic flag; a counter that
// starts after the last flight reads its initial value and correction.
TEST_P(AircraftBookTest, RowsOfADayByStartTimeAndALateCounterReadsItsInitialValue)
{
    Counter(Plane, 3, "Motor", 2, false, 1200, 15, {}, true);
    // The start date is one day after the last flight, so no flight can feed this counter and its
    // reading stays at 300 + 20.
    Counter(Plane, 5, "Nový motor", 2, false, 300, 20, D2.addDays(1));
    Coefficient(Plane, 2, D1, QVariant(), 10, 0);
    // The later flight is stored first on purpose: rows in order of insertion, or with plain
    // flights ahead of aerobatic ones, would fail the checks on CasStartu below.
    Fly(Plane, {D1, 40, 0, 665}); // plain at 11:05
    Fly(Plane, {D1, 57, 12, 600}); // aerobatic at 10:00
    Fly(Plane, {D2, 30, 0, 700});
    auto book = Book(1);
    TDataSet& q = *book->Q_Read;
    ASSERT_EQ(q.RecordCount(), 4);
    q.First();
    q.Next();
    EXPECT_EQ(q.FieldByName("CasStartu").AsInteger(), 600);
    EXPECT_EQ(q.FieldByName("AkrobHodin").AsInteger(), 12);
    EXPECT_EQ(q.FieldByName("Motor hod").AsInteger(), 1215 + 63);
    q.Next();
    EXPECT_EQ(q.FieldByName("CasStartu").AsInteger(), 665);
    EXPECT_EQ(q.FieldByName("Motor hod").AsInteger(), 1215 + 63 + 40);
    q.Last();
    EXPECT_EQ(q.FieldByName("Motor hod").AsInteger(), 1215 + 63 + 40 + 30);

    Db().InsertRow("Agregaty", {"Imatrikulace", "Nazev", "DnuPredem", "PocHodin", "PHodin", "HodinPredem", "StartuPredem",
                                "Prosly", "Zarazeni", "Tisknout", "Provedeno"},
                   {Plane, "Nový motor", 0, 5, 99999, 0, 0, false, 1, false, false});
    // An empty result means that no component was left without a reading, so a counter that has
    // not started yet still counts as readable.
    EXPECT_TRUE(CheckComponents(&Eng, "data", Plane).isEmpty());
    EXPECT_EQ(Count("SELECT PHodinNal FROM Agregaty"), 300 + 20);
}

TEST_P(AircraftBookTest, AerobaticRemarksOfTheAirframeBooks)
{
    Flights();
    auto drak = Book(0);
    TDataSet& q = *drak->Q_Read;
    q.First();
    // Two steps lead past the initial row and the plain flight of the first day to the aerobatic
    // row.
    q.Next();
    q.Next();
    // The remark shows the whole 57 minutes of the aerobatic flight, not its 12 aerobatic minutes.
    // Book kind 0 adds the running sum, while kind 7 below leaves it out.
    EXPECT_EQ(q.FieldByName("Poznamka").AsString(), "Akro: 0:57, Suma akro: 0:57");
    EXPECT_EQ(q.FieldByName("Drak hod").AsInteger(), 6000 + 40 + 57); // the airframe takes no increase
    auto all = Book(7);
    all->Q_Read->First();
    all->Q_Read->Next();
    all->Q_Read->Next();
    EXPECT_EQ(all->Q_Read->FieldByName("Poznamka").AsString(), "Akro: 0:57");
    EXPECT_EQ(all->CounterColumns.size(), 8);
    // Kind 7 above is accepted and 8 is refused with an exception, not answered with a null book.
    EXPECT_THROW(NewAircraftBook(8), Exception);
}

// The date filters of the books and the board logs keep the days of the range; the book's
// own report prints its counters under their names.
TEST_P(AircraftBookTest, DateFiltersAndTheBooksOwnReport)
{
    Flights();
    auto book = Book(1);
    TDM_LtdLog log(true);
    log.Engine = &Eng;
    log.DM_FinEvCreate();
    log.Prepare(Plane, Plane);
    log.OpenDatasets(true);
    log.OpenLog();
    // The book and the board log share the base TDM_Log, so one loop can drive both through the
    // same filter dialog and differ just in the expected title.
    const struct { TDM_Log* Log; const char* Title; } cases[] = {
        {book.get(), "Filtr knih letadla"}, {&log, "Filtr palubního deníku letounu"}};
    for (const auto& c : cases) {
        // GetFilterClass returns a factory, which is called with no parent widget. The unique_ptr
        // therefore has to delete the dialog at the end of each pass.
        std::unique_ptr<QDialog> dlg(c.Log->GetFilterClass()(nullptr, c.Log->Sc_Read));
        auto* f = dynamic_cast<TLogDateFlt*>(dlg.get());
        ASSERT_TRUE(f) << c.Title;
        EXPECT_EQ(f->windowTitle(), QString::fromUtf8(c.Title));
        f->show();
        // Just the lower bound is entered. It equals the day of the last flight, so that day must
        // be included while both flights of 1 May drop out.
        f->QueryPanel_Datum->EditFrom->setText("02.06.2004");
        f->Button1->click();
        // The dialog closes when it accepts the input. If it stays open, the collected prompts are
        // printed to show why.
        EXPECT_FALSE(f->isVisible()) << Prompts.Messages.join('|').toStdString();
        // The query has to run again before the new filter shows in Q_Read. The book then also
        // loses its initial row, whose date is null, and one record is left of four.
        c.Log->ScSQLA_Read->Execute();
        ASSERT_EQ(c.Log->Q_Read->RecordCount(), 1) << c.Title;
        c.Log->Q_Read->First();
        EXPECT_EQ(c.Log->Q_Read->FieldByName("Datum").AsDateTime().date(), D2) << c.Title;
    }
    EXPECT_EQ(NewAircraftBook(0)->FilterTitle(), "Filtr");

    engine::Engine::Default().GetSession().SetNetDir(Tmp.File("net"));
    // The capture is set up before PrintBook. Its members are bound by reference, so the report
    // name set during printing is visible afterwards.
    TReportCapture capture(Tmp.Path(), &RegisterAircraftTemplates);
    const QString& pdf = capture.Pdf;
    const QString& printed = capture.ReportName;
    book->PrintBook();
    EXPECT_EQ(printed, "MotorKn");
    QProcess tool;
    // pdftotext must be installed on the machine. The final dash sends the text to standard
    // output, and -layout keeps the columns of the page.
    tool.start("pdftotext", {"-layout", pdf, "-"});
    ASSERT_TRUE(tool.waitForFinished(20000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    // 22:28 is the last reading as hours and minutes: 1215 + 40 + 63 + 30 = 1348 minutes, and 22 x
    // 60 + 28 = 1348.
    for (const QString& s : {QString::fromUtf8("Motorová kniha letadla OK - ") + Plane, QStringLiteral("Motor hod"),
                             QStringLiteral("22:28")})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
}

} // namespace

// Each TEST_P runs twice, on SQLite for false and on PostgreSQL for true. The lambda puts the
// storage name into the test name.
INSTANTIATE_TEST_SUITE_P(Storages, AircraftBookTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
