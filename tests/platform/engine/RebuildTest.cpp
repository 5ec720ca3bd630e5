// The rebuild of a directory's file: all or nothing, with every key and link, and the rows
// that keys and links refuse kept apart.
#include "tests/platform/engine/EngineFixture.h"
#include "platform/engine/SqlDialect.h"
#include "platform/engine/Connection.h"
#include "platform/engine/PageScan.h"
#include <QFile>
#include <QRegularExpression>
#include <sqlite3.h>

using namespace engine;

namespace {

// Makes small linked tables through the engine, damages the file beneath it with raw SQLite or
// byte writes, runs the rebuild and checks what comes back. MakeLinkedFile supplies the same three
// tables to each test, and its engine ends on return, so the damage meets a file that engine no
// longer has open. A fresh engine then rebuilds, either through an open Database or through the
// static RebuildDirectory, which needs only the directory. The tests compare row counts, rows set
// aside in _vl_rejected, the schema and the files left beside the data. This helper turns a raised
// engine error into its code, with 0 meaning that none was raised.
int RebuildErrorCode(const std::function<void()>& f)
{
    try {
        f();
    } catch (const EEngineError& e) {
        return e.ErrorCode();
    }
    return 0;
}

// Plain SQLite on the file, past the engine's keys and triggers (as damage would leave it).
void RawSql(const QString& file, const QString& sql)
{
    // The ASSERT in this function ends only the helper, not the calling test, so after a failed
    // open the caller runs on against an undamaged file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    RegisterEngineFunctions(db, nullptr); // the triggers' functions, outside any transaction
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    // On success err is still null, which sqlite3_free accepts, so one path serves both outcomes.
    sqlite3_free(err);
    sqlite3_close(db);
}

// An unreadable file and an empty one both give an empty array, so a comparison through this
// helper cannot tell the two apart.
QByteArray FileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Rebuild : public EngineTest {
protected:
    // Lide <- Mouhr (link Osoba) <- Polozky (link Doklad); 20 persons, 20 bills, 20 items.
    QString MakeLinkedFile(const QString& name = "ROK.001", int rows = 20)
    {
        const QString dir = Dir(name);
        auto e = NewEngine();
        Database& db = e->OpenDatabase("data", dir);
        TableDef lide = Persons();
        // The index on Jmeno is unique, which gives the tests a second way for a row to be refused
        // besides the primary key.
        lide.Indexes = {{"Jmeno", {"Jmeno"}, true, false}};
        db.CreateTable(lide);
        TableDef mouhr;
        mouhr.Name = "Mouhr";
        mouhr.Fields = {{"Doklad", FieldType::String, 10, true}, {"Osoba", FieldType::String, 5}};
        mouhr.PrimaryKey = {"Doklad"};
        mouhr.Links = {{"Osoba", {"Osoba"}, "Lide", false}};
        db.CreateTable(mouhr);
        TableDef polozky;
        polozky.Name = "Polozky";
        polozky.Fields = {{"Cislo", FieldType::AutoInc}, {"Doklad", FieldType::String, 10}, {"Text", FieldType::String, 20}};
        polozky.PrimaryKey = {"Cislo"};
        polozky.Links = {{"Doklad", {"Doklad"}, "Mouhr", false}};
        db.CreateTable(polozky);
        // Masters go in before their details because the links are checked on insert. With 20 rows
        // the keys run from '00001' to '00020', filling the five characters of Osoba, and the
        // names 'Osoba 1' to 'Osoba 20' differ, as the unique index requires.
        db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < " + QString::number(rows) + ")"
                " INSERT INTO Lide(Indx, Jmeno) SELECT printf('%05d', i), 'Osoba ' || i FROM n");
        db.Exec("INSERT INTO Mouhr(Doklad, Osoba) SELECT 'D' || Indx, Indx FROM Lide");
        // Cislo is left out so that it numbers itself. The tests count on item 7 belonging to bill
        // D00007, which names person 00007.
        db.Exec("INSERT INTO Polozky(Doklad, Text) SELECT Doklad, 'Položka' FROM Mouhr");
        return dir;
    }
    static QString FileOf(const QString& dir) { return QDir(dir).filePath(TablesFileName); }
    // Gives -1 when the query returns no row, so a missing answer cannot pass for a count of 0.
    static int64_t Scalar(Database& db, const QString& sql)
    {
        Cursor c = db.Query(sql);
        return c.Next() ? c.Int(0) : -1;
    }
};

} // namespace

