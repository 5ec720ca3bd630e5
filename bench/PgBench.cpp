// The engine on the PostgreSQL server against plain libpq on the same server, in the same run:
// single-row posts with undo and reading a wide table. The server is the suite's private one
// (tests/support/PgTest), started for the run when none is given.
#include "bench/BenchSize.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include "bench/PgBenchServer.h"
#include "tests/support/PgTest.h"
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

using namespace engine;

namespace {

const int PgWideRows = BenchN(50000, 200), PgWideCols = 40;

struct PgBenchEngine {
    QTemporaryDir Tmp;
    Engine E;
    Database* Db = nullptr;
    explicit PgBenchEngine(const QString& dir = "data")
    {
        E.GetSession().SetNetDir(Tmp.filePath("Net"));
        Db = &E.OpenDatabase("data", ServerPath("bench", dir));
    }
};

void PgFillWide(Database& db)
{
    TableDef d;
    d.Name = "Wide";
    QStringList cols, vals;
    for (int i = 0; i < PgWideCols; ++i) {
        const FieldType t = i % 4 == 0 ? FieldType::Integer : i % 4 == 1 ? FieldType::Float
                          : i % 4 == 2 ? FieldType::String : FieldType::Currency;
        d.Fields << FieldDef(QString("F%1").arg(i), t, t == FieldType::String ? 20 : 0);
        cols << QString("F%1").arg(i);
        vals << (i % 4 == 0 ? "i" : i % 4 == 1 ? "i * 0.5" : i % 4 == 2 ? "'text ' || i" : "i * 10000");
    }
    db.CreateTable(d);
    db.Exec(QString("INSERT INTO Wide(%1) SELECT %2 FROM generate_series(1, %3) AS g(i)")
                .arg(cols.join(','), vals.join(','))
                .arg(PgWideRows));
}

PGconn* PgBenchRaw(const ServerSettings& s)
{
    return ConnectServer(s);
}

} // namespace

