// The balance computation of every account against one hand-written GROUP BY over the same
// movements, on the demo club and on a club of 3,000 accounts with the same documents; the
// demo club also on the PostgreSQL server (the suite's private one, see tests/support/PgTest).
#include "accounts/AccountsCommon.h"
#include "accounts/Actual_dm.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include "tests/support/PgTest.h"
#include "tests/fixtures/ClubFixture.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {
struct TBalanceClub {
    QTemporaryDir Dir;
    engine::Engine Eng;
    bool Ready = true;
    explicit TBalanceClub(int accounts, bool server = false)
    {
        for (const char* d : {"priv", "net", "data", "temp"}) QDir().mkpath(Dir.filePath(d));
        QString data = Dir.filePath("data"), temp = Dir.filePath("temp");
        if (server) {
            engine::ServerSettings s;
            s.Host = vltest::PgServerFolder();
            Ready = !s.Host.isEmpty();
            if (!Ready) return;
            s.DatabaseName = vltest::NewPgDatabase();
            s.User = vltest::PgTestUser();
            engine::SetServer("balances", s);
            data = engine::ServerPath("balances", "data/ROK.001");
            temp = engine::ServerPath("balances", "Temp");
        }
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        Eng.GetSession().Open();
        TClubSize size = ClubYear();
        const int demo = size.Persons + size.Organisations + size.Others + size.Gliders + size.TowPlanes + size.Ultralights;
        size.Persons += accounts - demo;
        FillClub(Eng.OpenDatabase("data", data), size);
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

// A club of that many accounts (the demo's ClubYear with more persons), in a folder or on
// the server.
TBalanceClub& Club(int accounts, bool server = false)
{
    static std::map<std::pair<int, bool>, std::unique_ptr<TBalanceClub>> clubs;
    auto& c = clubs[{accounts, server}];
    if (!c) c = std::make_unique<TBalanceClub>(accounts, server);
    return *c;
}

constexpr int DemoAccounts = 449;
} // namespace

static void RunBalances(benchmark::State& state, bool server)
{
    TBalanceClub& club = Club(int(state.range(0)), server);
    if (!club.Ready) return state.SkipWithError("no PostgreSQL server");
    for (auto _ : state)
        club.Balances();
}
static void BM_AccountBalances(benchmark::State& state) { RunBalances(state, false); }
BENCHMARK(BM_AccountBalances)->Arg(DemoAccounts)->Arg(3000)->Unit(benchmark::kMillisecond);
static void BM_AccountBalancesOnServer(benchmark::State& state) { RunBalances(state, true); }
BENCHMARK(BM_AccountBalancesOnServer)->Arg(DemoAccounts)->Unit(benchmark::kMillisecond);

// The same sums by one statement, read to the end.
static void RunBalancesByGroupBy(benchmark::State& state, bool server)
{
    TBalanceClub& club = Club(int(state.range(0)), server);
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
