// Plain SQLite figures, the baseline the engine's benchmarks compare against.
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

// Inserts one row per explicit transaction through the plain SQLite C interface, with one
// statement prepared before the loop and reused, so that parsing the insert is not timed but BEGIN
// and COMMIT are.
static void BM_RawSqliteInsertTransactions(benchmark::State& state)
{
    QTemporaryDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path() + "/raw.db").toUtf8().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
                     "CREATE TABLE t(id INTEGER PRIMARY KEY, name TEXT, amount INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* ins = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO t(name, amount) VALUES (?, ?)", -1, &ins, nullptr);
    for (auto _ : state) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_bind_text(ins, 1, "Novák", -1, SQLITE_STATIC);
        sqlite3_bind_int64(ins, 2, 12345);
        sqlite3_step(ins);
        // A stepped statement must be reset before the next pass may bind values to it again.
        sqlite3_reset(ins);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(ins);
    sqlite3_close(db);
}
BENCHMARK(BM_RawSqliteInsertTransactions);
