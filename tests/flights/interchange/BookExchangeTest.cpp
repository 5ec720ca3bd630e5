// The XML interchange of the flight books: the text forms, the exact elements of a motor
// flight, the row rule of the two export modes, and the import into another data directory
// with its inserts, updates, change refusals and rejection log, run twice.
#include "core/Konstanty.h"
#include "core/Settings.h"
#include "flights/aircraft/LtdView_f.h"
#include "flights/aircraft/Ltd_DM.h"
#include "flights/interchange/ExportBookXML_f.h"
#include "flights/interchange/InterchangeTexts.h"
#include "flights/books/MoKn_DM.h"
#include "flights/interchange/u_ExportBookXML.h"
#include "flights/interchange/u_ImportBookXML.h"
#include "maintenance/ImportBookXML_f.h"
#include "maintenance/logger_u.h"
#include "tests/flights/books/BookFixture.h"
#include "tests/support/TaskManagerScope.h"
#include <QAction>
#include <QFile>
#include <QXmlStreamReader>
#include "platform/Clock.h"


namespace {
// Joined into one string, so a failed comparison prints the whole list in readable form.
std::string ExchangeJoined(const QStringList& l) { return l.join(QStringLiteral(" | ")).toStdString(); }

// Takes the decimal point, unlike the XML forms, which take a comma.
Currency ExchangeAmount(const char* text)
{
    Currency c;
    EXPECT_TRUE(Currency::TryParse(QString::fromLatin1(text), c));
    return c;
}

// "Flight" elements of a file as "name=text" lists.
QList<QStringList> ExchangeFlightsOf(const QString& path, QString* organization = nullptr)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QXmlStreamReader xml(&f);
    QList<QStringList> out;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"Flight_Interchange" && organization) *organization = xml.attributes().value("OrganizationID").toString();
        if (xml.name() == u"Flight") {
            // readElementText consumes a child up to its end tag, so the loop stops at the end of
            // this flight. Elements outside a flight are passed over by the outer loop.
            out << QStringList();
            while (xml.readNextStartElement()) out.last() << xml.name().toString() + u'=' + xml.readElementText();
        }
    }
    // Also catches a file that breaks off in the middle.
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return out;
}

// AddFlight writes rows straight to a book's table, past the data module, so the export tests
// start from exactly known values.
class BookExchangeTest : public BookFixture {
protected:
    void SetUp() override
    {
        BookFixture::SetUp();
        TMainSettings settings;
        settings.Init();
        // The own company number goes out as the performing organisation of home flights, and
        // flights coming in under it are stored with the internal number 013.
        settings.SetCompRegisterID(QStringLiteral("25000000")); // organisation 013 of the club
    }
    // extra and extraFields run in parallel and are appended to the common columns, for those that
    // just one of the two books has.
    void AddFlight(const QString& table, const QString& number, const QString& registration, const QVariantList& extra = {},
                   const QStringList& extraFields = {})
    {
        QStringList fields{"CisDokl", "Datum", "Imatrikulace", "Clen1", "Clen1Ozn", "Clen2Ozn", "PilotMod", "Ukol",
                           "CasStartu", "CasPrist", "CasLetu", "PocStartu", "MistVzletu", "MistPrist", "AkrobLet",
                           "NocniLet", "Pristroje", "VztahKLetadlu", "AktVlastniDokument", "Pronajem", "PronHod",
                           "PronStart", "PronCena", "PronDPHSport", "Trat", "ExtCisDokl", "Souhrn", "AkrobDoba"};
        // One value for each field above, in the same order. From 485 to 530 are the 45 minutes of
        // CasLetu.
        QVariantList values{number, QDate(2004, 5, 1), registration, "001", "Novák Jan", "Dvořák Petr", 1, "Vlek",
                            485, 530, 45, 1, "LKHO", "LKMB", false, false, true, 0, "T", true,
                            qlonglong(ExchangeAmount("1500").ToRaw()), qlonglong(ExchangeAmount("0.5").ToRaw()),
                            qlonglong(ExchangeAmount("1250").ToRaw()), "F", "LKHO - LKMB", number, "F", QVariant()};
        Db().InsertRow(table, fields + extraFields, values + extra);
    }
};

// Runs the same fixture for each storage kind; its tests are written with TEST_P.
class BookExchangeStorageTest : public OnBothStorages<BookExchangeTest> {};
} // namespace

