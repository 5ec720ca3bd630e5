// The rebuild of a directory's file: all or nothing, with every key and link, and the rows
// that keys and links refuse kept apart.
#include "tests/platform/engine/EngineFixture.h"
#include "platform/engine/Connection.h"
#include <QFile>
#include <sqlite3.h>

using namespace engine;

namespace {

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
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(file).constData(), &db), SQLITE_OK);
    RegisterEngineFunctions(db, nullptr); // the triggers' functions, outside any transaction
    char* err = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    EXPECT_EQ(rc, SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
}

QByteArray FileBytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Rebuild : public EngineTest {
protected:
    // Lide <- Mouhr (link Osoba) <- Polozky (link Doklad); 20 persons, 20 bills, 20 items.
    QString MakeLinkedFile(const QString& name = "ROK.001")
    {
        const QString dir = Dir(name);
        auto e = NewEngine();
        Database& db = e->OpenDatabase("data", dir);
        TableDef lide = Persons();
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
        db.Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 20)"
                " INSERT INTO Lide(Indx, Jmeno) SELECT printf('%05d', i), 'Osoba ' || i FROM n");
        db.Exec("INSERT INTO Mouhr(Doklad, Osoba) SELECT 'D' || Indx, Indx FROM Lide");
        db.Exec("INSERT INTO Polozky(Doklad, Text) SELECT Doklad, 'Položka' FROM Mouhr");
        return dir;
    }
    static QString FileOf(const QString& dir) { return QDir(dir).filePath(TablesFileName); }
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
    EXPECT_EQ(byTable["Lide"].RowsSalvaged, 19);
    EXPECT_EQ(byTable["Mouhr"].RowsSalvaged, 19);
    EXPECT_EQ(byTable["Polozky"].RowsSalvaged, 19);
    for (const RebuildResult& r : results)
        EXPECT_EQ(r.RowsLost, 0) << r.Table.toStdString();
    QStringList rejected;
    for (const RebuildResult& r : results)
        for (const RejectedRow& row : r.Rejected)
            rejected << row.Table + " " + row.Key + " " + row.Reason.section(':', 0, 0).section(' ', 0, 0);
    rejected.sort();
    EXPECT_EQ(rejected, QStringList({"Lide '00003' klíč", "Lide '00021' klíč", "Mouhr 'D00007' vazba", "Polozky 7 vazba"}));

    // The rejected rows keep their values.
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM _vl_rejected WHERE tbl = 'Lide' AND json_extract(data, '$.Jmeno') = '''Dvojník'''"), 1);
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM _vl_rejected"), 4);

    // Keys, links and undo work again, and the check finds nothing.
    for (const TableCheck& c : db.Verify())
        EXPECT_EQ(c.Level, 0) << c.Table.toStdString() << " " << c.Detail.toStdString();
    EXPECT_EQ(RebuildErrorCode([&] { db.InsertRow("Lide", {"Indx", "Jmeno"}, {"00003", "Znovu"}); }), Code::KeyViolation);
    EXPECT_EQ(RebuildErrorCode([&] { db.InsertRow("Lide", {"Indx", "Jmeno"}, {"00030", "Osoba 5"}); }), Code::KeyViolation);
    EXPECT_EQ(RebuildErrorCode([&] { db.Exec("DELETE FROM Lide WHERE Indx = '00001'"); }), Code::MasterHasDetails);
    EXPECT_EQ(RebuildErrorCode([&] { db.InsertRow("Mouhr", {"Doklad", "Osoba"}, {"X", "00007"}); }), Code::MasterMissing);
    db.StartTransaction();
    db.Exec("DELETE FROM Polozky");
    db.Rollback();
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM Polozky"), 19);
    EXPECT_TRUE(QFile::exists(FileOf(dir) + ".bak"));

    // A second rebuild keeps the rejected rows of the first.
    db.Rebuild();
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
             RawSql(file, "UPDATE _vl_tables SET def = replace(def, '\"Lide\"', '\"Neni\"') WHERE name = 'Mouhr'");
         }},
        {"the first page overwritten",
         [](const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write(QByteArray(4096, char(0x5A)));
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString dir = MakeLinkedFile(QString("ROK.%1").arg(++n, 3, 10, QChar('0')));
        c.Damage(FileOf(dir));
        const QByteArray before = FileBytes(FileOf(dir));
        auto e = NewEngine();
        EXPECT_EQ(RebuildErrorCode([&] { Database::RebuildDirectory(*e, dir); }), Code::Corrupt);
        EXPECT_EQ(FileBytes(FileOf(dir)), before);
        EXPECT_EQ(QDir(dir).entryList({"Tables.vldb.*"}, QDir::Files), QStringList()) << "nothing left beside it";
    }
}

TEST_F(Rebuild, ADamagedHeaderIsMendedAndEveryRowKept)
{
    const QString dir = MakeLinkedFile();
    {
        QFile f(FileOf(dir));
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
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
    EXPECT_EQ(Scalar(db, "SELECT count(*) FROM Polozky p JOIN Mouhr m ON m.Doklad = p.Doklad JOIN Lide l ON l.Indx = m.Osoba"), 20);
}
