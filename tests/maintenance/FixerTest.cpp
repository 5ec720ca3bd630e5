// The table inventory, the verification and the repair of a data set.
#include "core/Konstanty.h"
#include "maintenance/DBFixer_f.h"
#include "maintenance/DamagedFiles.h"
#include "maintenance/Survey_u.h"
#include "maintenance/dbFixer_u.h"
#include "maintenance/logger_u.h"
#include "platform/engine/Connection.h"
#include "platform/engine/PageScan.h"
#include "tests/maintenance/MaintenanceFixture.h"
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTableWidget>
#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace {

class Fixer : public MaintenanceTest {
protected:
    // Only the inventory and the scopes run on the server too.
    std::string FolderOnly() const override
    {
        const std::string test = TestName();
        return test == "InventoryListsTheTablesOfEveryDirectory" || test == "ScopesChooseTheirTables"
                   ? std::string()
                   : std::string("a damaged table file of a folder and its repair: the server keeps no table files");
    }
    // The inventory as the main window gives it.
    void Inventory(TSurvey& s)
    {
        s.AddGroup(YearDir(1), "ROK.001", 0);
        s.AddGroup(SupportDir(), "Podpora", 1);
        s.AddGroup(GetClientSettingsDir(), "Nastaveni", 1);
    }
    QStringList LogTexts() const
    {
        QStringList out;
        for (const TLogEntry& e : ReadLogFile(TDBFixer::LogFile()))
            out << e.Text;
        return out;
    }
    // A table of long texts (each row runs on over two overflow pages) and the first overflow
    // page of one row overwritten: the rows still count, that row no longer reads.
    void DamageBigTable(int rows)
    {
        engine::TableDef def;
        def.Name = "Velka";
        def.Fields = {{"Cislo", engine::FieldType::Integer}, {"Popis", engine::FieldType::Memo}};
        Year().CreateTable(def);
        Year().Exec(QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < %1)"
                            " INSERT INTO Velka(Cislo, Popis) SELECT i, hex(zeroblob(5000)) || i FROM n").arg(rows));
        TClosedDatabases closed; // the file alone, written through
        QFile f(TablesFileOf(YearDir(1)));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        for (qint64 page = f.size() / 4096 - 20; page > 0; --page) {
            f.seek(page * 4096);
            const QByteArray head = f.read(64);
            if (head.left(4) != QByteArray(4, char(0)) && head.mid(4) == QByteArray(60, '0')) {
                f.seek(page * 4096);
                f.write(QByteArray(4096, char(0x5A)));
                return;
            }
        }
        FAIL() << "no overflow page found";
    }
    static QString PathText(const QString& dir, const QString& table)
    {
        return QDir::toNativeSeparators(QDir(dir).filePath(table));
    }
    // The year's file with the copy of its schema beside it, kept while nobody works, and put
    // back before each damage.
    void KeepSoundYear()
    {
        Year().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
        Main.reset(); // the program ends; the file is damaged while nobody works
        const QString dir = YearDir(1);
        QDir().mkpath(Tmp.File("sound"));
        for (const char* name : {engine::TablesFileName, engine::SchemaCopyName}) {
            QFile::remove(Tmp.File("sound/") + name);
            ASSERT_TRUE(QFile::copy(QDir(dir).filePath(name), Tmp.File("sound/") + name)) << name;
        }
    }
    void PutSoundYear()
    {
        const QString file = TablesFileOf(YearDir(1));
        for (const char* suffix : {"", "-wal", "-shm", ".bak"})
            QFile::remove(file + suffix);
        for (const char* name : {engine::TablesFileName, engine::SchemaCopyName}) {
            const QString to = QDir(YearDir(1)).filePath(name);
            QFile::remove(to);
            ASSERT_TRUE(QFile::copy(Tmp.File("sound/") + name, to));
            QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner);
        }
    }
};

} // namespace

TEST_F(Fixer, InventoryListsTheTablesOfEveryDirectory)
{
    TSurvey s;
    Inventory(s);
    const QString empty = Tmp.File("prazdny");
    QDir().mkpath(empty);
    s.AddGroup(empty, "Prázdný", 1);
    EXPECT_FALSE(HasTablesFile(empty)) << "listing makes no file";

    QStringList year = Year().TableNames();
    std::sort(year.begin(), year.end());
    QStringList listed;
    for (TSurveyedTable* t : s.FindGroup("ROK.001")->Tables())
        listed << t->FileName();
    EXPECT_EQ(listed, year);
    EXPECT_TRUE(listed.contains("KontaOzn"));
    EXPECT_FALSE(listed.filter("_vl_").size()) << "no engine tables";
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
    ASSERT_NE(s.FindGroup("Nastaveni"), nullptr);
    EXPECT_EQ(s.FindGroup("Nastaveni")->Count(), 3); // the task manager's tables
    EXPECT_EQ(s.FindGroup("podpora"), nullptr) << "captions compare exactly";
    TSurveyedTable* obdobi = s.FindGroup("Podpora")->FindTable("OBDOBI");
    ASSERT_NE(obdobi, nullptr);
    EXPECT_EQ(obdobi->GetFullPath(), QDir(SupportDir()).filePath("Obdobi"));
    EXPECT_EQ(s.FindGroup("Prázdný")->Count(), 0);

    QList<int> ordinals;
    s.ForEachTable([&](TSurveyedTable&) { ordinals << s.Counter(); });
    EXPECT_EQ(ordinals.size(), s.Count());
    EXPECT_EQ(ordinals.value(0), 1);
    EXPECT_EQ(ordinals.last(), s.Count());
}