TEST(BookInterchangeForms, TextFormsAreFixedWhateverTheLocale)
{
    struct TAmount { const char* Value; const char* Text; };
    // -3.0625 uses all four decimals of Currency. Each text is also read back to the same amount.
    for (const TAmount& a : {TAmount{"1250", "1250"}, TAmount{"12.5", "12,5"}, TAmount{"0.5", "0,5"},
                             TAmount{"-3.0625", "-3,0625"}, TAmount{"0", "0"}}) {
        EXPECT_EQ(XmlAmountText(ExchangeAmount(a.Value)), a.Text);
        Currency back;
        ASSERT_TRUE(XmlAmountFromText(QString::fromLatin1(a.Text), back));
        EXPECT_EQ(back, ExchangeAmount(a.Value));
    }
    Currency c;
    EXPECT_FALSE(XmlAmountFromText("12.5", c)); // the decimal comma only
    EXPECT_EQ(XmlDateText(QDate(2004, 3, 5)), "05.03.2004");
    QDate d;
    EXPECT_TRUE(XmlDateFromText("05.03.2004", d));
    EXPECT_EQ(d, QDate(2004, 3, 5));
    // Another order of parts, missing zeros with a short year, a day that does not exist, and no
    // text at all.
    for (const char* bad : {"2004-03-05", "5.3.04", "31.02.2004", ""}) EXPECT_FALSE(XmlDateFromText(bad, d)) << bad;
    struct TBool { const char* Text; bool Ok, Value; };
    // Letters count in either case and a number other than 0 is true. The word "Ano" of the
    // windows is not a form of the file.
    for (const TBool& b : {TBool{"T", true, true}, TBool{"f", true, false}, TBool{"0", true, false}, TBool{"2", true, true},
                           TBool{"Ano", false, false}}) {
        bool v = false;
        EXPECT_EQ(XmlBoolFromText(b.Text, v), b.Ok) << b.Text;
        if (b.Ok) {
            EXPECT_EQ(v, b.Value) << b.Text;
        }
    }
}

TEST(BookInterchangeForms, CharactersAnXmlFileCannotHoldAreFound)
{
    struct TCase { QString Text; int Found; };
    // Found is the code of the offending character, or -1 when there is none; 0 cannot mean "none"
    // because the null character is itself a finding. Tab, CR and LF are allowed, and so is a
    // complete surrogate pair such as the emoji, while half a pair is reported. U+FFFD is still
    // valid, U+FFFE and U+FFFF are not.
    const QList<TCase> cases = {
        {"tab\t, řádky\r\n, Žluťoučký", -1}, {QString::fromUtf8("smajlík 😀"), -1}, {QString(QChar(0xFFFD)), -1},
        {"a\vb", 0x0B}, {QString(QChar(0)), 0}, {"x\x1f", 0x1F}, {QString(QChar(0xFFFE)), 0xFFFE},
        {QString(QChar(0xFFFF)), 0xFFFF}, {QString(QChar(0xD83D)) + "a", 0xD83D}, {"a" + QString(QChar(0xDE00)), 0xDE00},
    };
    for (const TCase& c : cases) EXPECT_EQ(XmlUncarriedCharacter(c.Text), c.Found) << c.Text.toStdString();
}

TEST(BookInterchangeForms, RowRuleOfTheExportModes)
{
    struct TCase { int Mode; QVariant Relation; bool Rented; const char* Own; bool Written; const char* Closing; };
    // Mode 1 writes each of its rows here and closes with T, whatever Own says. In mode 0 a
    // missing relation counts like 0 and closes with T. Relation 1 is written only when rented,
    // then with F; relation 2 is left out even when rented; relation 3 is written with the
    // flight's own flag.
    const QList<TCase> cases = {
        {1, 2, false, "F", true, "T"},   {1, 1, false, "F", true, "T"}, {0, QVariant(), false, "F", true, "T"},
        {0, 0, false, "F", true, "T"},   {0, 1, true, "T", true, "F"},  {0, 1, false, "T", false, ""},
        {0, 2, true, "T", false, ""},    {0, 3, false, "T", true, "T"}, {0, 3, false, "F", true, "F"},
    };
    for (const TCase& c : cases) {
        QString closing;
        const bool written = ExportRowRule(c.Mode, c.Relation, c.Rented, QString::fromLatin1(c.Own), closing);
        EXPECT_EQ(written, c.Written) << c.Mode << " " << c.Relation.toString().toStdString() << " " << c.Rented;
        // A row that is not written has no closing value to compare.
        if (written) {
            EXPECT_EQ(closing, c.Closing) << c.Mode << " " << c.Relation.toString().toStdString();
        }
    }
}

