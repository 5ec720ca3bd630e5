// The balance computation of every account against one hand-written GROUP BY over the same
// movements, on the demo club and on a club of 3,000 accounts with the same documents; the
// activity statements of every account of the demo club's year with its flights; the demo
// club's balances also on the PostgreSQL server (the suite's private one, tests/support/PgTest).
#include "bench/BenchSize.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/activity/AccountJournal_DM.h"
#include "accounts/activity/Actual_dm.h"
#include "platform/engine/BusyWait.h"
#include "platform/engine/Engine.h"
#include "bench/PgBenchServer.h"
#include "maintenance/demo/DemoClub.h"
#include <QDir>
#include <QTemporaryDir>
#include <QThread>
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <memory>
#include <thread>
#include <tuple>
#include <unistd.h>

namespace {
struct TBalanceClub {
    QTemporaryDir Dir;
    engine::Engine Eng;
    bool Ready = true;
    engine::ServerSettings Server;
    // warm: the balances run once, so the work tables exist from here on
    explicit TBalanceClub(int accounts, int flights = 0, bool server = false, bool warm = true)
    {
        for (const char* d : {"priv", "net", "data", "temp"}) QDir().mkpath(Dir.filePath(d));
        QString data, temp;
        Ready = BenchClubDirs(Dir.path(), server, "balances", data, temp, &Server);
        if (!Ready) return;
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        Eng.GetSession().Open();
        TClubSize size = ClubYear();
        const int demo = size.Persons + size.Organisations + size.Others + size.Gliders + size.TowPlanes + size.Ultralights;
        size.Persons += accounts - demo;
        size.Flights = flights;
        FillClub(Eng.OpenDatabase("data", data), BenchClub(size));
        Eng.OpenDatabase("Temp", temp);
        SetCurrentPeriodNumberHook([] { return 1; });
        if (warm) Balances();
    }
    // The year's file and its log out of the system's cache, as after a restart.
    void DropCache()
    {
        for (const char* f : {"data/Tables.vldb", "data/Tables.vldb-wal"}) {
            const int fd = ::open(QFile::encodeName(Dir.filePath(f)).constData(), O_RDONLY);
            if (fd < 0) continue;
            ::fdatasync(fd);
            ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
            ::close(fd);
        }
    }
    void Balances()
    {
        TDM_Actual a;
        a.Engine = &Eng;
        a.Run();
    }
};

// A club of that many accounts (the demo's ClubYear with more persons); with flights a
// season of them; in a folder or on the server.
TBalanceClub& Club(int accounts, int flights = 0, bool server = false)
{
    static std::map<std::tuple<int, int, bool>, std::unique_ptr<TBalanceClub>> clubs;
    auto& c = clubs[{accounts, flights, server}];
    if (!c) c = std::make_unique<TBalanceClub>(accounts, flights, server);
    return *c;
}

// The balance rule written out by hand for the sources the club has: flights to the
// aircraft, the instructor's part, the winch, payer rows, bank and cash, internal movements.
const char* const HandWrittenBalances =
    "SELECT k.Prevod, SUM(m.Castka) FROM ("
    " SELECT f.Imatrikulace AS Indx, f.Cena - CASE WHEN f.InstrCena > 0 AND COALESCE(f.IndxZaInstr, '') <> '' THEN f.InstrCena ELSE 0 END"
    "  - CASE WHEN COALESCE(f.IndxZaNavijak, '') <> '' AND COALESCE(f.ZpusVzlet, '') = 'N' THEN COALESCE(f.NavijakCena, 0) ELSE 0 END AS Castka FROM PlKn f"
    " UNION ALL SELECT f.IndxZaNavijak, f.NavijakCena FROM PlKn f WHERE COALESCE(f.IndxZaNavijak, '') <> '' AND COALESCE(f.ZpusVzlet, '') = 'N'"
    " UNION ALL SELECT f.IndxZaInstr, f.InstrCena FROM PlKn f WHERE f.InstrCena > 0 AND COALESCE(f.IndxZaInstr, '') <> ''"
    " UNION ALL SELECT u.Indx, -u.Cena FROM PlUhr u"
    " UNION ALL SELECT f.Imatrikulace, f.Cena - CASE WHEN f.InstrCena > 0 AND COALESCE(f.IndxZaInstr, '') <> '' THEN f.InstrCena ELSE 0 END FROM MoKn f"
    " UNION ALL SELECT f.IndxZaInstr, f.InstrCena FROM MoKn f WHERE f.InstrCena > 0 AND COALESCE(f.IndxZaInstr, '') <> ''"
    " UNION ALL SELECT u.Indx, -u.Cena FROM MoUhr u"
    " UNION ALL SELECT u.Indx, CASE WHEN d.Vyber = 'T' THEN -u.Cena ELSE u.Cena END FROM PodB u JOIN VnejPohB d ON d.CisDokl = u.Doklad"
    " UNION ALL SELECT u.Indx, CASE WHEN d.Vyber = 'T' THEN -u.Cena ELSE u.Cena END FROM PodP u JOIN VnejPohP d ON d.CisDokl = u.Doklad"
    " UNION ALL SELECT u.Indx, -u.Cena FROM Platci u"
    " UNION ALL SELECT u.Indx, u.Cena FROM Prijemci u"
    ") m JOIN KontaOzn k ON k.Indx = m.Indx GROUP BY k.Prevod";

constexpr int DemoAccounts = 449;
} // namespace

