// The year closing, the change of year and the rebuild of the year tables' rules on a data
// set with a small club of one year, its fleet, stock and flights.
#include "accounts/workhours/JobsClosing_DM.h"
#include "core/Term_DM.h"
#include "flights/records/TechRecTexts.h"
#include "core/u_InstanceParams.h"
#include "framework/YearTables.h"
#include "core/Dizizave_f.h"
#include "core/Konstanty.h"
#include "maintenance/AccountYear_f.h"
#include "maintenance/MaintenanceMenu.h"
#include "maintenance/YearCloseTexts.h"
#include "maintenance/NewYear_f.h"
#include "maintenance/TransferOptions_f.h"
#include "maintenance/dbFixer_u.h"
#include "maintenance/u_DBOperations.h"
#include "tests/maintenance/MaintenanceFixture.h"
#include "platform/data/DBTables.h"
#include "platform/engine/PgStore.h"
#include "tests/support/PgTest.h"
#include <QCheckBox>
#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <unistd.h>

namespace {

class YearClose : public MaintenanceTest {
protected:
    std::string FolderOnly() const override
    {
        const std::string test = TestName();
        if (test == "AnExistingYearDirectoryIsRefusedAndKeptWhileAKilledClosingsRemainsGo")
            return "a year folder on disk with a user's file in it: on the server a year is a schema";
        if (test == "AClosingKilledAtAnyPointReopensOnTheOldOrTheFinishedNewYear")
            return "the killed child closes the year of the parent's data folder";
        return {};
    }
    TClubSize Club() const override { return SmallYearClub(); }
    // What the closing must leave as it was when it fails.
    QStringList State()
    {
        QStringList s = Rows(Support(), "SELECT Obdobi, ObdNazev, Otevreno FROM Obdobi ORDER BY Obdobi");
        s << QDir(Data + "/data").entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        s << "current " + QString::number(DM_Term->GetCurrentTerm().GetNumber()) << "data " + Year().Path();
        s << "currency " + GetCurrencyString();
        s << "working " + StoredWorkingNumber();
        if (OnServer) // the years' schemas, each with its listing
            s << engine::ServerDirectories(engine::ServerNameOf(SupportDir()));
        return s;
    }
    static QString StoredWorkingNumber()
    {
        TRegistry reg(RegRootKey::CurrentUser);
        return reg.OpenKey(UserProductKey, false) ? reg.ReadString("Workingnumb") : QString();
    }
    static std::unique_ptr<TInstanceParams> DialogParams() { return NewYearDialogParams(); }
    void Close(const QString& name)
    {
        TDBOperations ops;
        ops.CloseYear(OpenYearData(), name, DialogParams().get());
    }
    static QString Fails(const std::function<void()>& f)
    {
        try {
            f();
        } catch (const std::exception& e) {
            return ErrorText(e);
        }
        return {};
    }
    // The engine code of the error a statement raises; 0 when it passes.
    static int Refusal(engine::Database& db, const QString& sql)
    {
        try {
            db.Exec(sql);
        } catch (const engine::EEngineError& e) {
            return e.ErrorCode();
        }
        return 0;
    }
};

} // namespace

TEST_F(YearClose, TheNewYearHasEveryTableWithTheCatalogueRulesAndTheCarriedData)
{
    const QString oldName = DM_Term->GetCurrentTerm().GetName();
    Close("2099");
    EXPECT_EQ(Rows(Support(), "SELECT Obdobi, ObdNazev, Otevreno FROM Obdobi ORDER BY Obdobi"),
              QStringList({"1|" + oldName + "|T", "2|2099|T"}));
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 2);
    EXPECT_FALSE(DM_Term->IsCreatingNewYear());
    EXPECT_EQ(QFileInfo(Year().Path()).fileName(), "ROK.002");
    EXPECT_EQ(GetCurrencyString(), "EUR"); // the dialog's settings are the new year's

    // every table of the catalogue, with exactly its key, indexes, links and checks
    const QList<engine::TableDef>& catalogue = YearTableCatalogue();
    QList<engine::TableDef> made;
    for (const engine::TableDef& rules : catalogue) {
        ASSERT_TRUE(Year().TableExists(rules.Name)) << rules.Name.toStdString();
        made << Year().GetTableDef(rules.Name);
        EXPECT_EQ(RuleDifferences(made.last(), rules), QStringList()) << rules.Name.toStdString();
    }
    EXPECT_EQ(Year().TableNames().size(), catalogue.size());
    const TRuleCounts n = CountRules(made);
    EXPECT_EQ(n, CountRules(catalogue));
    EXPECT_GT(n.Links, 50);
    std::printf("year tables %d, keys %d, indexes %d, links %d, checks %d\n", n.Tables, n.Keys, n.Indexes, n.Links, n.Checks);

    TDirectoryDatabase old(YearDir(1));
    // opening balances are the old current balances
    EXPECT_EQ(Rows(Year(), "SELECT Indx, Stav_Poc FROM KontaOzn ORDER BY Indx"),
              Rows(old.Db(), "SELECT Indx, Stav_Akt FROM KontaOzn ORDER BY Indx"));
    EXPECT_GT(Rows(old.Db(), "SELECT COUNT(*) FROM KontaOzn WHERE Stav_Akt <> 0").value(0).toInt(), 0);
    // code lists, kinds and types, the fleet with its counters, lessors, stock of all three levels
    for (const char* t : {"DruhyLtd", "TypyLtd", "Typysaz", "TypyClSz", "TypyClen", "Ukoly", "TypyLetu", "SkTypyCen", "SKTypyZas",
                          "Lide", "Organizace", "Letadla", "Sazby", "Agregaty", "Pronajim", "PronDruh", "SkZasoba", "SkZasCena",
                          "SkJedInfo", "BHParametry"})
        EXPECT_EQ(Count(Year(), t), Count(old.Db(), t)) << t;
    EXPECT_EQ(Rows(Year(), "SELECT Uroven, COUNT(*) FROM SkJednotka GROUP BY Uroven ORDER BY Uroven"),
              Rows(old.Db(), "SELECT Uroven, COUNT(*) FROM SkJednotka GROUP BY Uroven ORDER BY Uroven"));
    EXPECT_EQ(Rows(Year(), "SELECT Uroven FROM SkJednotka GROUP BY Uroven ORDER BY Uroven"), QStringList({"1", "2", "3"}));
    // the opening supplies of the register places are the old current supplies
    EXPECT_EQ(Rows(Year(), "SELECT JedID, ZasID, Evidencni, StavSeSPD FROM SkZasNaSk WHERE Obdobi = 'P' ORDER BY 1, 2, 3"),
              Rows(old.Db(), "SELECT JedID, ZasID, Evidencni, StavSeSPD FROM SkZasNaSk WHERE Obdobi = 'C' "
                             "AND (StavSeSPD <> 0 OR StavBezSPD <> 0) ORDER BY 1, 2, 3"));
    EXPECT_GT(Count(Year(), "SkZasNaSk"), 0);
    // counters continue, and the year's books are empty
    EXPECT_EQ(Count(Year(), "DenikPoc"), Count(old.Db(), "DenikPoc"));
    for (const char* t : {"MoKn", "PlKn", "Mouhr", "Pluhr", "FinEv", "VnejPohB", "SKPohyb"}) EXPECT_EQ(Count(Year(), t), 0) << t;
    EXPECT_EQ(Rows(Year(), "SELECT CisObdobi, Otevreno FROM BHObdobi"), QStringList({"1|T"}));
    EXPECT_EQ(Rows(Year(), "SELECT KodMeny, ModZaokrouhleni FROM DMParametry"), QStringList({"EUR|1"}));
    EXPECT_FALSE(Year().TableExists("VLUzaverka"));
}