// One motor flight: every element in table order, the closing AktVlastniDokument, the own
// number for a flight performed at home; glider flights after the motor flights.
TEST_F(BookExchangeTest, ExportWritesTheExactElementsOfAMotorFlight)
{
    // Added before MO-040001 but expected after it. The order follows the document number, neither
    // the order of insertion nor the registration, since OKMUA sorts before OKNOB.
    AddFlight("MoKn", "MO-040002", "OKMUA", {false, QVariant(), false}, {"IFR", "IFRDoba", "Vicepilotni"});
    AddFlight("MoKn", "MO-040001", "OKNOB", {true, 30, true}, {"IFR", "IFRDoba", "Vicepilotni"});
    AddFlight("PlKn", "PO-040001", "OK801", {"N"}, {"ZpusVzlet"});
    AddFlight("MoKn", "MO-040003", "OKEKA"); // not selected
    const QString file = Tmp.File("out.xml");
    // The glider OK801 is named first, yet its flight has to come last.
    ExportBooks(&Eng, 1, {"OK801", "OKMUA", "OKNOB"}, file, "25000000");
    QString org;
    const QList<QStringList> flights = ExchangeFlightsOf(file, &org);
    EXPECT_EQ(org, "25000000");
    ASSERT_EQ(flights.size(), 3);
    // AktVlastniDokument stands twice, once in its table position and once as the closing element.
    // Null durations give empty elements, 0.5 is written as "0,5", and ProvedenoVOrg carries the
    // own number although the row stores none.
    EXPECT_EQ(ExchangeJoined(flights[1]), ExchangeJoined({"Cislo_dokladu=MO-040002", "Datum=01.05.2004", "Imatrikulace=OKMUA",
                                       "Oznaceni_1=Novák Jan", "Oznaceni_2=Dvořák Petr", "Pilotni_funkce=1", "Ukol=Vlek",
                                       "Cas_startu=485", "Cas_pristani=530", "Cas_letu=45", "Pocet_startu=1",
                                       "Misto_vzletu=LKHO", "Misto_pristani=LKMB", "Akrobat_let=F", "Doba_akrobacie=",
                                       "Nocni_let=F", "Doba_noc_letu=", "Podle_pristroju=T", "Podle_prist_doba=",
                                       "VztahKLetadlu=0", "AktVlastniDokument=T", "Pronajem=T", "Pronajem_hod=1500",
                                       "Pronajem_start=0,5", "Cena_pronajmu=1250", "DPH_za_sport_cin=F",
                                       "Trat=LKHO - LKMB", "ProvedenoVOrg=25000000", "IFR=F", "IFR_Doba=",
                                       "Vicepilotni=F", "AktVlastniDokument=T"}));
    EXPECT_EQ(flights[0][0], "Cislo_dokladu=MO-040001");
    EXPECT_TRUE(flights[0].contains("IFR_Doba=30"));
    // The 28 elements common to both books, then Zpusob_vzletu at index 28 and the closing
    // element.
    EXPECT_EQ(flights[2].size(), 30);
    EXPECT_EQ(flights[2][0], "Cislo_dokladu=PO-040001");
    EXPECT_EQ(flights[2][28], "Zpusob_vzletu=N");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Read as raw bytes, because an XML reader would hide the declaration and the CDATA wrapping.
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    EXPECT_TRUE(bytes.contains("<Trat><![CDATA[LKHO - LKMB]]></Trat>"));

    // without the own company number nothing is asked and nothing written
    TMainSettings().SetCompRegisterID(QString());
    const QString none = Tmp.File("none.xml");
    EXPECT_EQ(Error([&] { RunBookExportTo(none, 1, {"OKNOB"}); }).toStdString(),
              "Není nastaveno IČO organizace. Zadejte ho prosím v nabídce Volby.");
    // The refusal has to come before the file is created.
    EXPECT_FALSE(QFile::exists(none));
}