static void RunBalances(benchmark::State& state, bool server)
{
    TBalanceClub& club = Club(int(state.range(0)), 0, server);
    if (!club.Ready) return state.SkipWithError("no PostgreSQL server");
    for (auto _ : state)
        club.Balances();
}
static void BM_AccountBalances(benchmark::State& state) { RunBalances(state, false); }
BENCHMARK(BM_AccountBalances)->Arg(DemoAccounts)->Arg(3000)->Unit(benchmark::kMillisecond);
// Every account written: before each run (not timed) the stored states are made stale.
static void BM_AccountBalancesAllWritten(benchmark::State& state)
{
    TBalanceClub& club = Club(int(state.range(0)));
    engine::Database& db = club.Eng.GetDatabase("data");
    for (auto _ : state) {
        state.PauseTiming();
        db.Exec(QStringLiteral("UPDATE KontaOzn SET Stav_Akt = -1, Dual_Stav_Akt = -1"));
        state.ResumeTiming();
        club.Balances();
    }
}
BENCHMARK(BM_AccountBalancesAllWritten)->Arg(DemoAccounts)->Unit(benchmark::kMillisecond);
static void BM_AccountBalancesOnServer(benchmark::State& state) { RunBalances(state, true); }
BENCHMARK(BM_AccountBalancesOnServer)->Arg(DemoAccounts)->Unit(benchmark::kMillisecond);

// The same sums by one statement, read to the end.
static void RunBalancesByGroupBy(benchmark::State& state, bool server)
{
    TBalanceClub& club = Club(int(state.range(0)), 0, server);
    if (!club.Ready) return state.SkipWithError("no PostgreSQL server");
    TDM_Actual a;
    a.Engine = &club.Eng;
    const QString sql = QStringLiteral("SELECT Indx, SUM(castka) FROM (") + a.ChangesSql() + QStringLiteral(") AS m GROUP BY Indx");
    const engine::ParamList params = {{QStringLiteral("Date"), QStringLiteral("3000-01-01")}, {QStringLiteral("Indx"), QStringLiteral("%")}};
    engine::Database& db = club.Eng.GetDatabase("data");
    for (auto _ : state) {
        int64_t sum = 0;
        for (engine::Cursor c = db.Query(sql, params); c.Next();)
            sum += c.Int(1);
        benchmark::DoNotOptimize(sum);
    }
}
static void BM_AccountBalancesByGroupBy(benchmark::State& state) { RunBalancesByGroupBy(state, false); }
BENCHMARK(BM_AccountBalancesByGroupBy)->Arg(DemoAccounts)->Arg(3000)->Unit(benchmark::kMillisecond);
static void BM_AccountBalancesByGroupByOnServer(benchmark::State& state) { RunBalancesByGroupBy(state, true); }
BENCHMARK(BM_AccountBalancesByGroupByOnServer)->Arg(DemoAccounts)->Unit(benchmark::kMillisecond);

