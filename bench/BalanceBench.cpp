// The balance computation of every account against one hand-written GROUP BY over the same
// movements, on the demo club and on a club of 3,000 accounts with the same documents; the
// activity statements of every account of the demo club's year with its flights; the demo
// club's balances also on the PostgreSQL server (the suite's private one, tests/support/PgTest).
#include "bench/BenchSize.h"
#include "accounts/common/AccountsCommon.h"
#include "accounts/activity/AccountJournal_DM.h"
#include "accounts/activity/Actual_dm.h"
#include "platform/engine/Engine.h"
#include "bench/PgBenchServer.h"
#include "maintenance/demo/DemoClub.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>
#include <tuple>

namespace {
struct TBalanceClub {
    QTemporaryDir Dir;
    engine::Engine Eng;
    bool Ready = true;
    explicit TBalanceClub(int accounts, int flights = 0, bool server = false)
    {
        for (const char* d : {"priv", "net", "data", "temp"}) QDir().mkpath(Dir.filePath(d));
        QString data, temp;
        Ready = BenchClubDirs(Dir.path(), server, "balances", data, temp);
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
        Balances(); // the work tables exist from here on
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