namespace {

// A fleet of each kind (three gliders, four tow planes, one of them two-engined, two
// ultralights) without the generator's flights: each test flies what it counts.
class YearCloseFleet : public YearClose {
protected:
    TClubSize Club() const override
    {
        TClubSize s{12, 2, 3, 1};
        s.Gliders = 3;
        s.TowPlanes = 4;
        s.Ultralights = 2;
        return s;
    }
    int FlightNo = 0;
    // An own-documentation flight of a day (relation 1 and no own documentation: a sublessee's).
    void Fly(const QString& reg, const QDate& day, int minutes, int aerobatic = 0, int starts = 1, int relation = 2)
    {
        const bool glider = reg.startsWith("OK8");
        QStringList fields = {"CisDokl", "Datum", "Imatrikulace", "Clen1", "Clen1Ozn", "PilotMod", "Ukol", "CasStartu",
                              "CasPrist", "CasLetu", "PocStartu", "MistVzletu", "MistPrist", "AkrobLet", "AkrobDoba",
                              "VztahKLetadlu", "AktVlastniDokument"};
        QVariantList values = {QStringLiteral("%1-04%2").arg(glider ? "PO" : "MO").arg(++FlightNo, 4, 10, QLatin1Char('0')),
                               day, reg, "001", "Pilot 1", 0, QString::fromUtf8("Trénink"), 600, 600 + minutes, minutes,
                               starts, "LKHO", "LKHO", aerobatic > 0, aerobatic, relation, relation == 1 ? "F" : "T"};
        if (glider) {
            fields << "ZpusVzlet";
            values << "A";
        }
        Year().InsertRow(glider ? "PlKn" : "MoKn", fields, values);
    }
    void Counter(const QString& reg, int index, const char* name, int kind, bool starts, const QVariant& value,
                 const QVariant& correction = {}, const QDate& from = QDate(2004, 1, 1), bool aerobatic = false)
    {
        Year().InsertRow("DenikPoc", {"Imatrikulace", "Index", "Poradi", "Nazev", "PStartu", "PStartuKor", "PHodin", "PHodinKor",
                                      "Zarazeni", "VDeniku", "ProPStartu", "StartDat", "PocitatAkrob"},
                         {reg, index, index, QString::fromUtf8(name), starts ? value : QVariant(), starts ? correction : QVariant(),
                          starts ? QVariant() : value, starts ? QVariant() : correction, kind, index == 1, starts,
                          from.isValid() ? QVariant(from) : QVariant(), aerobatic});
    }
    // The rows of a table in the fields of its layout, in key order.
    static QStringList TableRows(engine::Database& db, const QString& table, const QString& order)
    {
        QStringList fields;
        for (const engine::FieldDef& f : db.GetTableDef(table).Fields) fields << '"' + f.Name + '"';
        return Rows(db, "SELECT " + fields.join(", ") + " FROM " + table + " ORDER BY " + order);
    }
};

} // namespace