// Eight flights: inserted, rejected one by one with their reasons, and a second run that
// changes nothing; then a file whose checked field differs refuses that flight only.
TEST_F(BookExchangeTest, ImportInsertsUpdatesAndRejectsFlightByFlight)
{
    // a flight of the sender already in the glider book, though its aircraft is a motor one
    AddFlight("PlKn", "PO-040009", "OK801", {"013"}, {"VytvorenoVOrg"});
    // Gives the glider flight the sender's number S-8. The flight S-8 in the file names a motor
    // aircraft, so the book where it is found and the book of its aircraft disagree.
    Db().Exec("UPDATE PlKn SET ExtCisDokl = 'S-8' WHERE CisDokl = 'PO-040009'");
    auto flight = [](const QString& body) { return QStringLiteral("<Flight>%1</Flight>\n").arg(body); };
    // Builds the body of a flight that is complete for the import. The landing time is derived
    // from the duration, 600 + 60 = 660, so changing the minutes keeps the times consistent.
    auto motor = [](const char* number, const char* registration, const char* minutes, const char* task) {
        return QStringLiteral("<Cislo_dokladu>%1</Cislo_dokladu><Datum>02.05.2004</Datum><Imatrikulace>%2</Imatrikulace>"
                              "<Oznaceni_1>Cizí Pilot</Oznaceni_1><Oznaceni_2/><Ukol>%4</Ukol><Cas_startu>600</Cas_startu>"
                              "<Cas_pristani>%5</Cas_pristani><Cas_letu>%3</Cas_letu><Pocet_startu>1</Pocet_startu>"
                              "<VztahKLetadlu>0</VztahKLetadlu><AktVlastniDokument>T</AktVlastniDokument>"
                              "<Pronajem>F</Pronajem><ProvedenoVOrg>25000000</ProvedenoVOrg>")
            .arg(QString::fromLatin1(number), QString::fromLatin1(registration), QString::fromLatin1(minutes),
                 QString::fromUtf8(task), QString::number(600 + QByteArray(minutes).toInt()));
    };
    // Two values vary between the files: the duration of S-1, which the import checks, and the
    // task of S-2, which it overwrites.
    auto write = [&](const QString& name, const char* minutes1, const char* task2) {
        QString xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Flight_Interchange OrganizationID=\"25000000\">\n");
        // The unknown element stands beside the flight, and the import has to pass over it.
        xml += flight(motor("S-1", "OKMUA", minutes1, "Přelet") + "<Poznamka>neznámý element</Poznamka>");
        xml += flight(motor("S-2", "OK802", "60", task2));
        xml += flight("<Datum>02.05.2004</Datum>");
        xml += flight("<Cislo_dokladu>S-4</Cislo_dokladu><Datum>02.05.2004</Datum>");
        xml += flight(motor("S-5", "OKXXX", "60", "x"));
        // An organisation that is not in the code list.
        xml += flight(motor("S-6", "OKNOB", "60", "Vlek").replace("<ProvedenoVOrg>25000000", "<ProvedenoVOrg>99999999"));
        xml += flight(motor("S-7", "OKEKA", "60", "")); // an empty element leaves the field
        xml += flight(motor("S-8", "OKMUA", "60", "Vlek"));
        xml += QStringLiteral("</Flight_Interchange>\n");
        QFile f(Tmp.File(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(xml.toUtf8());
    };
    write("in.xml", "60", "Termika");
    QStringList rejected;
    // Each run uses a fresh dispatcher, as separate imports would, with the reject handler set
    // before Prepare.
    auto run = [&](const char* name) {
        rejected.clear();
        TDM_ImportBookDispatchXML dispatch(&Eng);
        dispatch.OnReject = [&](const QString& key, const QString& reason) { rejected << key + ": " + reason; };
        dispatch.Prepare();
        int flights = 0, refused = 0;
        dispatch.ImportFile(Tmp.File(name), flights, refused);
        // Refused flights are counted among the flights too.
        EXPECT_EQ(flights, 8);
        EXPECT_EQ(refused, rejected.size());
    };
    const QStringList expected = {
        "Řádek č.5: Ve vstupním XML nebyl nalezen element s číslem dokladu",
        "S-4: Ve vstupním XML nebyl nalezen element s imatrikulací",
        "S-5: Nebyla zjištěna kniha pro imatrikulaci OKXXX",
        "S-6: IČO organizace 99999999 nebylo nalezeno v číselníku",
        "S-8: Let byl dohledán v knize \"Plachtařská\", ale dle nastavení se imatrikulace OKMUA zapisuje do knihy \"Motorová\"",
    };
    // Motor flights, glider flights, and the minutes of S-1. The motor book holds S-1 and S-7, the
    // glider book the row added above and S-2.
    auto stored = [&] {
        return QStringList{} << QString::number(Count("SELECT COUNT(*) FROM MoKn")) << QString::number(Count("SELECT COUNT(*) FROM PlKn"))
                             << QString::number(Count("SELECT CasLetu FROM MoKn WHERE ExtCisDokl = 'S-1'"));
    };
    run("in.xml");
    EXPECT_EQ(ExchangeJoined(rejected), ExchangeJoined(expected));
    EXPECT_EQ(ExchangeJoined(stored()), "2 | 2 | 60");
    engine::Cursor c = Db().Query("SELECT CisDokl, VytvorenoVOrg, ProvedenoVOrg, Clen1Ozn, Clen1, PilotMod, Vicepilotni, Ukol "
                                  "FROM MoKn WHERE ExtCisDokl = 'S-1'");
    ASSERT_TRUE(c.Next());
    EXPECT_TRUE(c.Text(0).startsWith("MO-")); // a number of the receiving series
    // The sender's company number is translated to 013. The pilot's name is kept as text without a
    // member number, and the function and the multi-pilot flag, absent from the file, become 0 and
    // F.
    EXPECT_EQ(ExchangeJoined({c.Text(1), c.Text(2), c.Text(3), c.IsNull(4) ? "-" : c.Text(4), c.Text(5), c.Text(6), c.Text(7)}),
              "013 | 013 | Cizí Pilot | - | 0 | F | Přelet");
    c = Db().Query("SELECT ZpusVzlet, Ukol FROM PlKn WHERE ExtCisDokl = 'S-2'");
    ASSERT_TRUE(c.Next());
    EXPECT_EQ((c.Text(0) + " " + c.Text(1)).toStdString(), "M Termika"); // the default launch

    run("in.xml"); // the same file again changes nothing
    // S-1, S-2 and S-7 are recognised as already stored and not inserted again, and the refusals
    // repeat in the same order.
    EXPECT_EQ(ExchangeJoined(rejected), ExchangeJoined(expected));
    EXPECT_EQ(ExchangeJoined(stored()), "2 | 2 | 60");

    write("changed.xml", "75", "Přelet");
    run("changed.xml");
    // Has to stop the test on a mismatch, since the next check reads the first entry.
    ASSERT_EQ(rejected.size(), expected.size() + 1);
    // 60 and 75 minutes, shown as h:mm.
    EXPECT_EQ(rejected[0].toStdString(), "S-1: Došlo ke změně údajů v poli \"Čas letu\". Původní hodnota 1:00, nová hodnota 1:15");
    EXPECT_EQ(ExchangeJoined(stored()), "2 | 2 | 60"); // the stored flight kept
    EXPECT_EQ(Count("SELECT COUNT(*) FROM PlKn WHERE ExtCisDokl = 'S-2' AND Ukol = 'Přelet'"), 1); // unchecked: updated
}

// The round trip between two data directories, and the log of the refusals in "Importy".
TEST_F(BookExchangeTest, ExportedFileImportsIntoAnotherDirectoryWithItsLog)
{
    // The two motor flights differ in their aircraft: the receiving club knows OKMUA but not
    // OKNOB, so one is imported and one refused.
    AddFlight("MoKn", "MO-040001", "OKMUA", {false, QVariant(), false}, {"IFR", "IFRDoba", "Vicepilotni"});
    AddFlight("MoKn", "MO-040002", "OKNOB", {false, QVariant(), false}, {"IFR", "IFRDoba", "Vicepilotni"});
    AddFlight("PlKn", "PO-040001", "OK801", {"N"}, {"ZpusVzlet"});
    const QString file = Tmp.File("out.xml");
    ExportBooks(&Eng, 1, {"OKMUA", "OKNOB", "OK801"}, file, "25000000");

    // the receiving club: the same organisations, of the tow planes only OKMUA
    engine::Engine other;
    // The directories are made before the session and the database use them.
    for (const char* d : {"priv2", "net2", "data2"}) QDir().mkpath(Tmp.File(d));
    other.GetSession().SetPrivateDir(Tmp.File("priv2"));
    other.GetSession().SetNetDir(Tmp.File("net2"));
    other.GetSession().Open();
    other.OpenDatabase("data", Storage.Dir("data2"));
    TClubSize size;
    size.Persons = ClubPersons;
    size.Organisations = 1;
    size.Others = 1;
    size.Period = 2;
    size.TowPlanes = 1;
    FillClub(other.GetDatabase("data"), size);
    CreateFlightBookTables(other.GetDatabase("data"));
    // Counts in the receiving database, where Count would ask the sender's; -1 means the query
    // gave no row.
    auto count = [&](const char* sql) {
        engine::Cursor c = other.GetDatabase("data").Query(QString::fromLatin1(sql));
        return c.Next() ? c.Int(0) : -1;
    };
    // Sends the log below the test's temporary directory for as long as this object lives.
    const vltest::ScopedEnv ws("VOLARION_WORKSTATION_DIR", Tmp.File("ws"));
    QDir().mkpath(Tmp.File("ws"));
    // The second run must leave the books unchanged while the log still grows.
    for (int run = 0; run < 2; ++run) {
        const TBookImportResult r = ImportBooksFrom(file, &other);
        EXPECT_EQ(r.Flights, 3);
        EXPECT_EQ(r.Rejected, 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM MoKn"), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM PlKn"), 1);
        // The day of the import and the sender's internal organisation number.
        EXPECT_EQ(QFileInfo(r.LogFile).fileName(), Today().toString("yyMMdd") + "_013.txt");
        EXPECT_EQ(QFileInfo(r.LogFile).absolutePath(), QFileInfo(Tmp.File("ws/Importy")).absoluteFilePath());
        const QList<TLogEntry> log = ReadLogFile(r.LogFile);
        // The same log file is appended to, so it holds one entry after the first run and two
        // after the second.
        ASSERT_EQ(log.size(), run + 1);
        EXPECT_EQ(log.last().Text.toStdString(), "MO-040002: Nebyla zjištěna kniha pro imatrikulaci OKNOB");
        EXPECT_EQ(log.last().Type, int(ltError));
        EXPECT_EQ(log.last().SubSystemId, 10);
    }
    engine::Cursor c = other.GetDatabase("data").Query("SELECT ExtCisDokl, Datum, CasStartu, CasLetu, PronHod, PronStart, Trat FROM MoKn");
    ASSERT_TRUE(c.Next());
    // The sender's number becomes ExtCisDokl. The amounts are back in their raw form, 1500 as
    // 15000000 and 0.5 as 5000, after passing through the file as "1500" and "0,5".
    EXPECT_EQ(ExchangeJoined({c.Text(0), c.Text(1), c.Text(2), c.Text(3), c.Text(4), c.Text(5), c.Text(6)}),
              "MO-040001 | 2004-05-01 | 485 | 45 | 15000000 | 5000 | LKHO - LKMB");
}

