// Every page of a year's file and of the central file lost in turn: the repair keeps every row
// on the other pages, in its own table.
#include "maintenance/DirectoryFiles.h"
#include "platform/engine/PageScan.h"
#include "tests/maintenance/MaintenanceFixture.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <iostream>
#include <sqlite3.h>

namespace {

// Plain SQLite on a closed file, read only.
class RawFile {
public:
    explicit RawFile(const QString& file)
    {
        sqlite3_open_v2(QFile::encodeName(file).constData(), &Db, SQLITE_OPEN_READONLY, nullptr);
    }
    ~RawFile() { sqlite3_close_v2(Db); }
    QList<QStringList> Rows(const QString& sql) const
    {
        QList<QStringList> out;
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(Db, sql.toUtf8().constData(), -1, &s, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql.toStdString() << ": " << sqlite3_errmsg(Db);
            return out;
        }
        while (sqlite3_step(s) == SQLITE_ROW) {
            QStringList row;
            for (int i = 0; i < sqlite3_column_count(s); ++i)
                row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)));
            out << row;
        }
        sqlite3_finalize(s);
        return out;
    }
    QStringList Column(const QString& sql) const
    {
        QStringList out;
        for (const QStringList& r : Rows(sql))
            out << r.value(0);
        return out;
    }

private:
    sqlite3* Db = nullptr;
};

// The data's tables of a file with each row as the text of its values.
QMap<QString, QList<QString>> RowsOfTables(const RawFile& f)
{
    QMap<QString, QList<QString>> out;
    QMap<QString, QStringList> values; // the columns of every table, in one look
    for (const QStringList& r : f.Rows("SELECT m.name, c.name FROM sqlite_master m, pragma_table_info(m.name) c"
                                       " WHERE m.type = 'table' AND substr(m.name, 1, 4) <> '_vl_'"
                                       " AND substr(m.name, 1, 7) <> 'sqlite_' ORDER BY m.name, c.cid"))
        values[r[0]] << QString("quote(\"%1\")").arg(r[1]);
    for (auto t = values.cbegin(); t != values.cend(); ++t)
        out[t.key()] = f.Column(QString("SELECT %1 FROM \"%2\"").arg(t.value().join("||'|'||"), t.key()));
    return out;
}

QMap<QString, QList<QString>> RowsOfTables(const QString& file) { return RowsOfTables(RawFile(file)); }

// What each page of a sound file holds: the table it belongs to and the rows that go with it.
struct PageContent {
    QString Table;
    QString Type; // "leaf", "internal", "overflow"; empty for a page of no tree
    int Rows = 0; // rows of the table lost with the page
};

QMap<int, PageContent> PagesOf(const QString& file)
{
    RawFile f(file);
    QMap<int, PageContent> out;
    // dbstat names a tree's table, or an index's (then its table is its tbl_name)
    for (const QStringList& r : f.Rows("SELECT d.pageno, coalesce(m.tbl_name, d.name), d.pagetype, d.ncell,"
                                       " coalesce(m.type, 'table') FROM dbstat d LEFT JOIN sqlite_master m ON m.name = d.name")) {
        PageContent& c = out[r[0].toInt()];
        c.Table = r[1];
        c.Type = r[2];
        if (r[4] == "table")
            c.Rows = r[2] == "leaf" ? r[3].toInt() : r[2] == "overflow" ? 1 : 0;
    }
    return out;
}

// The master table of each link a rejected row names ("vazba X na tabulku P").
QString MasterOfReason(const QString& reason)
{
    const int at = reason.indexOf(" na tabulku ");
    return reason.startsWith("vazba ") && at > 0 ? reason.mid(at + 12).trimmed() : QString();
}