// What the aircraft step gives the new year: the old year's counter kinds, every aircraft's
// rows, rates, components and coefficients, no consumption, and each counter continuing its
// old one (ProvazatNa) from its final reading, without correction or start date; a counter
// without a reading keeps its value and is named in the warning; an aircraft removed in the
// year leaves nothing, a sold one goes on.
TEST_F(YearCloseFleet, TheAircraftStepCarriesEveryAircraftAndContinuesTheCountersFromTheirFinalReadings)
{
    engine::Database& y = Year();
    ASSERT_EQ(ClubFleet(Club()), QStringList({"OK801", "OK802", "OK803", "OKMUA", "OKNOB", "OKEKA", "OKIRQ", "OKD21", "OKE32"}));
    const QDate may1(2004, 5, 1), may2(2004, 5, 2), jun10(2004, 6, 10);
    // a glider: correction and a later start date, flight days, aerobatic time, no initial value
    y.Exec("UPDATE DenikPoc SET PHodinKor = -30, StartDat = '2004-05-02' WHERE Imatrikulace = 'OK801' AND \"Index\" = 1");
    y.Exec("UPDATE DenikPoc SET PStartuKor = 5 WHERE Imatrikulace = 'OK801' AND \"Index\" = 2");
    Counter("OK801", 3, "Dny provozu", 16, true, 40);
    Counter("OK801", 4, "Akrobacie", 15, false, 120);
    Counter("OK801", 5, "Bez stavu", 1, false, QVariant());
    Fly("OK801", may1, 30);
    Fly("OK801", may1, 20);
    Fly("OK801", may2, 45, 10);
    Fly("OK801", jun10, 15, 0, 2);
    // a glider that did not fly, with a starts counter without a value
    Counter("OK802", 3, "Starty bez", 1, true, QVariant());
    // a glider removed in the year
    for (const char* t : {"DenikPoc", "Sazby", "Letadla"})
        y.Exec(QString("DELETE FROM %1 WHERE %2 = 'OK803'").arg(t, QString(t) == "Sazby" ? "Letadlo" : "Imatrikulace"));
    DeleteClubAccount(y, "OK803");
    // a tow plane whose engine and propeller counters take the dated aerobatic coefficients
    y.Exec("UPDATE DenikPoc SET PocitatAkrob = 'T' WHERE Imatrikulace = 'OKMUA' AND \"Index\" = 3");
    Counter("OKMUA", 4, "Vrtule", 5, false, 500, QVariant(), QDate(2004, 1, 1), true);
    y.InsertRow("LtdAkrob", {"Imatrikulace", "Agregat", "StartDat", "EndDat", "Koef", "MetdNavys"},
                {"OKMUA", 2, QDate(2004, 1, 1), QDate(2004, 5, 31), 10, 0});
    y.InsertRow("LtdAkrob", {"Imatrikulace", "Agregat", "StartDat", "EndDat", "Koef", "MetdNavys"},
                {"OKMUA", 2, QDate(2004, 6, 1), QVariant(), 20, 1});
    y.InsertRow("LtdAkrob", {"Imatrikulace", "Agregat", "StartDat", "EndDat", "Koef", "MetdNavys"},
                {"OKMUA", 3, QDate(2004, 1, 1), QVariant(), 50, 1});
    y.InsertRow("Agregaty", {"Imatrikulace", "Nazev", "PocHodin", "PHodin", "HodinPredem", "DnuPredem", "StartuPredem"},
                {"OKMUA", "Motor M337", 3, 120000, 600, 0, 0});
    Fly("OKMUA", may1, 57, 12);
    Fly("OKMUA", may1, 40);
    Fly("OKMUA", jun10, 30, 10);
    // a sublessee's flights do not count
    Fly("OKNOB", may1, 50);
    Fly("OKNOB", may2, 500, 0, 3, 1);
    Fly("OKEKA", jun10, 25, 0, 4);
    // the two-engined one: its right engine's counter
    Counter("OKIRQ", 4, "Pravý motor", 9, false, 300, 6);
    Fly("OKIRQ", may2, 70);
    // an ultralight whose counter starts after every flight
    y.Exec("UPDATE DenikPoc SET PHodinKor = 10, StartDat = '2004-12-31' WHERE Imatrikulace = 'OKD21' AND \"Index\" = 1");
    Fly("OKD21", may1, 35, 0, 3);
    // an ultralight sold in the year, flown before
    y.Exec("UPDATE KontaOzn SET Den_Uknc = '2004-06-30' WHERE Indx = 'OKE32'");
    Fly("OKE32", may2, 65, 0, 2);
    // the year's own counter kind and stock consumption
    y.InsertRow("DenZaraz", {"Index", "Nazev", "Druh", "OdGo"}, {17, QString::fromUtf8("Vlastní"), 1, false});
    y.InsertRow("KNSKTypSpotr", {"Indx", "TypZasID", "TypZasVytvoreno", "Mnozstvi"}, {"OKMUA", 1, 1, 42.5});

    Close("2099");
    TDirectoryDatabase old(YearDir(1));
    for (const auto& [table, order] : QList<std::pair<QString, QString>>{{"DenZaraz", "\"Index\""},
                                                                       {"Letadla", "Imatrikulace"},
                                                                       {"Sazby", "Letadlo, \"Typ sazby\""},
                                                                       {"Agregaty", "Imatrikulace, Nazev"},
                                                                       {"LtdAkrob", "Imatrikulace, Agregat, StartDat"}})
        EXPECT_EQ(TableRows(Year(), table, order), TableRows(old.Db(), table, order)) << table.toStdString();
    EXPECT_EQ(Count(Year(), "DenZaraz"), 17);
    EXPECT_EQ(Count(Year(), "LtdAkrob"), 3);
    EXPECT_EQ(Count(Year(), "KNSKTypSpotr"), 0);
    EXPECT_EQ(Rows(Year(), "SELECT Imatrikulace FROM Letadla ORDER BY Imatrikulace"),
              QStringList({"OK801", "OK802", "OKD21", "OKE32", "OKEKA", "OKIRQ", "OKMUA", "OKNOB"}));
    EXPECT_EQ(Rows(Year(), "SELECT Indx, Den_Uknc FROM KontaOzn WHERE Typ_Konta = 'A' AND Den_Uknc IS NOT NULL"),
              QStringList({"OKE32|2004-06-30"}));
    // Imatrikulace, Index, Poradi, name, starts, its correction, hours, its correction, the old
    // counter continued, aerobatic increase, kind, in the log, a starts counter, start date,
    // growing, end date; the generator's counters start with the year (n: the aircraft's place)
    const auto row = [](const char* reg, int index, const char* name, bool starts, const QVariant& value, bool aerobatic,
                        int kind, bool log) {
        const QString v = value.isNull() ? QString("<null>") : value.toString();
        return QString("%1|%2|%2|%3|%4|<null>|%5|<null>|%2|%6|%7|%8|%9|<null>|<null>|<null>")
            .arg(reg).arg(index).arg(QString::fromUtf8(name), starts ? v : "<null>", starts ? "<null>" : v,
                                     aerobatic ? "true" : "false")
            .arg(kind).arg(log ? "true" : "false", starts ? "true" : "false");
    };
    const QVariant none;
    const QStringList counters = {
        row("OK801", 1, "Drak - hodiny", false, 48000 - 30 + 45 + 15, false, 1, true), // from 2 May
        row("OK801", 2, "Drak - starty", true, 1500 + 5 + 5, false, 1, true),
        row("OK801", 3, "Dny provozu", true, 40 + 3, false, 16, false),             // two flights on 1 May, one day
        row("OK801", 4, "Akrobacie", false, 120 + 45, false, 15, false),              // the aerobatic flight's time
        row("OK801", 5, "Bez stavu", false, none, false, 1, false),                   // no reading: as it was
        row("OK802", 1, "Drak - hodiny", false, 60 * (800 + 97) + 1, false, 1, true), // n = 1, no flight
        row("OK802", 2, "Drak - starty", true, 1500 + 313, false, 1, true),
        row("OK802", 3, "Starty bez", true, none, false, 1, false),
        row("OKD21", 1, "Drak - hodiny", false, 60 * (800 + 679) + 7 + 10, false, 1, true), // its start after the flight
        row("OKD21", 2, "Drak - starty", true, 1500 + 2191 + 3, false, 1, true),
        row("OKD21", 3, "Motor - hodiny", false, 60 * (150 + 287) + 35, false, 3, true),
        row("OKE32", 1, "Drak - hodiny", false, 60 * (800 + 776) + 8 + 65, false, 1, true), // sold, flown before
        row("OKE32", 2, "Drak - starty", true, 1500 + 2504 + 2, false, 1, true),
        row("OKE32", 3, "Motor - hodiny", false, 60 * (150 + 328) + 65, false, 3, true),
        row("OKEKA", 1, "Drak - hodiny", false, 60 * (800 + 485) + 5 + 25, false, 1, true),
        row("OKEKA", 2, "Drak - starty", true, 1500 + 1565 + 4, false, 1, true),
        row("OKEKA", 3, "Motor - hodiny", false, 60 * (150 + 205) + 25, false, 3, true),
        row("OKIRQ", 1, "Drak - hodiny", false, 60 * (800 + 582) + 6 + 70, false, 1, true),
        row("OKIRQ", 2, "Drak - starty", true, 1500 + 1878 + 1, false, 1, true),
        row("OKIRQ", 3, "Motor - hodiny", false, 60 * (150 + 246) + 70, false, 3, true),
        row("OKIRQ", 4, "Pravý motor", false, 300 + 6 + 70, false, 9, false),
        row("OKMUA", 1, "Drak - hodiny", false, 60 * (800 + 291) + 3 + 57 + 40 + 30, false, 1, true),
        row("OKMUA", 2, "Drak - starty", true, 1500 + 939 + 3, false, 1, true),
        // 57 + R(5.71) by the coefficient to May, 40 plain, 30 + R(2.01) by the one from June
        row("OKMUA", 3, "Motor - hodiny", false, 60 * (150 + 123) + 63 + 40 + 32, true, 3, true),
        row("OKMUA", 4, "Vrtule", false, 500 + 63 + 40 + 35, true, 5, false), // 57 + R(6.01), 30 + R(5.01)
        row("OKNOB", 1, "Drak - hodiny", false, 60 * (800 + 388) + 4 + 50, false, 1, true), // not the sublessee's
        row("OKNOB", 2, "Drak - starty", true, 1500 + 1252 + 1, false, 1, true),
        row("OKNOB", 3, "Motor - hodiny", false, 60 * (150 + 164) + 50, false, 3, true),
    };
    EXPECT_EQ(TableRows(Year(), "DenikPoc", "Imatrikulace, \"Index\""), counters);
    EXPECT_EQ(Prompts.Texts, QStringList({QString::fromUtf8(SCounterStatesNotCarried) + "\nOK801 Bez stavu\nOK802 Starty bez"}));
}