// The export of the aircraft window's menu and the import run as tasks of their agenda: the
// file chooser is offered the last file on the next run, per task.
TEST_F(BookExchangeTest, ExportAndImportOfferTheirLastFile)
{
    AddFlight("MoKn", "MO-040001", "OKMUA");
    vltest::TTaskManagerScope tasks(Tmp.File("Nastaveni"), "1");
    QStringList offered;
    QString answer;
    // The chooser is a static shared by the whole program, so the original is kept and put back by
    // reset.
    const TBookFileTask::TFileChooser dialog = TBookFileTask::ChooseFile;
    // Stands in for the file dialog: it notes the mode and the offered file, with 1 for saving and
    // 0 for opening, and returns answer. An empty answer means cancelled.
    TBookFileTask::ChooseFile = [&](QWidget*, bool save, const QString&, const QString& last) {
        offered << QString::number(save) + u':' + last;
        return answer;
    };
    struct TReset {
        TBookFileTask::TFileChooser Dialog;
        // A destructor, so the chooser is restored even when an ASSERT leaves the test early.
        ~TReset() { TBookFileTask::ChooseFile = Dialog; }
    } reset{dialog};

    std::unique_ptr<TDM_Ltd> m(new TDM_Ltd);
    m->Engine = &Eng;
    m->DM_FinEvCreate();
    m->OpenDatasets(true);
    m->Q_Read->ReopenWithSQL(true);
    TLtdView v;
    v.SetDataModule(m.get());
    // The menu exports the aircraft the list stands on.
    ASSERT_TRUE(m->Q_Read->Locate("Indx", "OKMUA"));
    const QString file = Tmp.File("servis.xml");
    answer = file;
    v.mnuExportService->trigger();
    EXPECT_EQ(ExchangeFlightsOf(file).size(), 1);
    EXPECT_EQ(Prompts.Messages.last().toStdString(), "Byly vyexportovány imatrikulace:\nOKMUA.");
    answer.clear(); // cancelled: nothing written, the last file kept
    // Removed, so that a file found after the cancelled runs would have to be newly written.
    QFile::remove(file);
    // The other export entry is offered the file of the first, so the two share one stored state.
    v.mnuExportLessor->trigger();
    EXPECT_FALSE(QFile::exists(file));
    v.mnuExportService->trigger();
    // Nothing on the first run, then the chosen file twice: a cancelled run does not clear it.
    EXPECT_EQ(offered, QStringList({"1:", "1:" + file, "1:" + file}));

    // the import keeps its own file, also when the file cannot be read
    offered.clear();
    const QString missing = Tmp.File("chybi.xml");
    answer = missing;
    // The file does not exist, so the import fails, but the choice has already been remembered.
    EXPECT_FALSE(Error([&] { RunBookImport(nullptr, &Eng); }).isEmpty());
    answer.clear();
    RunBookImport(nullptr, &Eng);
    // The first import is offered nothing although the export has a file by then.
    EXPECT_EQ(offered, QStringList({"0:", "0:" + missing}));
    EXPECT_EQ(tasks.Tm.GetAgenda(), 0); // the agenda shown during the task is given back
    // The task states live in the default engine's settings database, not in the club's data.
    engine::Cursor c = engine::Engine::Default().GetDatabase("ClientSettings").Query(
        "SELECT S.RES_TYPE FROM TTASKSTATES S JOIN TTASKS T ON T.ID = S.TASK_ID WHERE T.AGENDA_ID = 21 ORDER BY 1");
    QStringList states;
    while (c.Next()) states << c.Text(0);
    EXPECT_EQ(states, QStringList({"TExportBookXML", "TImportBookXML"}));
}