class PageSweep : public MaintenanceTest {
protected:
    void SetUp() override
    {
        if (OnServer)
            GTEST_SKIP() << "the pages of a folder's table file: the server keeps no table files";
        MaintenanceTest::SetUp();
    }
    // A club small enough that every page of its files is lost once within a few minutes,
    // large enough that its main tables span pages under interior pages.
    TClubSize Club() const override
    {
        if (qEnvironmentVariable("VOLARION_PAGE_SWEEP") == QLatin1String("demo"))
            return DemoClub();
        TClubSize s{30, 4, 4, 1};
        s.Gliders = 2;
        s.TowPlanes = 1;
        s.Ultralights = 1;
        s.Stocks = 1;
        s.Supplies = 4;
        s.BankDocuments = 40;
        s.CashDocuments = 30;
        s.InternalMovements = 10;
        s.Flights = 120;
        return s;
    }

    // Each page of dir's file zeroed in turn and the directory rebuilt as its repair does;
    // at least interiorTables of its tables span pages under interior pages.
    void Sweep(const QString& dir, int interiorTables)
    {
        const QString file = TablesFileOf(dir);
        const QString sound = Tmp.File("sound-" + QFileInfo(dir).fileName());
        QDir().mkpath(sound);
        for (const char* name : {engine::TablesFileName, engine::SchemaCopyName})
            ASSERT_TRUE(QFile::copy(QDir(dir).filePath(name), QDir(sound).filePath(name))) << name;
        const QMap<QString, QList<QString>> before = RowsOfTables(file);
        const QMap<int, PageContent> pages = PagesOf(file);
        QSet<QString> indexed;
        QSet<QString> interior;
        for (const QString& t : RawFile(file).Column("SELECT DISTINCT tbl_name FROM sqlite_master WHERE type = 'index'"))
            indexed << t;
        for (const PageContent& c : pages)
            if (c.Type == "internal" && before.contains(c.Table))
                interior << c.Table;
        ASSERT_GE(interior.size(), interiorTables) << "tables under interior pages";
        const int count = int(QFileInfo(file).size() / 4096);
        // A shard of the pages ("2/3": every third page from the second) for a run in parts.
        const QStringList shard = qEnvironmentVariable("VOLARION_PAGE_SWEEP_SHARD", "1/1").split('/');
        const int first = shard.value(0).toInt(), step = std::max(1, shard.value(1).toInt());
        const QList<engine::TableDef> known = KnownLayoutsOf(dir);
        int swept = 0, lostRows = 0, unknown = 0, failed = 0;
        for (int page = std::max(1, first); page <= count; page += step) {
            SCOPED_TRACE(QString("page %1 (%2 %3)").arg(page).arg(pages.value(page).Table, pages.value(page).Type).toStdString());
            for (const char* suffix : {"", "-wal", "-shm", ".bak"})
                QFile::remove(file + suffix);
            for (const char* name : {engine::TablesFileName, engine::SchemaCopyName}) {
                QFile::remove(QDir(dir).filePath(name));
                ASSERT_TRUE(QFile::copy(QDir(sound).filePath(name), QDir(dir).filePath(name)));
                QFile::setPermissions(QDir(dir).filePath(name), QFile::ReadOwner | QFile::WriteOwner);
            }
            {
                QFile f(file);
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                f.seek(qint64(page - 1) * 4096);
                f.write(QByteArray(4096, char(0)));
            }
            ++swept;
            QList<engine::RebuildResult> results;
            try {
                results = engine::Database::RebuildDirectory(engine::Engine::Default(), dir, {}, known);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
                ++failed;
                continue;
            }
            const PageContent hit = pages.value(page);
            const auto lostOf = [&](const QString& t) { return hit.Table.compare(t, Qt::CaseInsensitive) == 0 ? hit.Rows : 0; };
            lostRows += hit.Rows;
            const RawFile repaired(file); // its schema read once for both looks
            const QMap<QString, QList<QString>> after = RowsOfTables(repaired);
            // A row is set aside only when its master was on the lost page, or was set aside so.
            QMap<QString, int> apart;
            QMap<QString, QSet<QString>> mastersOf;
            for (const QStringList& r : repaired.Rows("SELECT tbl, reason FROM _vl_rejected")) {
                ++apart[r[0]];
                mastersOf[r[0]] << MasterOfReason(r[1]);
            }
            QSet<QString> shaken;
            if (hit.Rows)
                shaken << hit.Table;
            for (bool grew = true; grew;) {
                grew = false;
                for (auto m = mastersOf.cbegin(); m != mastersOf.cend(); ++m)
                    if (!shaken.contains(m.key()) && m.value().intersects(shaken))
                        grew = (shaken << m.key(), true);
            }
            for (auto m = mastersOf.cbegin(); m != mastersOf.cend(); ++m)
                EXPECT_TRUE(shaken.contains(m.key())) << m.key().toStdString() << " set aside, its masters "
                                                      << QStringList(m.value().values()).join(", ").toStdString() << " whole";
            // A row whose last overflow page is zeroed may read with zeros for its tail: it is
            // kept in its own table, changed, as nothing tells it.
            QSet<QString> keptChanged;
            for (auto t = before.cbegin(); t != before.cend(); ++t) {
                const QList<QString> now = after.value(t.key());
                const QSet<QString> was(t.value().cbegin(), t.value().cend());
                int foreign = 0;
                for (const QString& row : now)
                    foreign += !was.contains(row);
                if (hit.Type == "overflow" && lostOf(t.key()) == 1 && foreign == 1) {
                    keptChanged << t.key();
                    foreign = 0;
                }
                EXPECT_EQ(foreign, 0) << t.key().toStdString() << ": rows of another table";
                EXPECT_EQ(now.size() + apart.value(t.key()), t.value().size() - lostOf(t.key()) + keptChanged.contains(t.key()))
                    << t.key().toStdString();
            }
            for (const engine::RebuildResult& r : std::as_const(results)) {
                if (r.Apart) {
                    EXPECT_EQ(page, 1) << r.Table.toStdString() << ": a tree kept apart";
                    continue;
                }
                if (!before.contains(r.Table))
                    continue;
                if (r.LossUnknown) {
                    ++unknown;
                    // only a table without an index to count its rows by cannot tell its loss
                    EXPECT_FALSE(indexed.contains(r.Table)) << r.Table.toStdString();
                } else {
                    EXPECT_EQ(r.RowsLost, lostOf(r.Table) - keptChanged.contains(r.Table)) << r.Table.toStdString();
                }
            }
        }
        // The outcome, for the record of a run on the demo year.
        std::cout << "page sweep of " << QDir::toNativeSeparators(file).toStdString() << ": " << swept << " of " << count
                  << " pages zeroed, rows on them " << lostRows << ", rebuilds failed " << failed
                  << ", losses that could not be counted " << unknown << ", failures " << (HasFailure() ? "yes" : "no")
                  << std::endl;
    }
};

} // namespace