TEST_F(Fixer, ScopesChooseTheirTables)
{
    SetComponentValue("DBFixer", "fullLogging", "Yes");
    TSurvey s;
    Inventory(s);
    const int yearTables = s.FindGroup("ROK.001")->Count();
    struct Case {
        QStringList Params;
        int Checked;
        bool SupportChecked;
    } cases[] = {
        {{"allYears"}, yearTables, false},
        {{"allDB"}, s.Count(), true},
        {{"workingDB", "Podpora", "obdobi", "Neni"}, 1, true},
        {{"workingDB", "Podpora"}, 0, false},
        {{"workingDB", "Neni", "Obdobi"}, 0, false},
    };
    for (const Case& c : cases) {
        QFile::remove(TDBFixer::LogFile());
        {
            TDBFixer fixer(nullptr, &s);
            fixer.Params = c.Params;
            EXPECT_TRUE(fixer.Execute(false)) << c.Params.join(',').toStdString();
        }
        const QStringList texts = LogTexts();
        EXPECT_EQ(texts.first(), "Začínám operaci Kontrola");
        EXPECT_EQ(texts.last(), "Končím operaci Kontrola");
        EXPECT_EQ(texts.filter("je bez chyb.").size(), c.Checked) << c.Params.join(',').toStdString();
        EXPECT_EQ(!texts.filter(QDir::toNativeSeparators(SupportDir())).isEmpty(), c.SupportChecked);
    }
    EXPECT_EQ(TMainSettings().ReadComponentValue("DBFixer", "errorsPresent").toString(), "No");
    EXPECT_TRUE(TDBFixer::LastVerifyPerformed().isValid());
    EXPECT_FALSE(TDBFixer::LastRepairPerformed().isValid());

    // Without full logging a clean run writes its first and last entries only.
    SetComponentValue("DBFixer", "fullLogging", "No");
    QFile::remove(TDBFixer::LogFile());
    TDBFixer fixer(nullptr, &s);
    fixer.Params = {"allDB"};
    EXPECT_TRUE(fixer.Execute(false));
    EXPECT_EQ(LogTexts(), QStringList({"Začínám operaci Kontrola", "Končím operaci Kontrola"}));
}

TEST_F(Fixer, DamageIsFoundAndRepairedWhenNobodyElseWorks)
{
    SetComponentValue("DBFixer", "fullLogging", "Yes");
    const int rows = 300;
    const QStringList accounts = Rows(Year(), "SELECT * FROM KontaOzn ORDER BY Indx");
    DamageBigTable(rows);
    TSurvey s;
    Inventory(s);
    const QString velka = PathText(YearDir(1), "Velka");

    TDBFixer fixer(nullptr, &s);
    QStringList progress;
    fixer.OnProgress = [&](int, int phase, const QString& text) {
        if (phase == 9)
            progress << text;
    };
    fixer.Params = {"allYears"};
    EXPECT_FALSE(fixer.Execute(false));
    QStringList texts = LogTexts();
    EXPECT_TRUE(texts.contains(Format(SFixerMustRepair, velka))) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.filter("musí být opraven").size(), 1) << "only the damaged table";
    EXPECT_TRUE(progress.contains(QDir(YearDir(1)).filePath("Velka")));
    EXPECT_EQ(TMainSettings().ReadComponentValue("DBFixer", "errorsLocated").toString(), "Yes");

    // Another session on the year: the rebuild is refused and nothing changes.
    {
        engine::Engine other;
        other.GetSession().SetNetDir(Data + "/Net");
        other.GetSession().Open();
        other.OpenDatabase("jinde", YearDir(1));
        QFile::remove(TDBFixer::LogFile());
        fixer.Params = {"workingDB", "ROK.001", "Velka"};
        EXPECT_FALSE(fixer.Execute(true));
        EXPECT_TRUE(LogTexts().contains(Format(SRepairDataInUse, velka))) << LogTexts().join('\n').toStdString();
        EXPECT_FALSE(QFile::exists(TablesFileOf(YearDir(1)) + ".bak"));
    }

    QFile::remove(TDBFixer::LogFile());
    fixer.Params = {"workingDB", "ROK.001", "KontaOzn", "Velka"};
    EXPECT_FALSE(fixer.Execute(true)) << "rows of the damaged page are lost";
    texts = LogTexts();
    EXPECT_TRUE(texts.contains(Format(SFixerNoErrors, PathText(YearDir(1), "KontaOzn"))));
    ASSERT_EQ(texts.filter(QString("Při opravě souboru %1").arg(velka)).size(), 1) << texts.join('\n').toStdString();
    EXPECT_TRUE(QFile::exists(TablesFileOf(YearDir(1)) + ".bak")) << "the damaged file is kept";

    // Every table reads again; the other tables kept every row.
    for (const engine::TableCheck& c : Year().Verify())
        EXPECT_EQ(c.Level, 0) << c.Table.toStdString();
    const int salvaged = Count(Year(), "Velka");
    EXPECT_EQ(salvaged, rows - 1);
    EXPECT_EQ(Count(Year(), "Velka WHERE Popis = hex(zeroblob(5000)) || Cislo"), salvaged);
    EXPECT_EQ(Rows(Year(), "SELECT * FROM KontaOzn ORDER BY Indx"), accounts);
    EXPECT_TRUE(texts.contains(Format(SRepairRowsLost, velka, rows - salvaged)));

    // A second repair finds nothing to do.
    QFile::remove(TDBFixer::LogFile());
    EXPECT_TRUE(fixer.Execute(true));
    EXPECT_TRUE(LogTexts().contains(Format(SFixerNoErrors, velka)));
    EXPECT_TRUE(TDBFixer::LastRepairPerformed().isValid());
}