TEST_F(Rebuild, RowsThatBreakAKeyOrLinkAreMovedApartAndTheSchemaIsWhole)
{
    const QString dir = MakeLinkedFile();
    // Keys and triggers gone, a duplicate key, a duplicate in a unique index and a person
    // deleted under the bill that names it (the bill's item then loses its master too).
    RawSql(FileOf(dir), "DROP INDEX \"Lide$PrimaryKey\"; DROP INDEX \"Lide$Jmeno\";"
                        " DROP TRIGGER \"_vl_ri_Mouhr_1_pd\"; DROP TRIGGER \"_vl_ri_Mouhr_1_pu\";"
                        " DROP TRIGGER \"_vl_ui_Lide\"; DROP TRIGGER \"_vl_uu_Lide\"; DROP TRIGGER \"_vl_ud_Lide\";"
                        " INSERT INTO Lide(Indx, Jmeno) VALUES('00003', 'Dvojník');"
                        " INSERT INTO Lide(Indx, Jmeno) VALUES('00021', 'Osoba 4');"
                        " DELETE FROM Lide WHERE Indx = '00007'");

    auto e = NewEngine();
    Database& db = e->OpenDatabase("data", dir);
    QStringList damaged;
    // Polozky is not expected here: bill D00007 is still in Mouhr, so item 7 still has its master.
    // It loses it only when the rebuild sets the bill aside.
    for (const TableCheck& c : db.Verify())
        if (c.Level != 0)
            damaged << c.Table;
    EXPECT_EQ(damaged, QStringList({"Lide", "Mouhr"})) << "missing keys and triggers are damage";

    QList<std::pair<int, int>> steps;
    const QList<RebuildResult> results = db.Rebuild([&](int done, int total) { steps << std::pair{done, total}; });
    EXPECT_EQ(steps, (QList<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}})) << "progress per table";

    QMap<QString, RebuildResult> byTable;
    for (const RebuildResult& r : results)
        byTable[r.Table] = r;
    ASSERT_EQ(byTable.size(), 3);
    // Lide had 20 rows, gained two and lost one by the DELETE, which makes 21; two of those are
    // refused, so 19 stay. Mouhr and Polozky each go from 20 to 19 through the missing person
    // 00007.
    EXPECT_EQ(byTable["Lide"].RowsSalvaged, 19);
    EXPECT_EQ(byTable["Mouhr"].RowsSalvaged, 19);
    EXPECT_EQ(byTable["Polozky"].RowsSalvaged, 19);
    // A row set aside is not a lost one: RowsLost stays 0 although four rows were rejected.
    for (const RebuildResult& r : results)
        EXPECT_EQ(r.RowsLost, 0) << r.Table.toStdString();
    // Each reason is cut to its first word, the kind of rule broken, so the test does not depend
    // on the rest of the wording. Sorting makes the order of the results irrelevant.
    QStringList rejected;
    for (const RebuildResult& r : results)
        for (const RejectedRow& row : r.Rejected)
            rejected << row.Table + " " + row.Key + " " + row.Reason.section(':', 0, 0).section(' ', 0, 0);
    rejected.sort();
    // '00003' repeats a primary key, while '00021' has a new key but repeats the name 'Osoba 4'.
    // Refusals cascade: bill D00007 goes for want of its person, then item 7 for want of its bill.
    // Keys appear as SQL literals, text in quotes and numbers bare.
    EXPECT_EQ(rejected, QStringList({"Lide '00003' klíč", "Lide '00021' klíč", "Mouhr 'D00007' vazba", "Polozky 7 vazba"}));

    // The rejected rows keep their values.
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM _vl_rejected WHERE tbl = 'Lide' AND json_extract(data, '$.Jmeno') = '''Dvojník'''"), 1);
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM _vl_rejected"), 4);

    // Keys, links and undo work again, and the check finds nothing.
    for (const TableCheck& c : db.Verify())
        EXPECT_EQ(c.Level, 0) << c.Table.toStdString() << " " << c.Detail.toStdString();
    // The four refusals prove that each dropped rule is back: 00003 is taken in the primary key,
    // 'Osoba 5' in the unique index, person 00001 still has a bill, and person 00007 no longer
    // exists for a bill to name.
    EXPECT_EQ(RebuildErrorCode([&] { db.InsertRow("Lide", {"Indx", "Jmeno"}, {"00003", "Znovu"}); }), Code::KeyViolation);
    EXPECT_EQ(RebuildErrorCode([&] { db.InsertRow("Lide", {"Indx", "Jmeno"}, {"00030", "Osoba 5"}); }), Code::KeyViolation);
    EXPECT_EQ(RebuildErrorCode([&] { db.Exec("DELETE FROM Lide WHERE Indx = '00001'"); }), Code::MasterHasDetails);
    EXPECT_EQ(RebuildErrorCode([&] { db.InsertRow("Mouhr", {"Doklad", "Osoba"}, {"X", "00007"}); }), Code::MasterMissing);
    // Rolling back the deletion of the whole table shows that changes to the rebuilt table are
    // recorded for undo: all 19 rows must return.
    db.StartTransaction();
    db.Exec("DELETE FROM Polozky");
    db.Rollback();
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM Polozky"), 19);
    EXPECT_TRUE(QFile::exists(FileOf(dir) + ".bak"));

    // A second rebuild keeps the rejected rows of the first.
    db.Rebuild();
    // The second rebuild meets no refused rows of its own, so the four can only be those carried
    // over from the first file.
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM _vl_rejected"), 4);
}