// Texts that XML escapes, splits or normalises come back from the file as they were stored:
// the flights are exported, removed and imported again.
TEST_P(BookExchangeStorageTest, HostileTextsComeBackAsTheyWereWritten)
{
    // Covers the CDATA end mark inside and alone, markup and entities as plain text, outer spaces,
    // and bare CRs, which an XML parser turns into LF unless they are escaped. The last ones add
    // characters outside ASCII and a whole CDATA section as text.
    const QStringList texts = {
        "a]]>b]]>c", "]]>", "<a href=\"x\">&amp;'", "  mezery okolo  ", "1\r\n2\r3\n4\r", "\r", "tab\tzde",
        QString::fromUtf8("Žluťoučký kůň 😀"), "&#13;&lt;]]&gt;", QString::fromUtf8("\u0085 \u2028 \u00a0"), "<![CDATA[x]]>",
    };
    for (int i = 0; i < texts.size(); ++i) {
        // Padded to four digits, from MO-040001 on, so sorting by number keeps the order of texts.
        const QString number = QStringLiteral("MO-04%1").arg(i + 1, 4, 10, QLatin1Char('0'));
        AddFlight("MoKn", number, "OKMUA");
        // The place gets at most four characters, the route all texts in one long value, and the
        // other columns the text itself.
        Db().Exec("UPDATE MoKn SET Ukol = :T, Clen1Ozn = :T, Clen2Ozn = :T, MistVzletu = :P, Trat = :R WHERE CisDokl = :N",
                  {{"T", texts[i]}, {"P", texts[i].left(4)}, {"R", texts.join(u'|') + texts[i]}, {"N", number}});
    }
    const QString columns = QStringLiteral("Ukol, Clen1Ozn, Clen2Ozn, MistVzletu, Trat");
    // Gives six values per flight, the key and five texts, sorted by the key. Before the export
    // the key is CisDokl. After the import the old number is in ExtCisDokl, because the flight
    // gets a new one of its own, so the two lists still match position by position.
    const auto stored = [&](const QString& key) {
        QStringList out;
        engine::Cursor c = Db().Query(QStringLiteral("SELECT %1, %2 FROM MoKn ORDER BY %1").arg(key, columns));
        while (c.Next())
            for (int i = 0; i < 6; ++i) out << c.Text(i);
        return out;
    };
    const QStringList written = stored("CisDokl");
    ASSERT_EQ(written.size(), 6 * texts.size());
    // Checks the storage by itself first, so that a later difference can be blamed on the file.
    EXPECT_EQ(written[1], texts[0]); // stored as typed, spaces and line ends included
    EXPECT_EQ(written[6 * 3 + 1], texts[3]);

    const QString file = Tmp.File("out.xml");
    ExportBooks(&Eng, 1, {"OKMUA"}, file, "25000000");
    // With the rows gone the import has to insert them anew; otherwise it would meet the flights
    // it is to restore.
    Db().Exec("DELETE FROM MoKn");
    TDM_ImportBookDispatchXML dispatch(&Eng);
    QStringList rejected;
    dispatch.OnReject = [&](const QString& key, const QString& reason) { rejected << key + ": " + reason; };
    dispatch.Prepare();
    int flights = 0, refused = 0;
    dispatch.ImportFile(file, flights, refused);
    EXPECT_EQ(flights, texts.size());
    EXPECT_EQ(rejected, QStringList());
    const QStringList read = stored("ExtCisDokl");
    ASSERT_EQ(read.size(), written.size());
    // The index gives back the flight and the column: 19 is column 1 of flight 3.
    for (int i = 0; i < read.size(); ++i) EXPECT_EQ(read[i], written[i]) << "flight " << i / 6 << ", column " << i % 6;
}