namespace {

// Plain SQLite on a closed file: the statements run past the engine (as damage would).
void RawOnFile(const QString& file, const QString& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    engine::RegisterEngineFunctions(db, nullptr); // the triggers' functions, outside any transaction
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

// The names of the file's indexes and triggers.
QStringList SchemaObjects(const QString& file)
{
    QStringList out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT type || ' ' || name FROM sqlite_master WHERE type IN ('index','trigger')"
                           " AND name NOT LIKE 'sqlite_%' ORDER BY 1", -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW)
        out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

QByteArray BytesOf(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Leaf pages of the tables (not of their indexes), from the file itself.
QList<int> TableLeafPages(const QString& file, const QStringList& tables)
{
    QList<int> out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList quoted;
    for (const QString& t : tables)
        quoted << "'" + t + "'";
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, ("SELECT pageno FROM dbstat WHERE name IN (" + quoted.join(',') + ") AND pagetype = 'leaf'"
                            " ORDER BY pageno").toUtf8().constData(), -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW)
        out << sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// The root pages of the tables that are interior pages (the tables span more than a page).
QList<int> InteriorRoots(const QString& file, const QStringList& tables)
{
    QList<int> out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    QStringList quoted;
    for (const QString& t : tables)
        quoted << "'" + t + "'";
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, ("SELECT m.rootpage FROM sqlite_master m JOIN dbstat d ON d.pageno = m.rootpage"
                            " WHERE m.name IN (" + quoted.join(',') + ") AND d.pagetype = 'internal'").toUtf8().constData(),
                       -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW)
        out << sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

} // namespace

TEST_F(Fixer, RepairIsWholeOrLeavesTheFileAsItWas)
{
    SetComponentValue("DBFixer", "fullLogging", "Yes");
    const QString file = TablesFileOf(YearDir(1));
    const QString lide = PathText(YearDir(1), "Lide");
    const QStringList people = Rows(Year(), "SELECT * FROM Lide ORDER BY Indx");
    const QStringList schema = SchemaObjects(file);
    ASSERT_TRUE(schema.contains("index Lide$PrimaryKey"));
    {
        // The keys of the persons gone and one person twice.
        TClosedDatabases closed;
        QStringList drop;
        for (const QString& o : schema)
            if (o.startsWith("index Lide$"))
                drop << "DROP INDEX \"" + o.mid(6) + "\";";
        RawOnFile(file, drop.join(' ') + " INSERT INTO Lide SELECT * FROM Lide WHERE rowid = (SELECT min(rowid) FROM Lide)");
    }
    TSurvey s;
    Inventory(s);
    TDBFixer fixer(nullptr, &s);
    fixer.Params = {"workingDB", "ROK.001", "Lide"};
    EXPECT_FALSE(fixer.Execute(false)) << "missing keys are damage";
    QFile::remove(TDBFixer::LogFile());

    EXPECT_FALSE(fixer.Execute(true)) << "a rejected row is reported as an error";
    QStringList texts = LogTexts();
    EXPECT_TRUE(texts.contains(Format(SRepairSummary, lide, qlonglong(people.size()), 0, 1))) << texts.join('\n').toStdString();
    EXPECT_EQ(texts.filter(QString("tabulky %1 porušuje klíč").arg(lide)).size(), 1) << texts.join('\n').toStdString();
    EXPECT_EQ(SchemaObjects(file), schema) << "every key, index, link and trigger is back";
    EXPECT_EQ(Rows(Year(), "SELECT * FROM Lide ORDER BY Indx"), people);
    EXPECT_EQ(Count(Year(), "_vl_rejected"), 1);
    for (const engine::TableCheck& c : Year().Verify())
        EXPECT_EQ(c.Level, 0) << c.Table.toStdString() << c.Detail.toStdString();

    // A layout whose link names a table that does not exist cannot be rebuilt whole.
    {
        TClosedDatabases closed;
        RawOnFile(file, "UPDATE _vl_tables SET def = json_insert(def, '$.links[#]', json('{\"name\":\"Vadna\","
                        "\"fields\":[\"Indx\"],\"parent\":\"Neni\",\"cascade\":false}')) WHERE name = 'Lide'");
    }
    const QByteArray before = BytesOf(file);
    QFile::remove(TDBFixer::LogFile());
    EXPECT_FALSE(fixer.Execute(true));
    texts = LogTexts();
    EXPECT_EQ(texts.filter(Format(SRepairFileKept, QDir::toNativeSeparators(file), "")).size(), 1) << texts.join('\n').toStdString();
    {
        TClosedDatabases closed;
        EXPECT_EQ(BytesOf(file), before) << "the old file stays as it was";
    }
    EXPECT_EQ(QDir(YearDir(1)).entryList({"Tables.vldb.new*", "Tables.vldb.hdr"}, QDir::Files), QStringList());
}

TEST_F(Fixer, ADamagedHeaderIsNamedAtTheStartAndRepaired)
{
    const QStringList accounts = Rows(Year(), "SELECT * FROM KontaOzn ORDER BY Indx");
    const QString file = TablesFileOf(YearDir(1));
    Main.reset(); // the program ends
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(100, char(0)));
    }
    EXPECT_EQ(DamagedDataDirectories(Data), QStringList{YearDir(1)});