TEST_F(YearClose, TheNewYearsRulesRefuseAndCascadeAsTheCatalogueSays)
{
    Close("2099");
    engine::Database& y = Year();
    const QString plane = Rows(y, "SELECT Imatrikulace FROM Letadla ORDER BY Imatrikulace").value(0);
    const QString pilot = Rows(y, "SELECT Indx FROM Lide ORDER BY Indx").value(0);
    const QStringList others = Rows(y, "SELECT Indx FROM KontaOzn WHERE Typ_Konta = 'O' ORDER BY Indx");
    ASSERT_FALSE(plane.isEmpty());
    ASSERT_GE(others.size(), 2);
    const QString other = others[0], crew = others[1];
    const QString flight = QString("INSERT INTO MoKn (CisDokl, Datum, Imatrikulace, Clen1, Clen1Ozn, PilotMod%1) "
                                   "VALUES ('%2', '2099-05-01', '%3', '%4', 'Pilot', 0%5)");
    ASSERT_EQ(Refusal(y, flight.arg("", "MO-9901", plane, crew, "")), 0);
    EXPECT_EQ(Rows(y, "SELECT PocStartu, Tisk, Evidencni FROM MoKn WHERE CisDokl = 'MO-9901'"), QStringList({"1|true|true"}));
    struct TCase { const char* Name; QString Sql; int Code; } cases[] = {
        {"no take-offs", flight.arg(", PocStartu", "MO-9902", plane, pilot, ", 0"), engine::Code::MinValue},
        {"coefficient over 100", "UPDATE Sazby SET Koef = 101", engine::Code::MaxValue},
        {"crew account renamed", "UPDATE KontaOzn SET Indx = 'Z1' WHERE Indx = '" + crew + "'", engine::Code::MasterHasDetails},
        {"referenced account deleted", "DELETE FROM KontaOzn WHERE Indx = '" + pilot + "'", engine::Code::MasterHasDetails},
        {"flight of an unknown aircraft", flight.arg("", "MO-9903", "XXXXX", pilot, ""), engine::Code::MasterMissing},
    };
    for (const TCase& c : cases) EXPECT_EQ(Refusal(y, c.Sql), c.Code) << c.Name;
    // the owner follows a renamed account
    y.Exec("UPDATE Letadla SET Majitel = '" + other + "' WHERE Imatrikulace = '" + plane + "'");
    ASSERT_EQ(Refusal(y, "UPDATE KontaOzn SET Indx = 'Z2' WHERE Indx = '" + other + "'"), 0);
    EXPECT_EQ(Rows(y, "SELECT Majitel FROM Letadla WHERE Imatrikulace = '" + plane + "'"), QStringList({"Z2"}));
}

TEST_F(YearClose, AFailureAtAnyStepLeavesThePeriodsDirectoriesAndCurrentYearAsTheyWere)
{
    DM_Term->StoreWorkingNumber(); // as any earlier end of the program left it
    const QStringList before = State();
    const QStringList steps = TDBOperations::CloseYearSteps();
    EXPECT_TRUE(steps.contains("TDM_NabKont"));
    EXPECT_TRUE(steps.contains("TDM_StockRegister"));
    // a new year's folder, its marker file and its empty file: steps of a folder alone
    const QStringList folderOnly{"DirectoryMade", "DirectoryMarked", "YearFilePlaced"};
    for (const QString& step : steps) {
        if (OnServer && folderOnly.contains(step)) continue;
        TDBOperations ops;
        ops.OnStep = [&](const QString& s) {
            if (s == step) throw Exception("selhání v kroku " + s);
        };
        EXPECT_EQ(Fails([&] { ops.CloseYear(OpenYearData(), "2099", DialogParams().get()); }), "selhání v kroku " + step);
        EXPECT_EQ(State(), before) << step.toStdString();
        EXPECT_FALSE(DM_Term->IsCreatingNewYear());
    }
    // nothing left behind stands in the way of the next closing
    Close("2099");
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 2);
}

TEST_F(YearClose, AnExistingYearDirectoryIsRefusedAndKeptWhileAKilledClosingsRemainsGo)
{
    QDir().mkpath(YearDir(2));
    {
        QFile f(YearDir(2) + "/poznamky.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("nechat");
    }
    const QStringList before = State();
    const QString error = Fails([&] { Close("2099"); });
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(YearDir(2)))) << error.toStdString();
    EXPECT_EQ(State(), before);
    EXPECT_TRUE(QFile::exists(YearDir(2) + "/poznamky.txt"));

    // what a closing killed midway leaves (its marker table still there) is removed
    QDir(YearDir(2)).removeRecursively();
    QDir().mkpath(YearDir(2));
    {
        TDirectoryDatabase killed(YearDir(2));
        engine::TableDef marker;
        marker.Name = "VLUzaverka";
        marker.Fields = {engine::FieldDef("Obdobi", engine::FieldType::Integer)};
        killed.Db().CreateTable(marker);
        killed.Db().CreateTable(Year().GetTableDef("KontaOzn"));
    }
    Close("2099");
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 2);
    TDirectoryDatabase old(YearDir(1));
    EXPECT_EQ(Count(Year(), "KontaOzn"), Count(old.Db(), "KontaOzn"));
}

// What a closing cut off left of the new year the next start removes, on a folder and on
// the server alike: the directory with the marker alone, with tables and the marker, or
// without a table (on the server a schema still listed); the next closing then runs.
TEST_F(YearClose, TheNextStartRemovesWhatACutClosingLeftOfTheNewYear)
{
    const QStringList before = State();
    engine::TableDef marker;
    marker.Name = "VLUzaverka";
    marker.Fields = {engine::FieldDef("Obdobi", engine::FieldType::Integer)};
    const struct {
        const char* What;
        bool Marker, Tables;
    } cases[] = {{"the marker", true, false}, {"tables and the marker", true, true}, {"no table", false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        if (!OnServer) QDir().mkpath(YearDir(2));
        if (OnServer || c.Marker) {
            TDirectoryDatabase cut(YearDir(2));
            cut.Db().CreateTable(marker);
            if (c.Tables) cut.Db().CreateTable(Year().GetTableDef("KontaOzn"));
            if (!c.Marker) cut.Db().DeleteTable("VLUzaverka");
        }
        ASSERT_NE(State(), before);
        TDBOperations::RemoveInterruptedWork();
        EXPECT_EQ(State(), before);
    }
    Close("2099");
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 2);
}

// A closing whose backend stops answering ends once, at the long limit, with its message, and
// asks the server nothing more meanwhile; once the server answers again, the next action and
// the next start leave the periods and the years as they were.
TEST_F(YearClose, AClosingWhoseServerStopsAnsweringEndsOnceAtTheLimit)
{
    if (!OnServer) GTEST_SKIP() << "the limit of a server's answer";
    DM_Term->StoreWorkingNumber();
    const QStringList before = State();
    const QString server = engine::ServerNameOf(SupportDir());
    const engine::ServerSettings kept = engine::ServerSettingsOf(server);
    engine::ServerSettings s = kept;
    s.LongAnswerMs = 1500;
    engine::SetServer(server, s);
    const pid_t backend = Rows(Year(), "SELECT pg_backend_pid()").value(0).toInt();
    ASSERT_GT(backend, 0);
    TDBOperations ops;
    QElapsedTimer took;
    ops.OnStep = [&](const QString& step) {
        if (step != "Rules") return; // the new year's tables made, its period row written
        ::kill(backend, SIGSTOP);
        took.start();
    };
    const QString error = Fails([&] { ops.CloseYear(OpenYearData(), "2099", DialogParams().get()); });
    const qint64 ms = took.elapsed();
    ::kill(backend, SIGCONT);
    engine::SetServer(server, kept);
    EXPECT_EQ(error, "Databázový server neodpovídá ani po 1,5 s, spojení s ním bylo ukončeno. Při další akci se program"
                     " připojí znovu.");
    EXPECT_GE(ms, 1500);
    EXPECT_LT(ms, 1500 + 1000) << "given up once, at the limit";
    EXPECT_FALSE(DM_Term->IsCreatingNewYear());
    TDBOperations::RemoveInterruptedWork(); // the next start, on the stored working period
    DM_Term->SwitchTerm(StoredWorkingNumber().toInt());
    EXPECT_EQ(State(), before);
    Close("2099");
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 2);
}