// A text with a character that XML cannot hold, in a text or a memo field, is refused before
// the file is written: the message names the flight and the field, the file there is kept
// and no success is reported.
TEST_P(BookExchangeStorageTest, ATextXmlCannotCarryIsRefusedBeforeAnythingIsWritten)
{
    AddFlight("MoKn", "MO-040001", "OKMUA");
    const QString file = Tmp.File("out.xml");
    {
        // The block closes the file, so its content is on disk before the export runs.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("stary soubor");
    }
    struct TCase { const char* Field; const char* Label; QString Text; const char* Code; };
    // Field to spoil, the label the user knows it by, the text, and the code expected in the
    // message.
    const QList<TCase> cases = {
        {"Ukol", "Úkol", "a\vb", "U+000B"},
        {"Trat", "Trať", "LKHO\x01LKMB", "U+0001"},
        {"Clen2Ozn", "Jméno 2. člena", "x\x1f", "U+001F"},
        {"Trat", "Trať", QStringLiteral("LKHO") + QChar(0xFFFE), "U+FFFE"},
        {"Clen1Ozn", "Jméno 1. člena", QString(QChar(0xFFFF)), "U+FFFF"},
    };
    for (const TCase& c : cases) {
        Db().Exec(QStringLiteral("UPDATE MoKn SET %1 = :T").arg(c.Field), {{"T", c.Text}});
        Prompts.Messages.clear();
        // The expected text is built from the same message constant, with the flight's number, the
        // field's label and the character's code.
        EXPECT_EQ(Error([&] { RunBookExportTo(file, 1, {"OKMUA"}, &Eng); }).toStdString(),
                  Format(QString::fromUtf8(SXmlUncarriedCharacter), QStringLiteral("MO-040001"), QString::fromUtf8(c.Label),
                         QString::fromLatin1(c.Code)).toStdString());
        EXPECT_EQ(Prompts.Messages, QStringList()) << c.Field;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // The old content proves that the texts are checked before the file is opened for writing.
        EXPECT_EQ(f.readAll(), "stary soubor") << c.Field;
        // Mends the field, so that the next case finds just its own bad character and the last
        // export none.
        Db().Exec(QStringLiteral("UPDATE MoKn SET %1 = 'x'").arg(c.Field));
    }
    RunBookExportTo(file, 1, {"OKMUA"}, &Eng); // with the texts mended it goes
    EXPECT_EQ(Prompts.Messages, QStringList{"Byly vyexportovány imatrikulace:\nOKMUA."});
    EXPECT_EQ(ExchangeFlightsOf(file).size(), 1);
}

// TEST_P tests run only once they are instantiated; this supplies the storages for both tests of
// the fixture.
INSTANTIATE_BOTH_STORAGES(BookExchangeStorageTest);
