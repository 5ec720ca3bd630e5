// The engine against plain SQLite on the same machine: single-row posts with undo, reading a
// wide table, and the rollback of a large transaction.
#include "bench/BenchProcess.h"
#include "bench/BenchSize.h"
#include "platform/engine/Engine.h"
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

using namespace engine;

namespace {

// A new, empty data directory for each call of a benchmark function. Tmp is declared first so that
// the engine is destroyed before its files are removed; Db points to the database opened through E
// and must not be used after it.
struct BenchEngine {
    QTemporaryDir Tmp;
    Engine E;
    Database* Db = nullptr;
    BenchEngine()
    {
        E.GetSession().SetNetDir(Tmp.filePath("Net"));
        QDir().mkpath(Tmp.filePath("data"));
        Db = &E.OpenDatabase("data", Tmp.filePath("data"));
    }
};

// The type follows from the column number modulo 4. WideInsert and the switches of the reading
// benchmarks rely on the same pattern, so a change here has to be made there as well.
TableDef Wide(int columns)
{
    TableDef d;
    d.Name = "Wide";
    for (int i = 0; i < columns; ++i) {
        const FieldType t = i % 4 == 0 ? FieldType::Integer : i % 4 == 1 ? FieldType::Float
                          : i % 4 == 2 ? FieldType::String : FieldType::Currency;
        d.Fields << FieldDef(QString("F%1").arg(i), t, t == FieldType::String ? 20 : 0);
    }
    return d;
}

// The INSERT names no columns, so the values must come in the order of Wide's fields. Row 3 gets
// 3, 1.5, 'text 3' and 30000 in its first four columns.
QString WideInsert(int columns, int rows)
{
    QStringList vals;
    for (int i = 0; i < columns; ++i)
        vals << (i % 4 == 0 ? "i" : i % 4 == 1 ? "i * 0.5" : i % 4 == 2 ? "'text ' || i" : "i * 10000");
    return QString("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < %1)"
                   " INSERT INTO Wide SELECT %2 FROM n").arg(rows).arg(vals.join(','));
}

} // namespace

// 10,000 posts of one row, each in its own engine transaction with undo.
static void BM_EnginePostTransactions(benchmark::State& state)
{
    TOtherThreadsCpu checkpoints(state);
    BenchEngine b;
    TableDef d;
    d.Name = "t";
    d.Fields = {FieldDef("name", FieldType::String, 30), FieldDef("amount", FieldType::Currency)};
    b.Db->CreateTable(d);
    const QStringList fields = {"name", "amount"};
    const QVariantList values = {QString("Novák"), qlonglong(12345)};
    for (auto _ : state) {
        b.Db->StartTransaction();
        b.Db->InsertRow("t", fields, values);
        b.Db->Commit();
    }
}
BENCHMARK(BM_EnginePostTransactions)->Iterations(BenchN(10000, 20));
BENCHMARK(BM_EnginePostTransactions);

// The document dialog's case: the row is posted, the event loop runs, then the transaction
// commits. withOther: another session is live in the network directory, so the post commits
// its write with its undo at once (nobody waits) and the commit drops it.
static void PostAcrossEventLoop(benchmark::State& state, bool withOther)
{
    TOtherThreadsCpu checkpoints(state);
    BenchEngine b;
    // Constructed in both cases, but its session is opened only for withOther. Being declared
    // after b, it is destroyed first, while the network directory they share still exists.
    Engine other;
    if (withOther) {
        other.GetSession().SetNetDir(b.E.GetSession().NetDir());
        other.GetSession().Open();
    }
    TableDef d;
    d.Name = "t";
    d.Fields = {FieldDef("name", FieldType::String, 30), FieldDef("amount", FieldType::Currency)};
    b.Db->CreateTable(d);
    const QStringList fields = {"name", "amount"};
    const QVariantList values = {QString("Novák"), qlonglong(12345)};
    for (auto _ : state) {
        b.Db->StartTransaction();
        b.Db->InsertRow("t", fields, values);
        // Has to stand between the insert and the commit: behind the commit, the engine would
        // never see an event-loop turn with the transaction open.
        QCoreApplication::processEvents();
        b.Db->Commit();
    }
}