    Prompts.Answer = false;
    EXPECT_FALSE(OfferRepairOfDamagedFiles(Data));
    ASSERT_EQ(Prompts.Questions.size(), 1);
    EXPECT_TRUE(Prompts.Questions[0].startsWith(Format(SDamagedFileQuestion, QDir::toNativeSeparators(file), "").left(40)))
        << Prompts.Questions[0].toStdString();
    EXPECT_TRUE(Prompts.Questions[0].contains(QDir::toNativeSeparators(file)));

    Prompts.Answer = true;
    EXPECT_TRUE(OfferRepairOfDamagedFiles(Data));
    ASSERT_FALSE(Prompts.Texts.isEmpty());
    EXPECT_TRUE(Prompts.Texts.last().contains("ztraceno 0, odmítnuto 0")) << Prompts.Texts.last().toStdString();
    EXPECT_EQ(DamagedDataDirectories(Data), QStringList());

    Main = std::make_unique<TMain>();
    Main->SetProgramDir(Tmp.File("program"));
    Main->Init(QStringList{});
    Main->Startup();
    Main->OpenDataDir(Data);
    EXPECT_EQ(Rows(Year(), "SELECT * FROM KontaOzn ORDER BY Indx"), accounts);
}

// A file whose schema or pages do not read is damage, whatever step of the opening meets it:
// the opening says so with the damage code (never the network disk's text), the start's
// question gives a Czech reason, and a user who declined it repairs the file from
// "Datové soubory" as the menu opens it.
TEST_F(Fixer, ADamagedFileIsReportedAsDamageAndTheRepairWindowRepairsIt)
{
    SetComponentValue("DBFixer", "fullLogging", "Yes");
    const QString file = TablesFileOf(YearDir(1));
    const QString sound = Tmp.File("sound/") + engine::TablesFileName;
    const int accounts = Count(Year(), "KontaOzn");
    KeepSoundYear();
    struct Case {
        const char* Name;
        std::function<void(QFile&)> Damage;
        bool NamedAtStart; // the start finds the schema unreadable and asks
    };
    const Case cases[] = {
        {"one flipped byte in the schema", [&](QFile& f) {
             // the first letter of a table's statement, on a page of the schema past the first
             const QList<int> pages = TableLeafPages(sound, {"sqlite_schema"});
             ASSERT_GT(pages.size(), 1);
             f.seek(qint64(pages[1] - 1) * 4096);
             const int at = int(f.read(4096).indexOf("CREATE TABLE"));
             ASSERT_GE(at, 0);
             f.seek(qint64(pages[1] - 1) * 4096 + at);
             f.write(QByteArray(1, char(~'C')));
         }, true},
        {"a zeroed page of the schema", [&](QFile& f) {
             const QList<int> pages = TableLeafPages(sound, {"sqlite_schema"});
             ASSERT_GT(pages.size(), 1);
             f.seek(qint64(pages.last() - 1) * 4096);
             f.write(QByteArray(4096, char(0)));
         }, true},
        {"half the file", [&](QFile& f) { f.resize(f.size() / 2 / 4096 * 4096); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Main.reset();
        PutSoundYear();
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            c.Damage(f);
        }
        if (c.NamedAtStart) {
            ASSERT_EQ(DamagedDataDirectories(Data), QStringList{YearDir(1)});
            Prompts.Questions.clear();
            Prompts.Answer = false;
            EXPECT_FALSE(OfferRepairOfDamagedFiles(Data));
            ASSERT_EQ(Prompts.Questions.size(), 1);
            EXPECT_EQ(Prompts.Questions[0], Format(SDamagedFileQuestion, QDir::toNativeSeparators(file),
                                                   "seznam tabulek souboru je poškozen"));
        }

        // The program starts on the data and the year is used: the damage is named as such.
        Main = std::make_unique<TMain>();
        Main->SetProgramDir(Tmp.File("program"));
        Main->Init(QStringList{});
        int code = 0;
        QString error;
        try {
            Main->Startup();
            Main->OpenDataDir(Data);
            for (const QString& t : Year().TableNames())
                Count(Year(), t);
        } catch (const engine::EEngineError& e) {
            code = e.ErrorCode();
            error = e.Message();
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
        EXPECT_EQ(code, engine::Code::Corrupt) << error.toStdString();
        EXPECT_TRUE(error.contains("poškozen")) << error.toStdString();
        EXPECT_FALSE(error.contains("WAL")) << error.toStdString();

        // The menu's window: the year's first table repaired, which rebuilds the whole file.
        QFile::remove(TDBFixer::LogFile());
        {
            TfrmDBFixer w;
            w.AddDirectory(YearDir(1), "ROK.001", 0);
            w.AddDirectory(SupportDir(), "Podpora", 1);
            w.AddDirectory(GetClientSettingsDir(), "Nastaveni", 1);
            w.show();
            ASSERT_GT(w.grdTables->rowCount(), 0);
            w.btnRepair->click();
            EXPECT_FALSE(w.lblMsg->text().isEmpty());
            w.close();
        }
        const QStringList texts = LogTexts();
        EXPECT_EQ(texts.filter("nelze opravit").size() + texts.filter("nepodařilo opravit").size(), 0)
            << texts.join('\n').toStdString();
        EXPECT_TRUE(QFile::exists(file + ".bak")) << texts.join('\n').toStdString();
        EXPECT_EQ(DamagedDataDirectories(Data), QStringList());
        TDirectoryDatabase repaired(YearDir(1));
        for (const engine::TableCheck& check : repaired.Db().Verify())
            EXPECT_EQ(check.Level, 0) << check.Table.toStdString() << " " << check.Detail.toStdString();
        if (c.NamedAtStart) { // only the schema was hit: the accounts' pages are whole
            EXPECT_EQ(Count(repaired.Db(), "KontaOzn"), accounts);
        }
    }
}

namespace {

// A club with a fleet and a season of flights, for damage to the flight books.
class FlightsFixer : public Fixer {
protected:
    TClubSize Club() const override
    {
        TClubSize s{40, 5, 5, 1};
        s.Gliders = 3;
        s.TowPlanes = 2;
        s.Ultralights = 1;
        s.Flights = 900;
        return s;
    }
    // Rows per table, the tables of the flights first.
    static QMap<QString, int> RowsByTable(engine::Database& db)
    {
        QMap<QString, int> out;
        for (const QString& t : db.TableNames())
            out[t] = Count(db, t);
        return out;
    }
    static int LastSchemaPage(const QString& file)
    {
        sqlite3* db = nullptr;
        sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT max(pageno) FROM dbstat WHERE name IN ('sqlite_schema', 'sqlite_master', '_vl_tables')",
                           -1, &s, nullptr);
        const int last = s && sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int(s, 0) : 0;
        sqlite3_finalize(s);
        sqlite3_close(db);
        return last;
    }
};

} // namespace

// Damage of the year file as crashes leave it; the repair of the window keeps every row it
// can read, reports per table every row that is not in the repaired file, and keeps the
// readable rows that lost their master apart instead of dropping them.
TEST_F(FlightsFixer, RepairKeepsEveryReadableRowAndReportsEveryMissingOne)
{
    const QString file = TablesFileOf(YearDir(1));
    const QStringList books = {"MoKn", "PlKn", "PlUhr", "MoUhr"};
    Year().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const QMap<QString, int> before = RowsByTable(Year());
    for (const QString& t : books)
        ASSERT_GT(before.value(t), 50) << t.toStdString();
    KeepSoundYear();

    struct Damage {
        const char* Kind;
        std::function<void(QFile&, const QList<int>& leaves)> Apply;
        bool Catalog = false; // the layouts' pages are hit too
        bool Schema = false;  // only the schema's pages are hit: every row is kept
        bool Roots = false;   // only the books' roots are hit, pages of no row: every row is kept
    };
    const auto flipBytes = [](QFile& f, const QList<int>& leaves) {
        for (int i = 0; i < 16; ++i) {
            const qint64 at = qint64(leaves[(i * 5 + 1) % leaves.size()] - 1) * 4096 + 97 + (i * 251) % 3900;
            f.seek(at);
            const char c = f.read(1).at(0);
            f.seek(at);
            f.write(QByteArray(1, char(~c)));
        }
    };
    const auto overwritePages = [](QFile& f, const QList<int>& leaves, int n) {
        for (int i = 0; i < n; ++i) {
            f.seek(qint64(leaves[(i * 7 + 3) % leaves.size()] - 1) * 4096);
            f.write(QByteArray(4096, char(0xA5)));
        }
    };
    const Damage damages[] = {
        {"16 flipped bytes", flipBytes, true},
        {"16 flipped bytes on the schema's pages", flipBytes, false, true},
        {"the schema's pages overwritten", [&](QFile& f, const QList<int>& leaves) { overwritePages(f, leaves, 3); }, false, true},
        {"three zeroed pages", [](QFile& f, const QList<int>& leaves) {
             for (int i = 0; i < 3; ++i) {
                 f.seek(qint64(leaves[(i * 11 + 2) % leaves.size()] - 1) * 4096);
                 f.write(QByteArray(4096, char(0)));
             }
         }},
        {"one page", [&](QFile& f, const QList<int>& leaves) { overwritePages(f, leaves, 1); }},
        {"the books' roots zeroed", [](QFile& f, const QList<int>& roots) {
             for (int page : roots) {
                 f.seek(qint64(page - 1) * 4096);
                 f.write(QByteArray(4096, char(0)));
             }
         }, false, false, true},
        {"ten pages", [&](QFile& f, const QList<int>& leaves) { overwritePages(f, leaves, 10); }},
        {"cut file", [&](QFile& f, const QList<int>&) {
             // The tail of the file goes, as far as it holds rows and not the schema.
             const int schemaEnd = LastSchemaPage(file);
             const qint64 pages = f.size() / 4096;
             ASSERT_LT(schemaEnd, pages - 8);
             f.resize((pages - (pages - schemaEnd) / 2) * 4096);
         }},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.Kind);
        PutSoundYear();
        {
            const QList<int> leaves = d.Roots ? InteriorRoots(file, books)
                                              : TableLeafPages(file, d.Schema ? QStringList{"sqlite_schema"}
                                                                     : d.Catalog ? books + QStringList{"_vl_tables"} : books);
            ASSERT_GT(leaves.size(), d.Roots ? 2 : 10);
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            d.Apply(f, leaves);
        }


        QFile::remove(TDBFixer::LogFile());
        if (!DamagedDataDirectories(Data).isEmpty()) {
            // A file the engine cannot open: the start names it and repairs it.
            ASSERT_EQ(DamagedDataDirectories(Data), QStringList{YearDir(1)});
            Prompts.Answer = true;
            Prompts.Texts.clear();
            ASSERT_TRUE(OfferRepairOfDamagedFiles(Data));
            const QString summary = Prompts.Texts.value(0);
            const QStringList n = summary.mid(summary.indexOf(": zachráněno")).split(QRegularExpression("\\D+"), Qt::SkipEmptyParts);
            TDirectoryDatabase repaired(YearDir(1));
            int total = 0, now = 0;
            for (auto t = before.cbegin(); t != before.cend(); ++t) {
                total += t.value();
                now += Count(repaired.Db(), t.key());
            }
            EXPECT_EQ(n.value(0).toInt(), now) << summary.toStdString();
            // Every row is accounted for; where a table's loss cannot be counted the summary
            // says so and names the table, and where the untouched file is.
            EXPECT_LE(now + n.value(1).toInt() + n.value(2).toInt(), total) << summary.toStdString();
            if (!summary.contains("nelze zjistit"))
                EXPECT_EQ(now + n.value(1).toInt() + n.value(2).toInt(), total) << summary.toStdString();
            else
                EXPECT_TRUE(summary.contains(QDir::toNativeSeparators(file + ".bak"))) << summary.toStdString();
            for (auto t = before.cbegin(); t != before.cend(); ++t)
                if (Count(repaired.Db(), t.key()) + Count(repaired.Db(), "_vl_rejected WHERE tbl = '" + t.key() + "'") < t.value()) {
                    EXPECT_TRUE(summary.contains("Tabulka " + t.key() + ":")) << t.key().toStdString() << " " << summary.toStdString();
                }
            if (d.Schema) // every tree is told by the copy of the schema: every row is back in its table
                EXPECT_EQ(now, total) << "only the schema was hit: " << summary.toStdString();
            else
                EXPECT_LT(now, total);
            EXPECT_EQ(Count(repaired.Db(), "_vl_rejected"), n.value(2).toInt());
            for (const engine::TableCheck& c : repaired.Db().Verify())
                EXPECT_EQ(c.Level, 0) << c.Table.toStdString() << " " << c.Detail.toStdString();
            continue;
        }
        try {
            TSurvey s;
            Inventory(s);
            TDBFixer fixer(nullptr, &s);
            fixer.Params = {"allYears"};
            fixer.Execute(true);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "the repair window's run fails: " << e.what();
            continue;
        }
        const QStringList texts = LogTexts();
        ASSERT_EQ(texts.filter("nelze opravit").size() + texts.filter("nepodařilo opravit").size(), 0)
            << texts.join('\n').toStdString();

        TDirectoryDatabase repaired(YearDir(1));
        engine::Database& db = repaired.Db();
        for (const engine::TableCheck& c : db.Verify())
            EXPECT_EQ(c.Level, 0) << c.Table.toStdString() << " " << c.Detail.toStdString();
        const QMap<QString, int> after = RowsByTable(db);
        for (auto t = before.cbegin(); t != before.cend(); ++t) {
            const int now = after.value(t.key());
            const int rejected = Count(db, "_vl_rejected WHERE tbl = '" + t.key() + "'");
            // What the log says this table lost (0 without a summary line).
            int lost = 0, reportedRejected = 0;
            const QString path = PathText(YearDir(1), t.key());
            for (const QString& line : texts) {
                const QString head = "Soubor " + path + ": zachráněno ";
                if (line.startsWith(head)) {
                    const QStringList n = line.mid(head.size()).split(QRegularExpression("\\D+"), Qt::SkipEmptyParts);
                    EXPECT_EQ(n.value(0).toInt(), now) << t.key().toStdString();
                    lost = n.value(1).toInt();
                    reportedRejected = n.value(2).toInt();
                }
            }
            // A table whose loss cannot be counted is named so; every other one accounts for each row.
            const bool unknown = !texts.filter("Tabulka " + t.key() + ": zachráněno").filter("nelze zjistit").isEmpty();
            if (unknown)
                EXPECT_LE(now + reportedRejected, t.value()) << t.key().toStdString();
            else
                EXPECT_EQ(now + lost + reportedRejected, t.value())
                    << t.key().toStdString() << ": before " << t.value() << ", now " << now << ", reported lost " << lost
                    << ", rejected " << reportedRejected;
            EXPECT_EQ(reportedRejected, rejected) << t.key().toStdString() << texts.join('\n').toStdString();
            if (d.Roots) { // the leaves under a lost root come back to their table
                EXPECT_EQ(now, t.value()) << t.key().toStdString() << " " << texts.join('\n').toStdString();
            }
        }
        // A payer row whose flight was lost is kept apart with its reason, not dropped.
        const int payersApart = Count(db, "_vl_rejected WHERE tbl IN ('PlUhr', 'MoUhr') AND reason LIKE 'vazba%'");
        const int flightsLost = before["PlKn"] + before["MoKn"] - after["PlKn"] - after["MoKn"];
        if (flightsLost > 0 && std::string(d.Kind) != "cut file") {
            EXPECT_GT(payersApart, 0);
        }
    }
}