namespace {
// CPU time a process has used so far, in seconds (user and system), from /proc.
double PgProcessCpuSeconds(long pid)
{
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray stat = f.readAll();
    // the fields after the command's closing parenthesis: state is the 3rd, utime the 14th
    const QList<QByteArray> rest = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (rest.size() < 13)
        return -1;
    return double(rest[11].toLongLong() + rest[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}
} // namespace

// A computer with the program open and nothing to do: its session's backend and the program
// over one minute of the event loop, with the watch's look every WatchMs (5 s). Counters: the
// backend's and the program's share of one core, in per cent.
static void BM_PgIdleSession(benchmark::State& state)
{
    ServerSettings s;
    if (!PgBenchServer(state, s))
        return;
    PgBenchEngine b;
    TableDef d;
    d.Name = "Lide";
    d.Fields = {FieldDef("Indx", FieldType::String, 5)};
    b.Db->CreateTable(d);
    const int use = b.Db->UseTable("Lide"); // as an open list holds it
    Cursor c = b.Db->Query("SELECT pg_backend_pid()");
    const long backend = c.Next() ? long(c.Int(0)) : 0;
    c.Close();
    const int ms = BenchN(60000, 600);
    double backendCpu = 0, programCpu = 0, wall = 0;
    for (auto _ : state) {
        const double b0 = PgProcessCpuSeconds(backend), p0 = PgProcessCpuSeconds(::getpid());
        QElapsedTimer t;
        t.start();
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
        wall += t.elapsed() / 1000.0;
        backendCpu += PgProcessCpuSeconds(backend) - b0;
        programCpu += PgProcessCpuSeconds(::getpid()) - p0;
    }
    b.Db->ReleaseTable(use);
    state.counters["backend_core_pct"] = wall > 0 ? 100 * backendCpu / wall : 0;
    state.counters["program_core_pct"] = wall > 0 ? 100 * programCpu / wall : 0;
}
BENCHMARK(BM_PgIdleSession)->Iterations(1)->Unit(benchmark::kSecond);

// 10,000 posts of one row, each in its own engine transaction with undo.
static void BM_PgEnginePostTransactions(benchmark::State& state)
{
    ServerSettings s;
    if (!PgBenchServer(state, s))
        return;
    PgBenchEngine b;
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
BENCHMARK(BM_PgEnginePostTransactions)->Iterations(BenchN(10000, 20));

// The same rows through plain libpq, each insert in a transaction of its own: BEGIN, the
// prepared insert, COMMIT (explicit), or the insert alone (autocommit).
static void RawPgInserts(benchmark::State& state, bool explicitTransactions)
{
    ServerSettings s;
    if (!PgBenchServer(state, s))
        return;
    PGconn* c = PgBenchRaw(s);
    PQclear(PQexec(c, "CREATE TABLE t(id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY, name varchar(30), amount bigint)"));
    PQclear(PQprepare(c, "ins", "INSERT INTO t(name, amount) VALUES ($1, $2)", 2, nullptr));
    const char* values[] = {"Novák", "12345"};
    for (auto _ : state) {
        if (explicitTransactions)
            PQclear(PQexec(c, "BEGIN"));
        PQclear(PQexecPrepared(c, "ins", 2, values, nullptr, nullptr, 0));
        if (explicitTransactions)
            PQclear(PQexec(c, "COMMIT"));
    }
    PQfinish(c);
}
static void BM_RawPgInsertTransactions10000(benchmark::State& state) { RawPgInserts(state, true); }
static void BM_RawPgInsertAutocommit10000(benchmark::State& state) { RawPgInserts(state, false); }
BENCHMARK(BM_RawPgInsertTransactions10000)->Iterations(BenchN(10000, 20));
BENCHMARK(BM_RawPgInsertAutocommit10000)->Iterations(BenchN(10000, 20));

// Reading 50,000 rows x 40 columns: each value by its type (integers, reals, text bytes).
static void BM_PgEngineReadWide(benchmark::State& state)
{
    ServerSettings s;
    if (!PgBenchServer(state, s))
        return;
    PgBenchEngine b;
    PgFillWide(*b.Db);
    for (auto _ : state) {
        int64_t sum = 0;
        Cursor c = b.Db->Query("SELECT * FROM Wide.DB");
        while (c.Next())
            for (int i = 0; i < PgWideCols; ++i)
                switch (i % 4) {
                case 1: sum += int64_t(c.Double(i)); break;
                case 2: sum += int64_t(c.TextUtf8(i).size()); break;
                default: sum += c.Int(i);
                }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PgEngineReadWide)->Unit(benchmark::kMillisecond);

static void BM_RawPgReadWide(benchmark::State& state)
{
    ServerSettings s;
    if (!PgBenchServer(state, s))
        return;
    PgBenchEngine b; // the same table, read through a plain connection
    PgFillWide(*b.Db);
    PGconn* c = PgBenchRaw(s);
    QStringList cols;
    for (int i = 0; i < PgWideCols; ++i)
        cols << QString("f%1").arg(i);
    const QByteArray sql = QString("SELECT %1 FROM \"data\".wide").arg(cols.join(',')).toUtf8();
    for (auto _ : state) {
        int64_t sum = 0;
        PGresult* r = PQexec(c, sql.constData());
        const int rows = PQntuples(r);
        for (int row = 0; row < rows; ++row)
            for (int i = 0; i < PgWideCols; ++i)
                switch (i % 4) {
                case 1: sum += int64_t(engine::PgDouble(PQgetvalue(r, row, i), PQgetlength(r, row, i))); break;
                case 2: sum += PQgetlength(r, row, i); break;
                default: sum += strtoll(PQgetvalue(r, row, i), nullptr, 10);
                }
        PQclear(r);
        benchmark::DoNotOptimize(sum);
    }
    PQfinish(c);
}
BENCHMARK(BM_RawPgReadWide)->Unit(benchmark::kMillisecond);
