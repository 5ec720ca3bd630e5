// The hand-over protocol: readings per counter group, what remains to the nearest limit,
// the dated limits, the checklist kept from protocol to protocol, and the printed form.
#include "flights/aircraft/AircraftReports.h"
#include "flights/records/LtdProt_DM.h"
#include "framework/print/DefaultTemplates.h"
#include "framework/print/Print_DM.h"
#include "framework/u_TFilterQuery.h"
#include "platform/data/DBTables.h"
#include "tests/fixtures/ReportCapture.h"
#include "tests/flights/records/TechRecFixture.h"
#include <QProcess>
#include <QPushButton>
#include "platform/Clock.h"

namespace {

// Builds hand-over protocols for a test aircraft and checks the tables that Build fills, once per
// storage of the base fixture. Aircraft writes the counters, two flights and two text values of
// the aircraft row, Component adds limits that point at those counters by index, and Built opens a
// TDM_LtdProt on Eng and runs Build. Test data has to be in the tables before Built is called,
// since the readings and remainders are worked out there. The last test also edits the tables,
// prints them and reads the text back from the PDF.
class HandOverProtocolTest : public TechRecFixture {
protected:
    const QDate D1{2004, 5, 1}, D2{2004, 6, 2};
    void SetUp() override
    {
        // The base SetUp opens the session of Eng, so it has to run before another database is
        // opened on that engine.
        TechRecFixture::SetUp();
        QDir().mkpath(Tmp.File("settings"));
        Eng.OpenDatabase("ClientSettings", Tmp.File("settings"));
    }
    // The counter arguments are the Index values given to Counter, and hours are in minutes like
    // the flights. Arguments left out go in as null, so one helper makes an hours limit, a starts
    // limit or a purely dated one. The three "Predem" columns are 0 and Prosly and Provedeno are
    // false in each row.
    void Component(const QString& name, const QVariant& hoursCounter, const QVariant& hours, const QVariant& startsCounter = {},
                   const QVariant& starts = {}, const QVariant& date = {})
    {
        Db().InsertRow("Agregaty", {"Imatrikulace", "Nazev", "DnuPredem", "PocHodin", "PHodin", "HodinPredem", "PocStartu",
                                    "PStartu", "StartuPredem", "Datum", "Prosly", "Zarazeni", "Tisknout", "Provedeno"},
                       {Plane, name, 0, hoursCounter, hours, 0, startsCounter, starts, 0, date, false, 0, true, false});
    }
    void Aircraft()
    {
        Counter(Plane, 1, "Drak", 0, false, 6000);
        Counter(Plane, 2, "Drak st", 0, true, 100);
        Counter(Plane, 3, "Motor GO", 3, false, 300);
        Counter(Plane, 4, "Vrtule", 4, false, 500);
        // The two flights add 90 minutes and 2 starts to the initial values: counter 1 goes from
        // 6000 to 6090, counter 2 from 100 to 102, counter 3 from 300 to 390 and counter 4 from
        // 500 to 590.
        Fly(Plane, {D1, 60});
        Fly(Plane, {D2, 30});
        Db().Exec("UPDATE Letadla SET VCDrak = 'D-123', VCMotor = 'M-9' WHERE Imatrikulace = :R", {{"R", Plane}});
    }
    std::unique_ptr<TDM_LtdProt> Built()
    {
        auto p = std::make_unique<TDM_LtdProt>();
        p->Engine = &Eng;
        p->DM_FinEvCreate();
        p->Build(Plane);
        return p;
    }
};

TEST_P(HandOverProtocolTest, ReadingsAndTheNearestLimitPerGroup)
{
    Aircraft();
    Component("Motor A", 3, 600);
    Component("Motor B", 3, 600); // the same margin: both named
    // Motor C leaves 900 - 390 = 510 minutes against 210 for A and B, so its name must not appear
    // in O2HN.
    Component("Motor C", 3, 900);
    Component("Vrtule GO", 4, 1000);
    Component("Drak starty", QVariant(), QVariant(), 2, 150);
    Component("Pojištění", QVariant(), QVariant(), QVariant(), QVariant(), QDate(2005, 1, 31));
    auto p = Built();
    TTable& h = *p->T_LtdProt;
    ASSERT_EQ(h.RecordCount(), 1);
    EXPECT_EQ(h.FieldByName("Imatrikulace").AsString(), Plane);
    EXPECT_FALSE(h.FieldByName("TypNazev").AsString().isEmpty());
    EXPECT_EQ(h.FieldByName("Datum").AsDateTime().date(), Today());
    EXPECT_EQ(p->GetDocumentReportName(), "LtdProt");
    TTable& n = *p->T_LtdProtNal;
    ASSERT_EQ(n.RecordCount(), 1);
    EXPECT_EQ(n.FieldByName("V1").AsString(), "D-123");
    EXPECT_EQ(n.FieldByName("V2").AsString(), "M-9");
    // An empty QVariant stands for a field that must be null. N2VH and N1GH have no counter here,
    // and O1H and O4H have no limit, while the other cells follow from the counters: O2H is 600 -
    // 390 = 210, O3H is 410 and O1S is 48.
    const struct { const char* Column; QVariant Value; } cells[] = {
        {"N1VH", 6090}, {"N1VS", 102}, {"N2GH", 390}, {"N3VH", 590}, {"N2VH", QVariant()}, {"N1GH", QVariant()},
        {"O2H", 600 - 390}, {"O3H", 1000 - 590}, {"O1S", 150 - 102}, {"O1H", QVariant()}, {"O4H", QVariant()}};
    for (const auto& c : cells) {
        const TField& f = n.FieldByName(c.Column);
        // Null is tested apart because toInt on an empty QVariant gives 0, which would turn "no
        // reading" into an expected zero.
        if (c.Value.isNull()) EXPECT_TRUE(f.IsNull()) << c.Column;
        else EXPECT_EQ(f.AsInteger(), c.Value.toInt()) << c.Column;
    }
    EXPECT_EQ(n.FieldByName("O2HN").AsString(), "Motor A, Motor B");
    EXPECT_EQ(n.FieldByName("O1SN").AsString(), "Drak starty");
    TTable& d = *p->T_LtdProtOmezDat;
    // Five of the six components are bound to counters, so the single dated one is the whole list.
    ASSERT_EQ(d.RecordCount(), 1);
    EXPECT_EQ(d.FieldByName("Nazev").AsString(), QString::fromUtf8("Pojištění"));
}

TEST_P(HandOverProtocolTest, ALimitOnACounterWithoutReadingStopsTheBuild)
{
    Aircraft();
    Counter(Plane, 5, "Drak GO", 1, false, QVariant()); // no initial value: no reading
    Component("Drak GO", 5, 100);
    // Set up by hand rather than with Built, so that Build alone runs inside Error and the message
    // can come from no earlier step.
    TDM_LtdProt p;
    p.Engine = &Eng;
    p.DM_FinEvCreate();
    EXPECT_EQ(Error([&] { p.Build(Plane); }),
              QString::fromUtf8("Nepodařilo se zjistit nálet při výpočtu omezení. Pole N1GH v tabulce LtdProtNal"));
}

TEST_P(HandOverProtocolTest, TheChecklistGoesWithTheNextProtocol)
{
    Aircraft();
    {
        auto p = Built();
        for (const char* item : {"Palubní deník", "Plachta"}) {
            p->InsertChecklistRow();
            p->T_LtdProtDod->FieldByName("Nazev").SetAsString(QString::fromUtf8(item));
            p->T_LtdProtDod->FieldByName("PocJedn").SetAsInteger(1);
            p->T_LtdProtDod->Post();
        }
        p->T_LtdProtDod->First();
        EXPECT_FALSE(p->T_LtdProtDod->FieldByName("Dodano").AsBoolean());
        p->ToggleDelivered();
        EXPECT_TRUE(p->T_LtdProtDod->FieldByName("Dodano").AsBoolean());
    }
    // The first module is gone by now, so the rows of the second one come from what the first left
    // in the tables. They must carry the new protocol's number and keep the one tick.
    auto next = Built();
    TTable& c = *next->T_LtdProtDod;
    ASSERT_EQ(c.RecordCount(), 2);
    int delivered = 0;
    for (c.First(); !c.Eof(); c.Next()) {
        EXPECT_EQ(c.FieldByName("ProtId").AsInteger(), next->ProtId());
        delivered += c.FieldByName("Dodano").AsBoolean() ? 1 : 0;
    }
    EXPECT_EQ(delivered, 1);
}

TEST_P(HandOverProtocolTest, PrintsTheEditedProtocol)
{
    Aircraft();
    Component("Motor A", 3, 600);
    Component("STK", QVariant(), QVariant(), QVariant(), QVariant(), QDate(2005, 3, 1));
    engine::Engine::Default().GetSession().SetNetDir(Tmp.File("net"));
    TReportCapture capture(Tmp.Path(), &RegisterAircraftTemplates);
    // References, not copies: they are bound before printing and read afterwards, when the capture
    // has been filled.
    const QString& pdf = capture.Pdf;
    const QString& printed = capture.ReportName;
    auto p = Built();
    p->InsertChecklistRow();
    p->T_LtdProtDod->FieldByName("Nazev").SetAsString(QString::fromUtf8("Palubní deník"));
    p->T_LtdProtDod->Post();
    // Neither edited table is posted by the test, yet both typed values are expected in the PDF,
    // so PrintProtocol has to take in pending edits.
    p->T_LtdProt->Edit();
    p->T_LtdProt->FieldByName("Prejimajici").SetAsString(QString::fromUtf8("Servis Kunovice"));
    p->T_LtdProtNal->Edit();
    p->T_LtdProtNal->FieldByName("V3").SetAsString("V-77");
    p->PrintProtocol();
    EXPECT_EQ(printed, "LtdProt");
    EXPECT_EQ(p->T_LtdProt->State(), dsEdit); // back in edit after printing
    QProcess tool;
    tool.start("pdftotext", {"-layout", pdf, "-"});
    // The wait is limited to 20 seconds and also fails when pdftotext cannot be started.
    ASSERT_TRUE(tool.waitForFinished(20000));
    const QString text = QString::fromUtf8(tool.readAllStandardOutput());
    // The 6090 minutes of counter 1 are printed as hours and minutes: 101 * 60 + 30 gives 101:30.
    for (const QString& s : {QString::fromUtf8("Předávací protokol letadla ") + Plane, QString::fromUtf8("Servis Kunovice"),
                             QStringLiteral("V-77"), QStringLiteral("D-123"), QStringLiteral("101:30"), QStringLiteral("Motor A"),
                             QStringLiteral("STK"), QString::fromUtf8("Palubní deník")})
        EXPECT_TRUE(text.contains(s)) << s.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QString::fromUtf8("Motor - pravý"))); // one engine: no right wing rows
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Storages, HandOverProtocolTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "PostgreSQL" : "SQLite"; });