namespace {

// Every page of the schema's own tree, from the file itself.
QList<int> SchemaPages(const QString& file)
{
    QList<int> out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, "SELECT pageno FROM dbstat WHERE name = 'sqlite_schema' ORDER BY pageno", -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW)
        out << sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

void ZeroPage(const QString& file, int page)
{
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(qint64(page - 1) * 4096);
    f.write(QByteArray(4096, char(0)));
}

} // namespace

// The club with a shorter season: a rebuild for each page of the schema.
class SchemaPageFixer : public FlightsFixer {
protected:
    TClubSize Club() const override
    {
        TClubSize s = FlightsFixer::Club();
        s.Flights = 250;
        return s;
    }
};

// Whichever page of the year's schema is lost, the copy of the schema beside the file tells
// each tree's table: every table, look-alike layouts included, comes back whole, nothing is
// set aside, and the repair reports no loss.
TEST_F(SchemaPageFixer, EveryIntactTableIsRecoveredWholeWhicheverSchemaPageIsLost)
{
    const QMap<QString, int> before = RowsByTable(Year());
    for (const char* t : {"PlUhr", "MoUhr", "Platci", "VnejPohB", "Kvalifik", "Organizace"})
        ASSERT_TRUE(before.contains(t)) << t;
    KeepSoundYear();
    const QString file = TablesFileOf(YearDir(1));
    const QList<int> pages = SchemaPages(file);
    ASSERT_GT(pages.size(), 10);
    for (int page : pages) {
        SCOPED_TRACE(QString("schema page %1").arg(page).toStdString());
        PutSoundYear();
        ZeroPage(file, page);
        QList<engine::RebuildResult> results;
        try {
            results = engine::Database::RebuildDirectory(engine::Engine::Default(), YearDir(1), {}, KnownLayoutsOf(YearDir(1)));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        TDirectoryDatabase repaired(YearDir(1));
        for (const engine::RebuildResult& r : std::as_const(results)) {
            if (r.Apart) // pages of the free list, where the header that lists them is lost
                EXPECT_EQ(page, 1) << r.Table.toStdString();
            else
                EXPECT_TRUE(r.RowsLost == 0 && !r.LossUnknown && r.Rejected.isEmpty()) << r.Table.toStdString();
        }
        for (auto t = before.cbegin(); t != before.cend(); ++t)
            EXPECT_EQ(Count(repaired.Db(), t.key()), t.value()) << t.key().toStdString();
        EXPECT_EQ(Count(repaired.Db(), "_vl_rejected"), 0);
    }
}

// A tree whose schema entry is lost and that no copy of the schema names is never read into
// a table it merely fits (here a year table outside the catalogue with the fields of
// Clenstvi): it is kept whole in a table of its own and the repair names it.
TEST_F(FlightsFixer, ATreeNoTableCanBeToldForIsKeptApartNotReadIntoALookAlike)
{
    engine::TableDef alike = Year().GetTableDef("Clenstvi");
    alike.Name = "ClenstviStara";
    alike.PrimaryKey.clear();
    alike.Indexes.clear();
    alike.Links.clear();
    Year().CreateTable(alike);
    const int members = Count(Year(), "Clenstvi");
    ASSERT_GT(members, 0);
    while (Count(Year(), "ClenstviStara") < 490)
        Year().Exec(QString("INSERT INTO ClenstviStara SELECT * FROM Clenstvi LIMIT %1").arg(490 - Count(Year(), "ClenstviStara")));
    KeepSoundYear();
    const QString file = TablesFileOf(YearDir(1));
    int page = 0;
    for (int p : TableLeafPages(file, {"sqlite_schema"})) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        f.seek(qint64(p - 1) * 4096);
        if (f.read(4096).contains("ClenstviStara")) {
            page = p; // the page of its table's entry: the first that names it
            break;
        }
    }
    ASSERT_GT(page, 0);
    PutSoundYear();
    ZeroPage(file, page);
    QFile::remove(QDir(YearDir(1)).filePath(engine::SchemaCopyName)); // a file an older program wrote

    Prompts.Answer = true;
    Prompts.Texts.clear();
    ASSERT_TRUE(OfferRepairOfDamagedFiles(Data));
    const QString summary = Prompts.Texts.value(0);
    TDirectoryDatabase repaired(YearDir(1));
    EXPECT_EQ(Count(repaired.Db(), "Clenstvi"), members);
    EXPECT_EQ(Count(repaired.Db(), "_vl_rejected WHERE tbl = 'Clenstvi'"), 0);
    QString apart;
    for (const QString& t : Rows(repaired.Db(), "SELECT name FROM sqlite_master WHERE substr(name, 1, 14) = '_vl_recovered_'"))
        if (Count(repaired.Db(), t) == 490)
            apart = t;
    ASSERT_FALSE(apart.isEmpty()) << summary.toStdString();
    EXPECT_TRUE(summary.contains(Format(SRepairTreeApart, 490, apart))) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Tabulka ClenstviStara: zachráněno 0 záznamů")) << summary.toStdString();
}