namespace {

// Copies a folder (or a file) over another, which is removed first.
void CopyOver(const QString& from, const QString& to)
{
    QDir(to).removeRecursively();
    QFile::remove(to);
    if (QFileInfo(from).isFile()) {
        QFile::copy(from, to);
        return;
    }
    QDir().mkpath(to);
    QDirIterator it(from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + path.mid(from.size());
        if (it.fileInfo().isDir())
            QDir().mkpath(target);
        else
            QFile::copy(path, target);
    }
}

} // namespace

// A child closes the year and dies at one point; the next start (the parent) finds either the
// old period alone, with no trace of the new one, or the new period current and complete.
TEST_F(YearClose, AClosingKilledAtAnyPointReopensOnTheOldOrTheFinishedNewYear)
{
    const QString oldName = DM_Term->GetCurrentTerm().GetName();
    Main.reset(); // the child needs the data set alone
    const QString saved = Tmp.File("saved");
    CopyOver(Data, saved + "/data");
    CopyOver(Tmp.File("reg"), saved + "/reg");
    struct TPoint { const char* Step; bool Committed; };
    const TPoint points[] = {{"Directory", false},      {"DirectoryMade", false}, {"DirectoryMarked", false},
                             {"YearFilePlaced", false}, {"Term", false},          {"Tables", false},
                             {"TDM_NabKont", false},    {"Activate", false},      {"Finish", false},
                             {"Commit", false},         {"Committed", true},      {"Done", true}};
    for (const TPoint& point : points) {
        SCOPED_TRACE(point.Step);
        CopyOver(saved + "/data", Data);
        CopyOver(saved + "/reg", Tmp.File("reg"));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VL_CLOSE_CHILD", point.Step);
        env.insert("VL_CLOSE_TMP", Tmp.Path());
        env.insert("VL_CLOSE_DATA", Data);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=YearCloseChild.Run"});
        ASSERT_TRUE(child.waitForFinished(120000));
        ASSERT_EQ(child.exitStatus(), QProcess::CrashExit) << child.readAllStandardOutput().toStdString();

        Prompts.Texts.clear();
        Start();
        EXPECT_TRUE(Prompts.Texts.isEmpty()) << Prompts.Texts.join('|').toStdString();
        const QStringList periods = Rows(Support(), "SELECT Obdobi, ObdNazev FROM Obdobi ORDER BY Obdobi");
        const QStringList dirs = QDir(Data + "/data").entryList({"ROK.*"}, QDir::Dirs, QDir::Name);
        if (point.Committed) {
            EXPECT_EQ(periods, QStringList({"1|" + oldName, "2|2099"}));
            EXPECT_EQ(dirs, QStringList({"ROK.001", "ROK.002"}));
            EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 2);
            EXPECT_EQ(QFileInfo(Year().Path()).fileName(), "ROK.002");
            EXPECT_FALSE(Year().TableExists("VLUzaverka"));
            EXPECT_EQ(Rows(Year(), "SELECT CisObdobi FROM BHObdobi"), QStringList({"1"}));
            // a second period of that name is refused, and nothing is made
            EXPECT_EQ(Fails([&] { Close("2099"); }), "Období s názvem 2099 již existuje. Zadejte jiný rok.");
            EXPECT_EQ(Rows(Support(), "SELECT Obdobi, ObdNazev FROM Obdobi ORDER BY Obdobi"), periods);
            EXPECT_FALSE(QFileInfo::exists(YearDir(3)));
        } else {
            EXPECT_EQ(periods, QStringList({"1|" + oldName}));
            EXPECT_EQ(dirs, QStringList({"ROK.001"}));
            EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 1);
            Close("2099"); // nothing stands in the way
            EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 2);
        }
        Main.reset();
    }
}

TEST(YearCloseChild, Run)
{
    const QByteArray point = qgetenv("VL_CLOSE_CHILD");
    if (point.isEmpty())
        GTEST_SKIP() << "started by other tests only";
    const QString tmp = QString::fromLocal8Bit(qgetenv("VL_CLOSE_TMP"));
    qputenv("XDG_DATA_HOME", (tmp + "/xdg").toUtf8());
    registry::SetLocation(tmp + "/reg");
    SetWorkstationDir(tmp + "/ws");
    vltest::RegisterAgendas();
    TRecordingPrompter prompts;
    TMain main;
    main.SetProgramDir(tmp + "/program");
    main.Init(QStringList{});
    main.Startup();
    main.OpenDataDir(QString::fromLocal8Bit(qgetenv("VL_CLOSE_DATA")));
    const auto die = [] { ::kill(::getpid(), SIGKILL); };
    TDBOperations ops;
    ops.OnStep = [&](const QString& s) {
        if (s.toUtf8() == point)
            die();
    };
    auto params = std::make_unique<TInstanceParams>();
    ops.CloseYear(OpenYearData(), "2099", params.get());
    QThread::msleep(20);
    die();
}

TEST_F(YearClose, AnotherSessionOnTheDataKeepsTheClosingOut)
{
    engine::Engine other;
    other.GetSession().SetPrivateDir(Tmp.File("priv2"));
    other.GetSession().SetNetDir(engine::Engine::Default().GetSession().NetDir());
    other.GetSession().Open();
    const int use = other.OpenDatabase("Support", SupportDir()).UseTable("Obdobi");
    const QStringList before = State();
    EXPECT_EQ(Fails([&] { Close("2099"); }), "Tabulka Obdobi je používána jiným uživatelem.");
    EXPECT_EQ(State(), before);
    other.GetDatabase("Support").ReleaseTable(use);
    Close("2099");
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 2);
}

TEST_F(YearClose, WalkingForwardRecomputesAndCarriesStatesAndAddedAccountsYearByYear)
{
    Close("2098");
    Close("2099");
    // back to the first year: a plain switch, no question
    TfrmChangeYear back(true, {});
    back.show();
    back.ShowOptions = [](TfrmTransferOptions&) -> int { ADD_FAILURE() << "no options going back"; return 0; };
    back.lstYears->setCurrentRow(0);
    back.btnOKClick();
    ASSERT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 1);

    // after the closings: a higher opening balance and a new account in the first year
    Year().Exec("UPDATE KontaOzn SET Stav_Poc = Stav_Poc + 1000000 WHERE Indx = '001'");
    Year().Exec("INSERT INTO KontaOzn (Indx, Oznaceni, Stav_Poc, Prevod, LetyPlati, Vytvoreno, Typ_Konta) "
                "VALUES ('900', 'Nové konto', 3000000, '900', '900', 1, 'O')");
    TDirectoryDatabase y1(YearDir(1)), y2(YearDir(2));
    const auto state = [](engine::Database& db, const char* field, const char* indx) {
        return Rows(db, QString("SELECT %1 FROM KontaOzn WHERE Indx = '%2'").arg(field, indx)).value(0);
    };
    const qlonglong firstBefore = state(y1.Db(), "Stav_Akt", "001").toLongLong();
    QStringList steps;
    TfrmChangeYear dlg(true, [] { return false; });
    dlg.show();
    dlg.Manager().OnStep = [&](const QString& s) { steps << s; };
    QString oldLabel, newLabel;
    dlg.ShowOptions = [&](TfrmTransferOptions& o) {
        oldLabel = o.lblOldYear1->text();
        newLabel = o.lblNewYear1->text();
        o.chbActualize->setChecked(true);
        o.chbTransfer->setChecked(true);
        return int(QDialog::Accepted);
    };
    dlg.lstYears->setCurrentRow(2);
    dlg.btnOKClick();
    EXPECT_EQ(newLabel, "2099");
    EXPECT_EQ(oldLabel, Rows(Support(), "SELECT ObdNazev FROM Obdobi WHERE Obdobi = 1").value(0));
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 3);
    EXPECT_EQ(steps.count("Accounts"), 2);
    EXPECT_EQ(steps.count("TDM_NabKont"), 2);
    EXPECT_EQ(steps.count("Switch"), 2);

    // each year opens with the recomputed current state of the year before
    EXPECT_EQ(state(y2.Db(), "Stav_Poc", "001"), state(y1.Db(), "Stav_Akt", "001"));
    EXPECT_EQ(state(Year(), "Stav_Poc", "001"), state(y2.Db(), "Stav_Akt", "001"));
    EXPECT_EQ(state(y1.Db(), "Stav_Akt", "001").toLongLong(), firstBefore + 1000000); // recomputed
    EXPECT_EQ(state(y2.Db(), "Stav_Akt", "001"), state(y2.Db(), "Stav_Poc", "001")); // recomputed, no movements
    // the account added to the first year after its closing reaches both later years
    EXPECT_EQ(state(y2.Db(), "Stav_Poc", "900"), "3000000");
    EXPECT_EQ(state(Year(), "Stav_Poc", "900"), "3000000");
}

