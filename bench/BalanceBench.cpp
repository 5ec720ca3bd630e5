// The balance computation of every account against one hand-written GROUP BY over the same
// movements, on the demo club and on a club of 3,000 accounts with the same documents.
#include "accounts/AccountsCommon.h"
#include "accounts/Actual_dm.h"
#include "platform/engine/Engine.h"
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
    explicit TBalanceClub(int accounts)
    {
        for (const char* d : {"priv", "net", "data", "temp"}) QDir().mkpath(Dir.filePath(d));
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        Eng.GetSession().Open();
        TClubSize size = ClubYear();
        const int demo = size.Persons + size.Organisations + size.Others + size.Gliders + size.TowPlanes + size.Ultralights;
        size.Persons += accounts - demo;
        FillClub(Eng.OpenDatabase("data", Dir.filePath("data")), size);
        Eng.OpenDatabase("Temp", Dir.filePath("temp"));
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

// 0: the demo club's size (ClubYear), else that many accounts.
TBalanceClub& Club(int accounts)
{
    static std::map<int, std::unique_ptr<TBalanceClub>> clubs;
    auto& c = clubs[accounts];
    if (!c) c = std::make_unique<TBalanceClub>(accounts);
    return *c;
}

constexpr int DemoAccounts = 449;
} // namespace

static void BM_AccountBalances(benchmark::State& state)
{
    TBalanceClub& club = Club(int(state.range(0)));
    for (auto _ : state)
        club.Balances();
}
BENCHMARK(BM_AccountBalances)->Arg(DemoAccounts)->Arg(3000)->Unit(benchmark::kMillisecond);

// The same sums by one statement, read to the end.
static void BM_AccountBalancesByGroupBy(benchmark::State& state)
{
    TBalanceClub& club = Club(int(state.range(0)));
    TDM_Actual a;
    a.Engine = &club.Eng;
    const QString sql = QStringLiteral("SELECT Indx, SUM(castka) FROM (") + a.ChangesSql() + QStringLiteral(") GROUP BY Indx");
    const engine::ParamList params = {{QStringLiteral("Date"), QStringLiteral("3000-01-01")}, {QStringLiteral("Indx"), QStringLiteral("%")}};
    engine::Database& db = club.Eng.GetDatabase("data");
    for (auto _ : state) {
        int64_t sum = 0;
        for (engine::Cursor c = db.Query(sql, params); c.Next();)
            sum += c.Int(1);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AccountBalancesByGroupBy)->Arg(DemoAccounts)->Arg(3000)->Unit(benchmark::kMillisecond);