// The central file is repaired with its own tables' layouts: where its schema and its
// layouts are both lost, the tables come back with the keys and rules a data set gives them.
TEST_F(Fixer, TheCentralFileIsRepairedWithItsOwnLayouts)
{
    QMap<QString, engine::TableDef> defs;
    QMap<QString, int> rows;
    for (const QString& t : Support().TableNames()) {
        defs[t] = Support().GetTableDef(t);
        rows[t] = Count(Support(), t);
    }
    ASSERT_TRUE(defs.contains("Obdobi"));
    Support().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    Main.reset();
    const QString file = TablesFileOf(SupportDir());
    for (int page : TableLeafPages(file, {"_vl_tables"}) + TableLeafPages(file, {"sqlite_schema"}).mid(0, 1))
        ZeroPage(file, page);
    ASSERT_EQ(DamagedDataDirectories(Data), QStringList{SupportDir()});
    Prompts.Answer = true;
    ASSERT_TRUE(OfferRepairOfDamagedFiles(Data));
    TDirectoryDatabase repaired(SupportDir());
    for (auto t = defs.cbegin(); t != defs.cend(); ++t) {
        SCOPED_TRACE(t.key().toStdString());
        const engine::TableDef now = repaired.Db().GetTableDef(t.key());
        EXPECT_EQ(now.Fields, t.value().Fields);
        EXPECT_EQ(now.PrimaryKey, t.value().PrimaryKey);
        EXPECT_EQ(now.Indexes, t.value().Indexes);
        EXPECT_EQ(Count(repaired.Db(), t.key()), rows[t.key()]);
    }
}