TEST_F(Rebuild, AFileThatCannotBeRebuiltWholeStaysAsItWas)
{
    struct Case {
        const char* Name;
        std::function<void(const QString& file)> Damage;
    };
    const QList<Case> cases = {
        {"a link to a table the catalog does not know",
         [](const QString& file) {
             // Only the catalog's definition of Mouhr is changed, so its link names a table that
             // does not exist. The pages and rows stay sound, yet the link cannot be made, and the
             // whole rebuild has to be refused.
             RawSql(file, "UPDATE _vl_tables SET def = replace(def, '\"Lide\"', '\"Neni\"') WHERE name = 'Mouhr'");
         }},
        {"every page overwritten",
         [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // ReadWrite does not truncate, so the write starts at offset 0 and covers the old
             // length exactly: the size stays and no page keeps its content.
             f.write(QByteArray(int(f.size()), char(0x5A)));
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString dir = MakeLinkedFile(QString("ROK.%1").arg(++n, 3, 10, QChar('0')));
        c.Damage(FileOf(dir));
        // Taken after the damage, since the promise is that a failed rebuild leaves the damaged
        // file byte for byte as it found it.
        const QByteArray before = FileBytes(FileOf(dir));
        auto e = NewEngine();
        EXPECT_EQ(RebuildErrorCode([&] { Database::RebuildDirectory(*e, dir); }), Code::Corrupt);
        EXPECT_EQ(FileBytes(FileOf(dir)), before);
        // The pattern needs a dot after the file's name, so it skips the data file itself and
        // catches a backup or a half-made new file.
        EXPECT_EQ(QDir(dir).entryList({"Tables.vldb.*"}, QDir::Files), QStringList()) << "nothing left beside it";
    }
}

// The statement of a table's schema entry is the file's, not the program's: the rebuild makes
// the table it describes, with its rows, and runs nothing else the entry holds.
TEST_F(Rebuild, ATableStatementOfTheFileRunsNothingButTheTable)
{
    const QString dir = MakeLinkedFile();
    // This path can come into being only if the ATTACH inside the schema entry is executed, so its
    // absence is the proof that it was not.
    const QString evil = Tmp.File("written-by-the-file.db");
    const QString entry = "CREATE TABLE Poznamky(Text TEXT); ATTACH '" + evil + "' AS cizi; CREATE TABLE cizi.t(a);"
                          " DROP TABLE Lide";
    // The table is made and filled first and its entry rewritten afterwards, so two real rows lie
    // on its pages under a statement text that holds four statements.
    RawSql(FileOf(dir), "CREATE TABLE Poznamky(Text TEXT); INSERT INTO Poznamky VALUES('první'), ('druhá');"
                        " PRAGMA writable_schema = ON;"
                        " UPDATE sqlite_master SET sql = " + QuoteText(entry) + " WHERE name = 'Poznamky';"
                        " PRAGMA writable_schema = OFF;");
    auto e = NewEngine();
    QMap<QString, int64_t> rows;
    for (const RebuildResult& r : Database::RebuildDirectory(*e, dir))
        rows[r.Table] = r.RowsSalvaged;
    // Poznamky was made past the engine, yet it is rebuilt and reported like the others. Lide
    // keeping its 20 rows shows that the DROP TABLE in the entry did not run.
    EXPECT_EQ(rows, (QMap<QString, int64_t>{{"Lide", 20}, {"Mouhr", 20}, {"Polozky", 20}, {"Poznamky", 2}}));
    EXPECT_FALSE(QFile::exists(evil));
    Database& db = e->OpenDatabase("data", dir);
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM Poznamky"), 2);
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM Lide"), 20);
}

TEST_F(Rebuild, ADamagedHeaderIsMendedAndEveryRowKept)
{
    const QString dir = MakeLinkedFile();
    {
        QFile f(FileOf(dir));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // SQLite's file header is the first 100 bytes of page 1. The schema's b-tree starts right
        // after it, so every row and table definition is still there to be read.
        f.write(QByteArray(100, char(0)));
    }
    QString why;
    EXPECT_FALSE(IsReadableTablesFile(FileOf(dir), &why));
    EXPECT_FALSE(why.isEmpty());

    auto e = NewEngine();
    const QList<RebuildResult> results = Database::RebuildDirectory(*e, dir);
    ASSERT_EQ(results.size(), 3);
    for (const RebuildResult& r : results) {
        EXPECT_EQ(r.RowsSalvaged, 20) << r.Table.toStdString();
        EXPECT_TRUE(r.Rejected.isEmpty());
    }
    EXPECT_TRUE(IsReadableTablesFile(FileOf(dir)));
    Database& db = e->OpenDatabase("data", dir);
    for (const TableCheck& c : db.Verify())
        EXPECT_EQ(c.Level, 0) << c.Table.toStdString();
    // The join counts an item only if its bill and that bill's person are found, so 20 shows that
    // the keys still match across the tables, not just that the rows exist.
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM Polozky p JOIN Mouhr m ON m.Doklad = p.Doklad JOIN Lide l ON l.Indx = m.Osoba"), 20);
}

TEST_F(Rebuild, AKillAtAnyStepOfTheSwapLeavesTheOldOrTheRebuiltData)
{
    // The marked steps, and the end of a rebuild that was not killed.
    for (const char* step : {"marked", "backup", "log", "placed", ""}) {
        SCOPED_TRACE(step);
        // The unkilled run has an empty step name, so its directory is called ROK.end; every other
        // step names its own directory.
        const QString dir = MakeLinkedFile(QString("ROK.%1").arg(QString(step).isEmpty() ? "end" : step));
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VL_ENGINE_CHILD", "rebuild-kill");
        env.insert("VL_ENGINE_DIR", dir);
        env.insert("VL_ENGINE_NET", NetDir());
        env.insert("VL_ENGINE_EXTRA", step);
        child.setProcessEnvironment(env);
        // The child is this same test program, limited to one test that learns its task from the
        // environment. A separate process is needed because the kill must end the whole process
        // without any cleanup.
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=EngineChild.Run"});
        ASSERT_TRUE(child.waitForFinished(60000));
        // A named step must end in a crash and the empty one in a normal exit. Without this check,
        // a step that was never reached would pass as a survived kill.
        EXPECT_EQ(child.exitStatus() == QProcess::CrashExit, *step != 0) << child.readAllStandardError().constData();

        // Every opener sees the whole data: a plain read of the file, a copy of its pages
        // and the engine's open, which finishes the swap.
        sqlite3* plain = nullptr;
        // This read must come before the engine opens the directory, because that open finishes
        // the swap and would hide a state in which a plain reader finds no whole file. Both the
        // old and the rebuilt data hold 20 items, so either is accepted.
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(FileOf(dir)).constData(), &plain, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* q = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(plain, "SELECT count(*) FROM Polozky", -1, &q, nullptr), SQLITE_OK);
        ASSERT_EQ(sqlite3_step(q), SQLITE_ROW);
        EXPECT_EQ(sqlite3_column_int(q, 0), 20);
        sqlite3_finalize(q);
        sqlite3_close(plain);
        auto e = NewEngine();
        e->SnapshotDirectory(dir, Tmp.File(QString("copy-%1.vldb").arg(step)));
        Database& db = e->OpenDatabase("data", dir);
        for (const char* table : {"Lide", "Mouhr", "Polozky"})
            EXPECT_EQ(Scalar(db, QString("SELECT count(*) FROM %1").arg(table)), 20) << table;
        for (const TableCheck& c : db.Verify())
            EXPECT_EQ(c.Level, 0) << c.Table.toStdString() << " " << c.Detail.toStdString();
        // Checked only after the engine has opened the directory, since leftovers of the swap may
        // exist until then.
        EXPECT_EQ(QDir(dir).entryList({"Tables.vldb.new*", "Tables.vldb.swap"}, QDir::Files), QStringList()) << "the swap is done";
        EXPECT_TRUE(QFile::exists(FileOf(dir) + ".bak")) << "the old file stays beside";
    }
}

TEST_F(Rebuild, AMissingFileOfAYearIsAnErrorAndNoEmptyFileIsMade)
{
    struct Case {
        const char* Name;
        bool Required;    // the data list the directory as a year
        const char* Left; // what lies beside the missing file
        bool Refused;
    };
    const QList<Case> cases = {
        {"a year of the data", true, nullptr, true},
        {"the backup of a rebuild beside it", false, "Tables.vldb.bak", true},
        {"a new directory", false, nullptr, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString dir = Dir(QString("ROK.%1").arg(++n, 3, 10, QChar('0')));
        if (c.Left) {
            QFile f(QDir(dir).filePath(c.Left));
            // Opening for writing creates an empty file. Its mere presence is what the case tests;
            // the content plays no part.
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
        auto e = NewEngine();
        // Must be said before the database is opened, as it decides whether a missing file is an
        // error or the start of a new directory.
        if (c.Required)
            e->RequireTablesFile(dir);
        QString message;
        try {
            e->OpenDatabase("data", dir).TableNames();
        } catch (const EEngineError& err) {
            EXPECT_EQ(err.ErrorCode(), Code::DatabaseMissing);
            message = err.Message();
        }
        // The message doubles as the sign that an error was raised: it stays empty when nothing
        // was thrown.
        EXPECT_EQ(!message.isEmpty(), c.Refused);
        EXPECT_EQ(QFile::exists(FileOf(dir)), !c.Refused);
        if (c.Refused) {
            EXPECT_TRUE(message.contains(QDir::toNativeSeparators(FileOf(dir)))) << message.toStdString();
        }
    }
}

namespace {

// Pages of the schema or of tables' b-trees, as the sound file lays them out.
QList<int> PagesOf(const QString& file, const QString& where)
{
    // Page numbers count from 1. If the query cannot be prepared, s stays null and the list is
    // empty; callers must not pass on an empty list, because the two damage functions below take a
    // remainder by its size.
    QList<int> out;
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db, ("SELECT pageno FROM dbstat WHERE " + where + " ORDER BY pageno").toUtf8().constData(), -1, &s, nullptr);
    while (s && sqlite3_step(s) == SQLITE_ROW)
        out << sqlite3_column_int(s, 0);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return out;
}

// Spreads single-byte damage over the pages. For i = 1 it takes list index 6 (wrapped to the
// list's size) and offset 120 + 251 = 371. Offsets stay between 120 and 4019, inside a 4096-byte
// page and past the 100-byte file header on page 1. With 16 flips no offset repeats, so no flip
// undoes another.
void FlipBytes(QFile& f, const QList<int>& pages, int count)
{
    for (int i = 0; i < count; ++i) {
        const qint64 at = qint64(pages[(i * 5 + 1) % pages.size()] - 1) * 4096 + 120 + (i * 251) % 3900;
        f.seek(at);
        const char c = f.read(1).at(0);
        // Reading moved the position on by one, so it is set back before writing. Inverting all
        // bits guarantees that the byte really changes.
        f.seek(at);
        f.write(QByteArray(1, char(~c)));
    }
}

// Steps through the list by 7 from index 3, wrapping round: with 10 pages, three rounds hit
// indexes 3, 0 and 7. For the list {1} the index is 0, so the first page of the file is cleared.
void ZeroPages(QFile& f, const QList<int>& pages, int count)
{
    for (int i = 0; i < count; ++i) {
        f.seek(qint64(pages[(i * 7 + 3) % pages.size()] - 1) * 4096);
        f.write(QByteArray(4096, char(0)));
    }
}

} // namespace

// Damage as crashes and disks leave it. The rebuild keeps every row on an intact page, also
// when the schema's own pages are hit (the tables are then found on the pages and their
// layouts come from the caller), and its report accounts for every row of every table: kept,
// lost, set aside, or a loss that cannot be counted.
TEST_F(Rebuild, EveryKindOfDamageKeepsTheReadableRowsAndReportsTheRest)
{
    struct Case {
        const char* Name;
        std::function<void(const QString& file, QFile& f)> Damage;
        bool AllKept; // no row is on a damaged page
    };
    const QList<Case> cases = {
        {"flipped bytes on the schema's pages",
         [](const QString& file, QFile& f) { FlipBytes(f, PagesOf(file, "name = 'sqlite_schema'"), 16); }, true},
        {"the schema's first page zeroed", [](const QString&, QFile& f) { ZeroPages(f, {1}, 1); }, true},
        {"flipped bytes on table pages",
         [](const QString& file, QFile& f) { FlipBytes(f, PagesOf(file, "name IN ('Lide', 'Polozky') AND pagetype = 'leaf'"), 16); },
         false},
        {"three zeroed table pages",
         [](const QString& file, QFile& f) { ZeroPages(f, PagesOf(file, "name = 'Polozky' AND pagetype = 'leaf'"), 3); }, false},
        {"zeroed pages of the schema and of a table",
         [](const QString& file, QFile& f) {
             // The table's pages go first: finding them by name needs the schema, which the next
             // step damages.
             ZeroPages(f, PagesOf(file, "name = 'Mouhr' AND pagetype = 'leaf'"), 2);
             ZeroPages(f, PagesOf(file, "name = 'sqlite_schema' AND pagetype = 'leaf'"), 1);
         }, false},
        {"the file cut to half", [](const QString&, QFile& f) { f.resize(f.size() / 2 / 4096 * 4096); }, false},
    };
    const QMap<QString, int64_t> before = {{"Lide", 600}, {"Mouhr", 600}, {"Polozky", 600}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // 600 rows rather than 20, so that the tables spread over more pages and damage to a few
        // of them leaves others intact.
        const QString dir = MakeLinkedFile(QString("ROK.%1").arg(++n, 3, 10, QChar('0')), 600);
        // The layouts are read while the file is still sound, and handed to the rebuild for the
        // cases where the schema's own pages cannot tell them.
        QList<TableDef> known;
        {
            auto e = NewEngine();
            Database& db = e->OpenDatabase("data", dir);
            for (const QString& t : before.keys())
                known << db.GetTableDef(t);
        }
        {
            // The inner block closes the file, so the damage is written out before the rebuild
            // reads it.
            QFile f(FileOf(dir));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            c.Damage(FileOf(dir), f);
        }
        auto e = NewEngine();
        QList<RebuildResult> results;
        try {
            results = Database::RebuildDirectory(*e, dir, {}, known);
        } catch (const EEngineError& err) {
            ADD_FAILURE() << err.Message().toStdString();
            // A refused rebuild fails this case but lets the remaining kinds of damage run.
            continue;
        }
        Database& db = e->OpenDatabase("data", dir);
        for (const TableCheck& check : db.Verify())
            EXPECT_EQ(check.Level, 0) << check.Table.toStdString() << " " << check.Detail.toStdString();
        int64_t kept = 0;
        for (auto t = before.cbegin(); t != before.cend(); ++t) {
            const int64_t now = Scalar(db, "SELECT count(*) FROM " + t.key());
            const int64_t apart = Scalar(db, "SELECT count(*) FROM _vl_rejected WHERE tbl = '" + t.key() + "'");
            kept += now;
            // Starts out blank, so a table missing from the report is caught by the name check
            // below rather than compared with another table's numbers.
            RebuildResult r;
            for (const RebuildResult& x : results)
                if (x.Table == t.key())
                    r = x;
            ASSERT_EQ(r.Table, t.key());
            EXPECT_EQ(r.RowsSalvaged, now) << t.key().toStdString();
            if (c.AllKept) {
                EXPECT_EQ(now, t.value()) << t.key().toStdString();
            }
            // With an exact count the sum must come out: 550 rows kept and 20 set aside out of 600
            // demand RowsLost = 30. Where the loss cannot be counted, the rows found may only not
            // exceed 600, which still catches rows appearing twice.
            if (r.LossUnknown)
                EXPECT_LE(now + apart, t.value()) << t.key().toStdString();
            else
                EXPECT_EQ(now + r.RowsLost + apart, t.value()) << t.key().toStdString() << ": lost " << r.RowsLost;
        }
        // 1800 is three tables of 600. Falling below it proves that the damage really hit rows, so
        // the case is not passing on an intact file.
        if (!c.AllKept) {
            EXPECT_LT(kept, 1800) << "the damage took rows";
        }
    }

    // A file with nothing in it is not made into a year without tables.
    const QString dir = Dir("ROK.empty");
    { QFile f(FileOf(dir)); ASSERT_TRUE(f.open(QIODevice::WriteOnly)); }
    auto e = NewEngine();
    EXPECT_EQ(RebuildErrorCode([&] { Database::RebuildDirectory(*e, dir); }), Code::Corrupt);
    // The refusal must also leave the empty file in place, still empty and with nothing beside it.
    EXPECT_EQ(QFileInfo(FileOf(dir)).size(), 0);
    EXPECT_EQ(QDir(dir).entryList({"Tables.vldb.*"}, QDir::Files), QStringList());
}

// A rebuild makes the schema the engine makes: every table, index and trigger with the
// statement it has in a file made table by table, the schema's version as its statements
// count it, and the copy of the schema beside the file as the new file has it.
TEST_F(Rebuild, TheRebuiltSchemaIsTheOneTheEngineMakes)
{
    const QString dir = MakeLinkedFile();
    const auto entries = [&] {
        QStringList out;
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(FileOf(dir)).constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* s = nullptr;
        // ifnull matters because automatic indexes have no statement, and one NULL would turn the
        // whole joined text into NULL. _vl_rejected is left out as the rebuild's own addition, and
        // the sort makes the two lists comparable.
        sqlite3_prepare_v2(db, "SELECT type || '|' || name || '|' || tbl_name || '|' || ifnull(sql, '') FROM sqlite_master"
                               " WHERE name <> '_vl_rejected' ORDER BY type, name", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)));
        sqlite3_finalize(s);
        sqlite3_close(db);
        return out;
    };
    const QStringList made = entries();
    // 3 triggers for each of 3 tables and 4 for each of 2 links, 17 in all. Fixing the number
    // first keeps the later comparison from passing on two equally incomplete schemas.
    ASSERT_EQ(made.filter(QRegularExpression("^trigger\\|")).size(), 3 * 3 + 2 * 4) << made.join('\n').toStdString();

    auto e = NewEngine();
    Database::RebuildDirectory(*e, dir);
    EXPECT_EQ(entries(), made);

    // The copy of the schema is the new file's.
    const SchemaCopy copy = ReadSchemaCopy(FileOf(dir));
    EXPECT_TRUE(copy.Proven);
    Database& db = e->OpenDatabase("data", dir);
    // The copy must carry the version SQLite itself reports for the new file, not that of the file
    // it replaced.
    EXPECT_EQ(copy.Version, Scalar(db, "PRAGMA schema_version"));
    EXPECT_EQ(copy.Entries.size(), Scalar(db, "SELECT count(*) FROM sqlite_master WHERE type IN ('table', 'index')"));
    // Each entry must match one schema row in type, name, root page and statement. IS is used
    // instead of = because an automatic index has a NULL statement, and NULL = NULL would not
    // count as a match.
    for (const SchemaCopyEntry& entry : copy.Entries)
        EXPECT_EQ(Scalar(db, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = %1 AND name = %2 AND rootpage = %3 AND sql IS %4")
                                 .arg(QuoteText(entry.Type), QuoteText(entry.Name)).arg(entry.Root)
                                 .arg(entry.Sql.isEmpty() ? QStringLiteral("NULL") : QuoteText(entry.Sql))),
                  1) << entry.Name.toStdString();
}