// A lone session (the club's single PC): its write stays open until the commit.
static void BM_EnginePostAcrossEventLoop(benchmark::State& state) { PostAcrossEventLoop(state, false); }
BENCHMARK(BM_EnginePostAcrossEventLoop)->Iterations(BenchN(10000, 20));

static void BM_EnginePostAcrossEventLoopWithOtherSession(benchmark::State& state) { PostAcrossEventLoop(state, true); }
BENCHMARK(BM_EnginePostAcrossEventLoopWithOtherSession)->Iterations(BenchN(10000, 20));

// The reference for BM_EnginePostTransactions: the same two values, one transaction per row,
// through a statement prepared once outside the timing.
static void BM_RawSqliteInsert10000(benchmark::State& state)
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path() + "/raw.db").toUtf8().constData(), &db);
    // With a write-ahead log and synchronous=NORMAL a commit appends to the log without waiting
    // for the disk; syncing is left to the checkpoints.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, amount INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(name, amount) VALUES (?, ?)", -1, &ins, nullptr);
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(ins, 1, "Novák", -1, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 2, 12345);
        sqlite3_step(ins);
        // Needed before the next round, as SQLite refuses to bind values to a statement that has
        // been stepped and not reset.
        sqlite3_reset(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // sqlite3_close refuses to close a connection that still has prepared statements.
    sqlite3_finalize(ins);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteInsert10000)->Iterations(BenchN(10000, 20));

// The same raw insert with the same event-loop turn, the reference of the dialog's case.
static void BM_RawSqliteInsertAcrossEventLoop(benchmark::State& state)
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path() + "/raw.db").toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, amount INTEGER)", nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(name, amount) VALUES (?, ?)", -1, &ins, nullptr);
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(ins, 1, "Novák", -1, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 2, 12345);
        sqlite3_step(ins);
        sqlite3_reset(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        // Here the turn follows the commit, so it adds its own cost to each row but never meets an
        // open transaction.
        QCoreApplication::processEvents();
    }
    sqlite3_finalize(ins);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteInsertAcrossEventLoop)->Iterations(BenchN(10000, 20));

// The raw insert and turn again, each commit also writing an undo-like row into a second
// table and deleting the one before (the page a crash-safe undo costs): the floor of the
// engine's way, for information.
static void BM_RawSqliteInsertWithSecondPageAcrossEventLoop(benchmark::State& state)
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path() + "/raw.db").toUtf8().constData(), &db);
    // Table u is WITHOUT ROWID, so its rows live in the primary key's tree alone and an undo row
    // does not touch a separate index as well.
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, amount INTEGER);"
                     "CREATE TABLE u(s TEXT, txn INTEGER, rid INTEGER, PRIMARY KEY(s, txn)) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *ins = nullptr, *undo = nullptr, *drop = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(name, amount) VALUES (?, ?)", -1, &ins, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO u VALUES ('s', ?, ?)", -1, &undo, nullptr);
    sqlite3_prepare_v2(db, "DELETE FROM u WHERE s = 's' AND txn = ?", -1, &drop, nullptr);
    int64_t txn = 0;
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        // Removes the row of the previous round, then moves on: the first round deletes 0, which
        // does not exist, and writes 1; the second deletes 1 and writes 2. After each commit u
        // holds exactly one row.
        sqlite3_bind_int64(drop, 1, txn++);
        sqlite3_step(drop);
        sqlite3_reset(drop);
        sqlite3_bind_text(ins, 1, "Novák", -1, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 2, 12345);
        sqlite3_step(ins);
        sqlite3_reset(ins);
        sqlite3_bind_int64(undo, 1, txn);
        // Read after the insert into t, whose row it names. The statements on u leave this value
        // alone, as a table without rowids does not set it.
        sqlite3_bind_int64(undo, 2, sqlite3_last_insert_rowid(db));
        sqlite3_step(undo);
        sqlite3_reset(undo);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        QCoreApplication::processEvents();
    }
    for (sqlite3_stmt* s : {ins, undo, drop})
        sqlite3_finalize(s);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteInsertWithSecondPageAcrossEventLoop)->Iterations(BenchN(10000, 20));