// An empty year file, or one that is no engine file, is never made into a new empty one: the
// opening names it and points to the restore, and the file stays as it is. Neither holds
// anything to save: the start offers no repair of it, and the repair window refuses it in
// Czech without touching it.
TEST_F(Fixer, AnEmptyOrForeignFileIsNeverWrittenOver)
{
    const QString file = TablesFileOf(YearDir(1));
    KeepSoundYear();
    for (const QByteArray& content : {QByteArray(), QByteArray("Výpis účtu za březen\n").repeated(100)}) {
        SCOPED_TRACE(content.size());
        Main.reset();
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(file + suffix);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        Main = std::make_unique<TMain>();
        Main->SetProgramDir(Tmp.File("program"));
        Main->Init(QStringList{});
        Main->Startup();
        QString error;
        try {
            Main->OpenDataDir(Data);
            Year().TableExists("KontaOzn");
        } catch (const std::exception& e) {
            error = ErrorText(e);
        }
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file))) << error.toStdString();
        EXPECT_TRUE(error.contains("Obnovte prosím data ze zálohy")) << error.toStdString();
        EXPECT_FALSE(error.contains("Částečná oprava")) << error.toStdString();
        EXPECT_EQ(BytesOf(file), content) << "the file is left as it was";
        EXPECT_EQ(DamagedDataDirectories(Data), QStringList{YearDir(1)}) << "the start names it";
        Prompts.Questions.clear();
        Prompts.Texts.clear();
        EXPECT_FALSE(OfferRepairOfDamagedFiles(Data));
        EXPECT_TRUE(Prompts.Questions.isEmpty()) << "no repair is offered";
        EXPECT_EQ(Prompts.Texts, QStringList{Format(content.isEmpty() ? SEmptyFileRestore : SForeignFileRestore,
                                                    QDir::toNativeSeparators(file))});
        EXPECT_EQ(BytesOf(file), content);

        QFile::remove(TDBFixer::LogFile());
        TSurvey s;
        s.AddGroup(YearDir(1), "ROK.001", 0);
        TDBFixer fixer(nullptr, &s);
        fixer.Params = {"workingDB", "ROK.001", "KontaOzn"};
        EXPECT_FALSE(fixer.Execute(true));
        const QStringList texts = LogTexts();
        if (!content.isEmpty()) {
            EXPECT_TRUE(texts.contains(Format(SForeignFileRestore, QDir::toNativeSeparators(file)))) << texts.join('\n').toStdString();
        }
        for (const QString& line : texts)
            EXPECT_FALSE(line.contains("database") || line.contains("file is")) << line.toStdString();
        EXPECT_EQ(BytesOf(file), content);
    }
    // A file whose header alone is damaged still has its tables: the opening offers the repair.
    Main.reset();
    PutSoundYear();
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.write(QByteArray(100, char(0)));
    }
    QString error;
    try {
        Start();
        Year().TableExists("KontaOzn");
    } catch (const std::exception& e) {
        error = ErrorText(e);
    }
    EXPECT_TRUE(error.contains("Částečná oprava")) << error.toStdString();
}