// An aircraft added to the first year after the closing is carried to the next year as one
// piece: when its rates cannot be carried, the new year keeps none of its rows, while the
// account the module before it carried stays.
TEST_F(YearClose, AModuleWhoseCarryOfAddedRowsFailsLeavesTheNewYearAsItHeldIt)
{
    Close("2099");
    DM_Term->SwitchTerm(1);
    const QString model = Rows(Year(), "SELECT Imatrikulace FROM Letadla ORDER BY Imatrikulace").value(0);
    ASSERT_FALSE(model.isEmpty());
    Year().Exec("INSERT INTO KontaOzn (Indx, Oznaceni, Stav_Akt, Stav_Poc, Prevod, Typ_Konta, Vytvoreno, LetyPlati) "
                "VALUES ('OKZZZ', 'Nové letadlo', 0, 0, 'OKZZZ', 'A', 1, 'OKZZZ')");
    const QStringList aircraftTables = {"Letadla", "Sazby", "DenikPoc", "Agregaty"};
    const auto copyRows = [&](const QString& table, const QString& key) {
        QStringList fields, source;
        for (const engine::FieldDef& f : Year().GetTableDef(table).Fields) {
            fields << '"' + f.Name + '"';
            source << (f.Name == key ? QString("'OKZZZ'") : '"' + f.Name + '"');
        }
        Year().Exec(QString("INSERT INTO %1 (%2) SELECT %3 FROM %1 WHERE \"%4\" = '%5'")
                        .arg(table, fields.join(", "), source.join(", "), key, model));
    };
    copyRows("Letadla", "Imatrikulace");
    copyRows("Sazby", "Letadlo");
    copyRows("DenikPoc", "Imatrikulace");
    copyRows("Agregaty", "Imatrikulace");
    ASSERT_GT(Count(Year(), "Sazby WHERE Letadlo = 'OKZZZ'"), 0);
    // the second year's rates want a coefficient the added aircraft's rates lack
    Year().Exec("UPDATE Sazby SET Koef = NULL WHERE Letadlo = 'OKZZZ'");
    {
        TDirectoryDatabase y2(YearDir(2));
        engine::TableDef rates = y2.Db().GetTableDef("Sazby");
        for (engine::FieldDef& f : rates.Fields)
            if (f.Name == "Koef") f.Required = true;
        y2.Db().Restructure(rates);
    }
    const auto aircraft = [&](engine::Database& db) {
        QStringList all;
        for (const QString& t : aircraftTables) all << t << Rows(db, "SELECT * FROM " + t + " ORDER BY 1, 2");
        return all;
    };
    QStringList heldBefore, carriedBefore;
    {
        TDirectoryDatabase y2(YearDir(2));
        heldBefore = aircraft(y2.Db());
    }
    TfrmChangeYear dlg(true, [] { return false; });
    dlg.show();
    dlg.Manager().OnStep = [&](const QString& s) {
        if (s == "TDM_Ltd") carriedBefore = Rows(Year(), "SELECT Indx FROM KontaOzn ORDER BY Indx");
    };
    dlg.ShowOptions = [](TfrmTransferOptions& o) {
        o.chbTransfer->setChecked(true);
        return int(QDialog::Accepted);
    };
    dlg.lstYears->setCurrentRow(1);
    EXPECT_EQ(Fails([&] { dlg.btnOKClick(); }), "Chyba při převodu tabulky Sazby.DB");
    ASSERT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 2);
    EXPECT_EQ(aircraft(Year()), heldBefore); // not the aircraft without its rates
    EXPECT_FALSE(Year().InTransaction());
    EXPECT_TRUE(carriedBefore.contains("OKZZZ"));
    EXPECT_EQ(Rows(Year(), "SELECT Indx FROM KontaOzn ORDER BY Indx"), carriedBefore);
}

TEST_F(YearClose, AMemberLoginWalksForwardWithoutQuestionOrCarryOver)
{
    Close("2099");
    DM_Term->SwitchTerm(1);
    Year().Exec("UPDATE KontaOzn SET Stav_Poc = Stav_Poc + 1000000 WHERE Indx = '001'");
    TfrmChangeYear dlg(true, [] { return true; });
    dlg.show();
    dlg.ShowOptions = [](TfrmTransferOptions&) -> int { ADD_FAILURE() << "no options for a member"; return 0; };
    QStringList steps;
    dlg.Manager().OnStep = [&](const QString& s) { steps << s; };
    dlg.lstYears->setCurrentRow(1);
    dlg.btnOKClick();
    EXPECT_EQ(DM_Term->GetCurrentTerm().GetNumber(), 2);
    EXPECT_EQ(steps, QStringList({"Switch"}));
}

TEST_F(YearClose, TheRebuildRestoresTheRulesAndNamesOrphanRows)
{
    engine::Database& y = Year();
    const int flights = Count(y, "MoKn");
    // damaged rules: indexes and a check gone, a link missing
    for (const char* t : {"MoKn", "Sazby", "Mouhr"}) {
        engine::TableDef d = y.GetTableDef(t);
        d.Indexes.clear();
        d.Links.clear();
        for (engine::FieldDef& f : d.Fields) f.MaxValue = QVariant();
        y.Restructure(d);
        ASSERT_FALSE(RuleDifferences(y.GetTableDef(t), *CatalogueEntry(t)).isEmpty()) << t;
    }
    TDBOperations ops;
    ops.RecreateIndexes();
    for (const engine::TableDef& rules : YearTableCatalogue())
        EXPECT_EQ(RuleDifferences(y.GetTableDef(rules.Name), rules), QStringList()) << rules.Name.toStdString();
    EXPECT_EQ(Count(y, "MoKn"), flights);
    ops.RecreateIndexes(); // again: the same
    EXPECT_EQ(Refusal(y, "UPDATE Sazby SET Koef = 101"), engine::Code::MaxValue);

    // a payer row of a flight that is gone stops the link, and is named
    engine::TableDef d = y.GetTableDef("Mouhr");
    d.Links.clear();
    y.Restructure(d);
    const QString account = Rows(y, "SELECT Indx FROM KontaOzn ORDER BY Indx").value(0);
    y.Exec("INSERT INTO Mouhr (Doklad, Indx, Podil, Cena) VALUES ('MO-0000', '" + account + "', 100, 0)");
    const QString error = Fails([&] { ops.RecreateIndexes(); });
    EXPECT_TRUE(error.contains("tabulka Mouhr, klíč \"MO-0000;" + account + "\": vazba \"Doklad\"", Qt::CaseInsensitive))
        << error.toStdString();
    EXPECT_EQ(RuleDifferences(y.GetTableDef("Mouhr"), *CatalogueEntry("Mouhr")), QStringList({"chybí vazba \"VseKonta\"", "chybí vazba \"Doklad\""}));
}