// Reading 50,000 rows x 40 columns: each value by its type (integers, reals, text bytes).
static const int WideRows = BenchN(50000, 200), WideCols = 40;

// Reads through the typed getters, column by column in the same pattern as BM_RawSqliteReadWide,
// so that the ratio shows the engine's share. The query is issued inside the loop because the raw
// side also prepares its statement there.
static void BM_EngineReadWide(benchmark::State& state)
{
    BenchEngine b;
    b.Db->CreateTable(Wide(WideCols));
    b.Db->Exec(WideInsert(WideCols, WideRows));
    for (auto _ : state) {
        int64_t sum = 0;
        Cursor c = b.Db->Query("SELECT * FROM Wide.DB");
        while (c.Next())
            for (int i = 0; i < WideCols; ++i)
                switch (i % 4) {
                case 1: sum += int64_t(c.Double(i)); break;
                case 2: sum += int64_t(c.TextUtf8(i).size()); break;
                // Takes columns 0 and 3 of each four, integer and currency, both read as integers.
                default: sum += c.Int(i);
                }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_EngineReadWide)->Unit(benchmark::kMillisecond);

// The same table and query as BM_EngineReadWide, but each value is fetched through Value(),
// whatever its type; the difference between the two is the price of that generic access.
static void BM_EngineReadWideVariant(benchmark::State& state)
{
    BenchEngine b;
    b.Db->CreateTable(Wide(WideCols));
    b.Db->Exec(WideInsert(WideCols, WideRows));
    for (auto _ : state) {
        int64_t n = 0;
        Cursor c = b.Db->Query("SELECT * FROM Wide.DB");
        while (c.Next())
            for (int i = 0; i < WideCols; ++i)
                n += c.Value(i).isValid();
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_EngineReadWideVariant)->Unit(benchmark::kMillisecond);

static void BM_RawSqliteReadWide(benchmark::State& state)
{
    // The engine only builds the file and stays open beside the read-only connection that does the
    // timed reading.
    BenchEngine b; // same file layout, read through a plain connection
    b.Db->CreateTable(Wide(WideCols));
    b.Db->Exec(WideInsert(WideCols, WideRows));
    sqlite3* db = nullptr;
    sqlite3_open_v2((b.Tmp.filePath("data") + "/" + TablesFileName).toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    // A plain connection does not know the collation VL_CZ, so a function is registered under that
    // name. The query has neither a condition nor an ORDER BY, so the order it defines plays no
    // part in the figures.
    sqlite3_create_collation(db, "VL_CZ", SQLITE_UTF8, nullptr,
                             [](void*, int na, const void* a, int nb, const void* bb) { return memcmp(a, bb, size_t(std::min(na, nb))); });
    for (auto _ : state) {
        int64_t sum = 0;
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, "SELECT * FROM Wide", -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW)
            for (int i = 0; i < WideCols; ++i)
                switch (i % 4) {
                case 1: sum += int64_t(sqlite3_column_double(s, i)); break;
                // The text is requested first so that the byte count refers to its UTF-8 form.
                case 2: sqlite3_column_text(s, i); sum += sqlite3_column_bytes(s, i); break;
                default: sum += sqlite3_column_int64(s, i);
                }
        sqlite3_finalize(s);
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteReadWide)->Unit(benchmark::kMillisecond);

// Rollback of a transaction that inserted 5,000 rows (target under 0.5 s).
static void BM_EngineRollback5000(benchmark::State& state)
{
    BenchEngine b;
    b.Db->CreateTable(Wide(10));
    for (auto _ : state) {
        // Only the rollback is timed; filling the table is not. As the rollback takes everything
        // back, each iteration starts from an empty table.
        state.PauseTiming();
        b.Db->StartTransaction();
        // 2,500 inserted rows and the update of the same 2,500 make up the 5,000 row changes. F0
        // holds the row number, so the condition below matches all of them. These sizes do not
        // pass through BenchN and are the same on tiny data.
        b.Db->Exec(WideInsert(10, 2500));
        b.Db->Exec("UPDATE Wide SET F2 = 'x' WHERE F0 <= 2500");
        state.ResumeTiming();
        b.Db->Rollback();
    }
}
BENCHMARK(BM_EngineRollback5000)->Unit(benchmark::kMillisecond);