// The same movements by the hand-written statement (flights, payers, bank, cash, internal).
static void BM_AccountBalancesHandWritten(benchmark::State& state)
{
    TBalanceClub& club = Club(DemoAccounts, int(state.range(0)));
    engine::Database& db = club.Eng.GetDatabase("data");
    const QString sql = QString::fromLatin1(HandWrittenBalances);
    for (auto _ : state) {
        int64_t sum = 0;
        for (engine::Cursor c = db.Query(sql); c.Next();)
            sum += c.Int(1);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AccountBalancesHandWritten)->Arg(12000)->Unit(benchmark::kMillisecond);

// The balance computation on the same club (its flights among the sources).
static void BM_AccountBalancesWithFlights(benchmark::State& state)
{
    TBalanceClub& club = Club(DemoAccounts, int(state.range(0)));
    for (auto _ : state)
        club.Balances();
}
BENCHMARK(BM_AccountBalancesWithFlights)->Arg(12000)->Unit(benchmark::kMillisecond);

// The activity statements of every account of the year: opening balances, flight, money
// and stock lines, VAT sums.
static void BM_AccountActivityAll(benchmark::State& state)
{
    TBalanceClub& club = Club(DemoAccounts, int(state.range(0)));
    engine::Database& temp = club.Eng.GetDatabase("Temp");
    if (temp.TableExists("CEKontaVyb")) temp.DeleteTable("CEKontaVyb");
    engine::TableDef sel;
    sel.Name = "CEKontaVyb";
    sel.Fields = {engine::FieldDef("Indx", engine::FieldType::String, 5), engine::FieldDef("Param1", engine::FieldType::String, 25)};
    temp.CreateTable(sel);
    club.Eng.GetDatabase("data").Exec("INSERT INTO :Temp:CEKontaVyb (Indx, Param1) SELECT Indx, Indx FROM KontaOzn");
    for (auto _ : state) {
        TDM_ActivityGenerator g;
        g.Engine = &club.Eng;
        g.DateFrom = QDate(2004, 7, 1);
        g.Extract();
    }
}
BENCHMARK(BM_AccountActivityAll)->Arg(12000)->Unit(benchmark::kMillisecond);

namespace {
double ProcessCpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// What the other server processes of the database wait on while the run goes, sampled every
// 10 ms from a connection of its own: "Lock:tuple", "IO:DataFileRead", "CPU" (running).
class TServerWaits {
public:
    TServerWaits(const engine::ServerSettings& s) : Conn(engine::ConnectServer(s))
    {
        Sampler = std::thread([this] {
            const char* sql = "SELECT COALESCE(wait_event_type || ':' || wait_event, 'CPU') FROM pg_stat_activity "
                              "WHERE datname = current_database() AND state = 'active' AND pid <> pg_backend_pid()";
            while (!Stop) {
                PGresult* r = PQexec(Conn, sql);
                for (int i = 0; r && i < PQntuples(r); ++i) ++Seen[PQgetvalue(r, i, 0)];
                PQclear(r);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
    }
    ~TServerWaits()
    {
        Take();
        PQfinish(Conn);
    }
    // What was seen, once the sampling has ended.
    std::map<std::string, int> Take()
    {
        Stop = true;
        if (Sampler.joinable()) Sampler.join();
        return Seen;
    }

private:
    PGconn* Conn;
    std::map<std::string, int> Seen;
    std::atomic<bool> Stop{false};
    std::thread Sampler;
};

// Another user at work meanwhile: a session of its own posts a row in a transaction of its
// own every 5 ms into a table of its own, in the same year.
class TOtherWriter {
public:
    TOtherWriter(TBalanceClub& club, bool server)
    {
        const QString data = server ? engine::ServerPath("balances", "data/ROK.001") : club.Dir.filePath("data");
        const QString priv = club.Dir.filePath("priv2"), net = club.Dir.filePath("net");
        QDir().mkpath(priv);
        Writer = std::thread([this, data, priv, net] {
            engine::Engine e;
            e.GetSession().SetPrivateDir(priv);
            e.GetSession().SetNetDir(net);
            e.GetSession().Open();
            engine::Database& db = e.OpenDatabase("data", data);
            engine::TableDef d;
            d.Name = "Zapis";
            d.Fields = {engine::FieldDef("Text", engine::FieldType::String, 20)};
            db.CreateTable(d);
            Ready = true;
            while (!Stop) {
                db.StartTransaction();
                db.InsertRow("Zapis", {"Text"}, {QStringLiteral("řádek")});
                db.Commit();
                ++Posts;
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        while (!Ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~TOtherWriter()
    {
        Stop = true;
        Writer.join();
    }
    std::atomic<int> Posts{0};

private:
    std::atomic<bool> Ready{false}, Stop{false};
    std::thread Writer;
};
} // namespace

// The first balance run after a season's entries, as a club meets it after a restart: a fresh
// club with a season of flights, no run before (no work tables), the year's file out of the
// system's cache. Counters: the process's CPU seconds of the run (wall time less that is
// waiting), the engine's waits on another connection's write (count, ms), the load average
// of the machine, and on the server what its processes of the database were seen waiting on
// (samples every 10 ms). With a second argument of 1 another session writes meanwhile.
static void RunFirstBalances(benchmark::State& state, bool server)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto club = std::make_unique<TBalanceClub>(DemoAccounts, int(state.range(0)), server, false);
        if (!club->Ready) return state.SkipWithError("no PostgreSQL server");
        if (!server) club->DropCache();
        std::unique_ptr<TServerWaits> waits;
        if (server) waits = std::make_unique<TServerWaits>(club->Server);
        std::unique_ptr<TOtherWriter> other;
        if (state.range(1)) other = std::make_unique<TOtherWriter>(*club, server);
        double load[1] = {0};
        getloadavg(load, 1);
        const engine::BusyWaitCounts busy = engine::BusyWaits();
        const double cpu = ProcessCpuSeconds();
        state.ResumeTiming();
        club->Balances();
        state.PauseTiming();
        state.counters["run_cpu_s"] = ProcessCpuSeconds() - cpu;
        state.counters["busy_waits"] = double(engine::BusyWaits().Waits - busy.Waits);
        state.counters["busy_ms"] = double(engine::BusyWaits().Ms - busy.Ms);
        state.counters["load1"] = load[0];
        if (waits)
            for (const auto& [what, n] : waits->Take()) state.counters["srv:" + what] = n;
        if (other) state.counters["other_posts"] = double(other->Posts.load());
        other.reset();
        waits.reset();
        club.reset();
        state.ResumeTiming();
    }
}
static void BM_FirstBalancesAfterSeason(benchmark::State& state) { RunFirstBalances(state, false); }
BENCHMARK(BM_FirstBalancesAfterSeason)->Args({12000, 0})->Args({12000, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
static void BM_FirstBalancesAfterSeasonOnServer(benchmark::State& state) { RunFirstBalances(state, true); }
BENCHMARK(BM_FirstBalancesAfterSeasonOnServer)->Args({12000, 0})->Args({12000, 1})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