TEST(NewYearDialog, ProposesTheYearAfterTheCurrentPeriodsYear)
{
    struct TCase { QDate Today; int Period; int Proposed; } cases[] = {
        {QDate(2005, 3, 5), 2005, 2006}, {QDate(2005, 3, 5), 2004, 2005}, {QDate(2005, 12, 31), 2003, 2005}};
    for (const TCase& c : cases) EXPECT_EQ(TfrmNewYear::ProposedYear(c.Today, c.Period), c.Proposed) << c.Period;
}

TEST_F(YearClose, VerificationFindsMissingRulesOfAYearTableAndTheRepairGivesThemBack)
{
    engine::Database& y = Year();
    engine::TableDef d = y.GetTableDef("Sazby");
    d.Indexes.clear();
    for (engine::FieldDef& f : d.Fields) f.MaxValue = QVariant();
    y.Restructure(d);
    const int rates = Count(y, "Sazby");
    TTableFixer fixer;
    EXPECT_EQ(fixer.Verify(YearDir(1), "Sazby"), 3);
    EXPECT_EQ(fixer.Verify(YearDir(1), "Letadla"), 0);
    EXPECT_TRUE(fixer.Repair(YearDir(1), "Sazby").Rebuilt);
    EXPECT_EQ(fixer.Verify(YearDir(1), "Sazby"), 0);
    EXPECT_EQ(RuleDifferences(y.GetTableDef("Sazby"), *CatalogueEntry("Sazby")), QStringList());
    EXPECT_EQ(Count(y, "Sazby"), rates);
}

namespace {
class YearRulesOnStorage : public ::testing::TestWithParam<bool> {};
} // namespace

TEST_P(YearRulesOnStorage, TheRebuildGivesEveryTableItsRulesAndStopsAtOrphanRows)
{
    vltest::TempDir tmp;
    engine::Engine& e = OpenEngineWithYearTables(tmp);
    QString dir = tmp.File("ROK.001");
    QDir().mkpath(dir);
    if (GetParam()) {
        if (!vltest::UseNewPgDatabase("yearrules")) GTEST_SKIP() << "no PostgreSQL server";
        dir = engine::ServerPath("yearrules", "data/ROK.001");
    }
    engine::Database& y = e.OpenDatabase("RulesYear", dir);
    struct TRemove { engine::Engine& E; ~TRemove() { E.RemoveDatabase("RulesYear"); } } remove{e};
    CreateYearDatabase(y);
    y.Exec("INSERT INTO KontaOzn (Indx, Oznaceni, Stav_Poc) VALUES ('001', 'Konto', 0)");
    engine::TableDef d = y.GetTableDef("Mouhr");
    d.Links.clear();
    d.Indexes.clear();
    y.Restructure(d);
    y.Exec("INSERT INTO Mouhr (Doklad, Indx, Podil, Cena) VALUES ('MO-0000', '001', 100, 0)");
    try {
        RebuildYearTables(y);
        FAIL() << "the orphan row passed";
    } catch (const Exception& x) {
        EXPECT_TRUE(x.Message().contains("tabulka Mouhr, klíč \"MO-0000;001\": vazba \"Doklad\" odkazuje na chybějící záznam "
                                         "tabulky MoKn", Qt::CaseInsensitive))
            << x.Message().toStdString();
    }
    EXPECT_EQ(RuleDifferences(y.GetTableDef("Mouhr"), *CatalogueEntry("Mouhr")).size(), 4); // two indexes, two links
    y.Exec("DELETE FROM Mouhr");
    int done = 0;
    RebuildYearTables(y, [&](int n, int total, const QString&) { done = n; EXPECT_EQ(total, YearTableCatalogue().size()); });
    EXPECT_EQ(done, YearTableCatalogue().size());
    for (const engine::TableDef& rules : YearTableCatalogue())
        EXPECT_EQ(RuleDifferences(y.GetTableDef(rules.Name), rules), QStringList()) << rules.Name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Storages, YearRulesOnStorage, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "PostgreSQL" : "SQLite"; });

// An opening of a year that an earlier opening found current, unchanged since, makes no
// catalogue; a table changed since is brought to the rules again. The catalogue made is kept
// for later processes, and made anew when that copy does not read.
TEST_F(YearClose, AnOpeningOfAYearFoundCurrentMakesNoCatalogueAndAChangedTableIsConvertedAgain)
{
    ConvertCurrentYearTables();
    ResetYearTableCatalogue();
    ConvertCurrentYearTables();
    EXPECT_FALSE(YearTableCatalogueMade());

    engine::TableDef d = Year().GetTableDef("Sazby");
    d.Indexes.clear();
    Year().Restructure(d);
    ConvertCurrentYearTables();
    EXPECT_TRUE(YearTableCatalogueMade());
    EXPECT_EQ(RuleDifferences(Year().GetTableDef("Sazby"), *CatalogueEntry("Sazby")), QStringList());

    const QStringList kept = QDir(GetWorkstationDir()).entryList({"YearTables-*.vldb", "YearTables-*.cat"});
    ASSERT_EQ(kept.size(), 2); // the file and the description of its tables and rows
    const QList<engine::TableDef> made = YearTableCatalogue();
    ResetYearTableCatalogue();
    EXPECT_EQ(YearTableCatalogue(), made); // read from the kept description
    // the file or its description damaged, cut short or gone: made anew, the same
    for (const QString& file : kept)
        for (const QByteArray& content : {QByteArray("poškozený soubor"), QByteArray()}) {
            ResetYearTableCatalogue();
            const QString path = GetWorkstationDir() + "/" + file;
            if (content.isEmpty()) {
                ASSERT_TRUE(QFile::remove(path));
            } else {
                QFile damaged(path);
                ASSERT_TRUE(damaged.open(QIODevice::ReadWrite));
                damaged.seek(damaged.size() / 2);
                damaged.write(content);
            }
            EXPECT_EQ(YearTableCatalogue(), made) << file.toStdString();
            ResetYearTableCatalogue();
            EXPECT_EQ(YearTableCatalogue(), made) << file.toStdString(); // read from the copy kept anew
            EXPECT_EQ(QDir(GetWorkstationDir()).entryList({"YearTables-*.vldb", "YearTables-*.cat"}), kept);
        }
}