// A zeroed page of the year's file or of the central file, whichever it is (the schema's, a
// table's root, an interior page, a leaf, an index page, the free list): only the rows on it are
// lost, every other row is back in its own table, and no row whose master survived is set
// aside.
TEST_F(PageSweep, EveryPageOfAYearAndTheCentralFileLostInTurnLosesOnlyItsOwnRows)
{
    Year().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    Support().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    // The year's file with pages on its free list, as a year's work leaves it.
    Year().Exec("CREATE TABLE Odpad(Popis TEXT)");
    Year().Exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 300)"
                " INSERT INTO Odpad(Popis) SELECT hex(zeroblob(100)) || i FROM n");
    Year().Exec("DROP TABLE Odpad");
    Year().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    Main.reset(); // the files are damaged while nobody works
    const QString only = qEnvironmentVariable("VOLARION_PAGE_SWEEP_FILE");
    if (only.isEmpty() || only == "year") {
        SCOPED_TRACE("year");
        Sweep(YearDir(1), 3);
    }
    if (only.isEmpty() || only == "support") {
        SCOPED_TRACE("central");
        Sweep(SupportDir(), 1);
    }
}

namespace {

// The copy of the year's schema as it lies beside the file.
QJsonObject ReadCopyJson(const QString& dir)
{
    QFile f(QDir(dir).filePath(engine::SchemaCopyName));
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

void WriteCopyBytes(const QString& dir, const QByteArray& bytes)
{
    QFile f(QDir(dir).filePath(engine::SchemaCopyName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The copy's checksum made anew over what it now holds, as a copy that lies in earnest would.
void Resign(QJsonObject& o)
{
    engine::SchemaCopy c;
    c.FileId = o.value("fileid").toString();
    c.Version = o.value("version").toInteger();
    for (const QJsonValue& v : o.value("entries").toArray()) {
        const QJsonObject e = v.toObject();
        c.Entries << engine::SchemaCopyEntry{e.value("type").toString(), e.value("name").toString(),
                                             quint32(e.value("root").toInteger()), e.value("sql").toString()};
    }
    o.insert("sum", engine::SchemaCopySum(c));
}

// The entry of the copy named name (of type table).
int EntryAt(const QJsonArray& entries, const QString& name)
{
    for (int i = 0; i < entries.size(); ++i)
        if (entries[i].toObject().value("type") == "table" && entries[i].toObject().value("name") == name)
            return i;
    return -1;
}

} // namespace

// The copy of the schema is used only as far as it proves itself: edited every way, with its
// checksum failing or made anew, or written without one by an older program, it never puts a
// row into another table; where it is whole or the tables' own indexes confirm the trees, the
// tables come back whole.
TEST_F(PageSweep, AnEditedCopyOfTheSchemaPutsNoRowIntoAWrongTable)
{
    ASSERT_GT(Count(Year(), "VnejPohB"), 20);
    ASSERT_GT(Count(Year(), "VnejPohP"), 20);
    Year().Exec("PRAGMA wal_checkpoint(TRUNCATE)");
    Main.reset();
    const QString dir = YearDir(1), file = TablesFileOf(dir);
    const QString sound = Tmp.File("sound");
    QDir().mkpath(sound);
    for (const char* name : {engine::TablesFileName, engine::SchemaCopyName})
        ASSERT_TRUE(QFile::copy(QDir(dir).filePath(name), QDir(sound).filePath(name))) << name;
    const QMap<QString, QList<QString>> before = RowsOfTables(file);
    const QJsonObject copy = ReadCopyJson(dir);
    ASSERT_TRUE(copy.contains("sum"));
    // The schema's pages that hold the entries of both tables.
    QList<int> hit;
    for (const QString& p : RawFile(file).Column("SELECT pageno FROM dbstat WHERE name = 'sqlite_schema' AND pagetype = 'leaf'")) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        f.seek(qint64(p.toInt() - 1) * 4096);
        const QByteArray bytes = f.read(4096);
        if (bytes.contains("CREATE TABLE \"VnejPohB\"") || bytes.contains("CREATE TABLE \"VnejPohP\"")
            || bytes.contains("CREATE TABLE VnejPohB") || bytes.contains("CREATE TABLE VnejPohP"))
            hit << p.toInt();
    }
    ASSERT_FALSE(hit.isEmpty());
    const int rootB = EntryAt(copy.value("entries").toArray(), "VnejPohB");
    const int rootP = EntryAt(copy.value("entries").toArray(), "VnejPohP");
    ASSERT_GE(rootB, 0);
    ASSERT_GE(rootP, 0);
    const auto swap = [](QJsonArray& e, int a, int b, const char* field) {
        QJsonObject x = e[a].toObject(), y = e[b].toObject();
        const QJsonValue v = x.value(field);
        x.insert(field, y.value(field));
        y.insert(field, v);
        e[a] = x;
        e[b] = y;
    };
    // A leaf of VnejPohB's own tree: a root moved there names part of its tree.
    const int leafOfB = RawFile(file).Column("SELECT pageno FROM dbstat WHERE name = 'VnejPohB' AND pagetype = 'leaf'").value(0).toInt();
    ASSERT_GT(leafOfB, 0);
    struct Edit {
        const char* Kind;
        std::function<void(QJsonObject&)> Apply;
        bool Resigned;
        bool Whole; // both tables come back whole
    };
    const auto entriesEdit = [](const std::function<void(QJsonArray&)>& f) {
        return [f](QJsonObject& o) {
            QJsonArray e = o.value("entries").toArray();
            f(e);
            o.insert("entries", e);
        };
    };
    const Edit edits[] = {
        {"roots swapped", entriesEdit([&](QJsonArray& e) { swap(e, rootB, rootP, "root"); }), false, false},
        {"roots swapped, checksum made anew", entriesEdit([&](QJsonArray& e) { swap(e, rootB, rootP, "root"); }), true, true},
        {"a root moved to a leaf of its tree", entriesEdit([&](QJsonArray& e) {
             QJsonObject x = e[rootB].toObject();
             x.insert("root", leafOfB);
             e[rootB] = x;
         }), true, true},
        {"names swapped", entriesEdit([&](QJsonArray& e) { swap(e, rootB, rootP, "name"); }), false, false},
        {"names swapped, checksum made anew", entriesEdit([&](QJsonArray& e) { swap(e, rootB, rootP, "name"); }), true, true},
        {"no checksum, as an older program wrote it", [](QJsonObject& o) { o.remove("sum"); }, false, true},
        {"no checksum, roots swapped", [&](QJsonObject& o) {
             entriesEdit([&](QJsonArray& e) { swap(e, rootB, rootP, "root"); })(o);
             o.remove("sum");
         }, false, true},
        {"truncated", {}, false, false},
    };
    for (const Edit& edit : edits) {
        SCOPED_TRACE(edit.Kind);
        for (const char* suffix : {"", "-wal", "-shm", ".bak"})
            QFile::remove(file + suffix);
        ASSERT_TRUE(QFile::copy(QDir(sound).filePath(engine::TablesFileName), file));
        QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
        QJsonObject o = copy;
        if (edit.Apply) {
            edit.Apply(o);
            if (edit.Resigned)
                Resign(o);
            WriteCopyBytes(dir, QJsonDocument(o).toJson(QJsonDocument::Compact));
        } else {
            const QByteArray whole = QJsonDocument(o).toJson(QJsonDocument::Compact);
            WriteCopyBytes(dir, whole.left(whole.size() / 2));
        }
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            for (int p : std::as_const(hit)) {
                f.seek(qint64(p - 1) * 4096);
                f.write(QByteArray(4096, char(0)));
            }
        }
        try {
            engine::Database::RebuildDirectory(engine::Engine::Default(), dir, {}, KnownLayoutsOf(dir));
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
            continue;
        }
        const QMap<QString, QList<QString>> after = RowsOfTables(file);
        for (auto t = before.cbegin(); t != before.cend(); ++t) {
            const QSet<QString> was(t.value().cbegin(), t.value().cend());
            int foreign = 0;
            for (const QString& row : after.value(t.key()))
                foreign += !was.contains(row);
            EXPECT_EQ(foreign, 0) << t.key().toStdString() << ": rows of another table";
        }
        for (const char* t : {"VnejPohB", "VnejPohP"}) {
            if (edit.Whole) {
                EXPECT_EQ(after.value(t).size(), before.value(t).size()) << t;
            }
        }
        EXPECT_EQ(RawFile(file).Column("SELECT count(*) FROM _vl_rejected WHERE reason NOT LIKE 'vazba%'").value(0), "0");
    }
}