TEST_F(YearClose, TheMenuAsksBeforeTheRebuildAndRunsItOnlyOnYes)
{
    THlavni w;
    RegisterYearMenu(w, {});
    engine::TableDef d = Year().GetTableDef("Sazby");
    d.Indexes.clear();
    Year().Restructure(d);
    Prompts.Answer = false;
    w.MenuItem("mnuZnovuvytvoreniIndexu")->trigger();
    EXPECT_EQ(Prompts.Questions, QStringList{QString::fromUtf8(SRebuildIndexesQuestion)});
    EXPECT_FALSE(RuleDifferences(Year().GetTableDef("Sazby"), *CatalogueEntry("Sazby")).isEmpty());
    Prompts.Answer = true;
    w.MenuItem("mnuZnovuvytvoreniIndexu")->trigger();
    EXPECT_EQ(RuleDifferences(Year().GetTableDef("Sazby"), *CatalogueEntry("Sazby")), QStringList());
    EXPECT_EQ(Prompts.Texts, QStringList{QString::fromUtf8(SRecreateIndexesDone)});
}

// A jump's accounts are kept by the parachute links; a year made before them gets them as it is
// opened, except a table whose rows a link would refuse: it stays as it was and is named.
TEST_F(YearClose, AJumpKeepsItsAccountAndAnOpenedYearGetsTheLinksButNotOverOrphanRows)
{
    engine::Database& y = Year();
    const QString plane = Rows(y, "SELECT Imatrikulace FROM Letadla ORDER BY Imatrikulace").value(0);
    y.Exec("INSERT INTO KontaOzn (Indx, Oznaceni, Stav_Poc) VALUES ('J01', 'Parašutista', 0)");
    y.Exec("INSERT INTO PaKn (CisDokl, Datum, Imatrikulace) VALUES ('PA-0001', '2026-05-01', '" + plane + "')");
    y.Exec("INSERT INTO Para (Doklad, RecID, Indx) VALUES ('PA-0001', 1, 'J01')");
    EXPECT_EQ(Refusal(y, "DELETE FROM KontaOzn WHERE Indx = 'J01'"), engine::Code::MasterHasDetails);

    // the year as an older program left it: no links on the jumps and the summaries
    for (const char* t : {"Para", "PRLety", "Vysadek"}) {
        engine::TableDef d = y.GetTableDef(t);
        d.Links.clear();
        d.Indexes.clear();
        y.Restructure(d);
    }
    y.Exec("INSERT INTO Para (Doklad, RecID, Indx) VALUES ('PA-0001', 2, 'J99')");
    Prompts.Texts.clear();
    ConvertCurrentYearTables();
    EXPECT_EQ(RuleDifferences(y.GetTableDef("PRLety"), *CatalogueEntry("PRLety")), QStringList());
    EXPECT_EQ(RuleDifferences(y.GetTableDef("Vysadek"), *CatalogueEntry("Vysadek")), QStringList());
    EXPECT_FALSE(RuleDifferences(y.GetTableDef("Para"), *CatalogueEntry("Para")).isEmpty());
    EXPECT_EQ(Count(y, "Para"), 2); // nothing deleted
    ASSERT_EQ(Prompts.Texts.size(), 1);
    EXPECT_TRUE(Prompts.Texts[0].contains("tabulka Para, klíč \"PA-0001;2\": vazba \"Konto_parasutisty\"")) << Prompts.Texts[0].toStdString();

    // once the orphan is dealt with, the next opening completes the year
    y.Exec("DELETE FROM Para WHERE Indx = 'J99'");
    Prompts.Texts.clear();
    ConvertCurrentYearTables();
    EXPECT_EQ(RuleDifferences(y.GetTableDef("Para"), *CatalogueEntry("Para")), QStringList());
    EXPECT_TRUE(Prompts.Texts.isEmpty());
}

// A club's first year: the work-hours scheme has its parameters and its open first period with
// their copy, so records can be entered and both bonus reports run before any closing.
TEST_F(YearClose, ANewDataSetHasItsFirstWorkHoursPeriodAndTheBonusReportsRunOnIt)
{
    EXPECT_EQ(Rows(Year(), "SELECT CisObdobi, Otevreno, HranOdmenJedn, OdmenCentral FROM BHObdobi"), QStringList({"1|T|H|T"}));
    EXPECT_EQ(Rows(Year(), "SELECT ObdobDelka, HranOdmenJedn FROM BHParametry"), QStringList({"12|H"}));
    {
        TDM_JobsTerms terms;
        terms.EnsureOpen();
        EXPECT_EQ(terms.OpenTermNumber(), 1);
        EXPECT_EQ(terms.ListTerms(), QStringList({"1"}));
    }
    TDM_JobsBonusRep fromAccounts;
    fromAccounts.DM_FinEvCreate();
    EXPECT_EQ(Fails([&] { fromAccounts.Prepare(); }), QString());
    EXPECT_EQ(fromAccounts.GetCaption(), "Sestava odměn za období 1");
    TDM_JobsBonusRepCred toAccounts;
    toAccounts.DM_FinEvCreate();
    EXPECT_EQ(toAccounts.GetCaption(), "Sestava odměn k proplacení za období 1");

    // the next year's first period takes the carried parameters' copy at once as well
    Year().Exec("UPDATE BHParametry SET HranOdmenJedn = 'B'");
    Close("2099");
    EXPECT_EQ(Rows(Year(), "SELECT CisObdobi, Otevreno, HranOdmenJedn FROM BHObdobi"), QStringList({"1|T|B"}));
}

// A program that opens a data set on the server and then one on a folder (and back) uses
// each one's tables as they are: its data modules open them, a table's row is edited and
// posted by that storage's layout (the server's names are shorter here), and the year closes
// on the folder reopened after the server.
TEST_F(YearClose, DataSetsOfBothStoragesOpenInTurnInOneProgram)
{
    const QString other = OnServer ? Tmp.File("Slozka") : UseTestServer();
    const int accounts = Count(Year(), "KontaOzn");
    CreateDataDirectory(other, "Heslo-42");
    Main->OpenDataDir(other);
    FillClub(Year(), TClubSize{20, 1, 1, 1}.NoFleet());
    const int otherAccounts = Count(Year(), "KontaOzn");
    ASSERT_NE(otherAccounts, accounts);
    const QString folder = OnServer ? other : Data, server = OnServer ? Data : other;
    Main->OpenDataDir(server);
    engine::TableDef konta = Year().GetTableDef("KontaOzn");
    const qsizetype name = std::find_if(konta.Fields.begin(), konta.Fields.end(),
                                        [](const engine::FieldDef& f) { return f.Name == "Oznaceni"; }) - konta.Fields.begin();
    ASSERT_GE(konta.Fields.value(name).Size, 14);
    konta.Fields[name].Size = 8;
    Year().Exec("UPDATE KontaOzn SET Oznaceni = 'Konto'");
    Year().Restructure(konta);
    for (const QString& dir : {folder, server, folder, server, folder}) {
        SCOPED_TRACE(dir.toStdString());
        Main->OpenDataDir(dir);
        EXPECT_EQ(Year().IsOnServer(), dir == server);
        EXPECT_EQ(Count(Year(), "KontaOzn"), dir == Data ? accounts : otherAccounts);
        const QString text = "Konto " + dir.right(8);
        TTable t(nullptr, "T_Konta", "KontaOzn");
        t.SetDatabaseName("data");
        t.SetIndexFieldNames("Indx");
        t.Open();
        t.Edit();
        t.FieldByName("Oznaceni").SetAsString(text);
        t.Post();
        t.Close();
        EXPECT_EQ(Rows(Year(), "SELECT Oznaceni FROM KontaOzn ORDER BY Indx").value(0), dir == server ? text.left(8) : text);
    }
    Close("2099");
    EXPECT_EQ(Rows(Support(), "SELECT ObdNazev FROM Obdobi ORDER BY Obdobi").value(1), "2099");
    EXPECT_FALSE(Year().IsOnServer());
}
