// The pilot logs over a season of 12,000 flights: the cumulative logs of all 400 members
// and one member's detailed log.
#include "bench/BenchSize.h"
#include "accounts/common/AccountsCommon.h"
#include "flights/books/FlightPrice.h"
#include "flights/pilotlogs/LogPrepare_DM.h"
#include "flights/pilotlogs/PilotLog_DM.h"
#include "framework/u_TFilterQuery.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {
// Times the preparing and reading of pilot logs over a generated flight year. The club is built
// once, on first use, and shared by the three benchmarks; what differs between them is the log
// class, the cumulative flag and the accounts in the selection table. Select must therefore run
// before the logs are prepared, as each benchmark replaces the choice left by the one before.
// Selecting lies outside the timed loop, while creating, preparing and opening the log lies within
// it.
struct TPilotLogClub {
    QTemporaryDir Dir;
    engine::Engine Eng;
    TPilotLogClub()
    {
        for (const char* d : {"priv", "net", "data", "temp", "reg"}) QDir().mkpath(Dir.filePath(d));
        registry::SetLocation(Dir.filePath("reg"));
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", Dir.filePath("data"));
        Eng.OpenDatabase("Temp", Dir.filePath("temp"));
        TClubSize size = ClubFlightYear();
        size.Persons = 400;
        FillClub(Eng.GetDatabase("data"), BenchClub(size));
        SetCurrentPeriodNumberHook([] { return 1; });
    }
    // The selection table with the given accounts, or every person.
    void Select(const QString& only = {})
    {
        SelectAccounts(&Eng, {});
        // Accounts come from KontaOzn in the data database and go to CEKontaVyb in Temp. The
        // Typ_Konta condition stays even when one account is given, so an account of another type
        // selects nothing.
        Eng.GetDatabase("data").Exec(QStringLiteral("INSERT INTO :Temp:CEKontaVyb (Indx) SELECT Indx FROM KontaOzn WHERE Typ_Konta = 'P'") +
                                     (only.isEmpty() ? QString() : QStringLiteral(" AND Indx = '%1'").arg(only)));
    }
};
TPilotLogClub& PilotLogClub()
{
    // Built on the first call, which the callers make before their timed loops, so filling the
    // club is not in any figure.
    static TPilotLogClub c;
    return c;
}

template <class T> void RunPilotLog(benchmark::State& state, bool cumulative, const QString& only)
{
    TPilotLogClub& club = PilotLogClub();
    club.Select(only);
    for (auto _ : state) {
        // A new module for each pass, so that no pass profits from datasets the previous one left
        // open.
        T log;
        log.Engine = &club.Eng;
        log.DM_FinEvCreate();
        log.SetCumulative(cumulative);
        log.Prepare(QString(), QString());
        log.OpenDatasets(true);
        log.Q_Read->ReopenWithSQL(true);
        // An empty log would give a fine but meaningless time, so it is reported as an error
        // instead.
        if (log.Q_Read->RecordCount() == 0) {
            state.SkipWithError("empty log");
            break;
        }
    }
}
} // namespace

static void BM_PilotLogsCumulativeAllMembers(benchmark::State& state)
{
    RunPilotLog<TDM_PilotMotLog>(state, true, {});
}
BENCHMARK(BM_PilotLogsCumulativeAllMembers)->Unit(benchmark::kMillisecond);
static void BM_GliderLogsCumulativeAllMembers(benchmark::State& state)
{
    RunPilotLog<TDM_PilotGliLog>(state, true, {});
}
BENCHMARK(BM_GliderLogsCumulativeAllMembers)->Unit(benchmark::kMillisecond);
static void BM_PilotLogDetailedOneMember(benchmark::State& state)
{
    // the member with the most motor flights
    engine::Cursor c = PilotLogClub().Eng.GetDatabase("data").Query(
        QStringLiteral("SELECT Clen1, COUNT(*) FROM MoKn GROUP BY Clen1 ORDER BY 2 DESC, Clen1"));
    // Members with equal counts are ordered by Clen1, so the choice is the same in each run. With
    // no flights at all the text is empty, and Select then takes every person.
    RunPilotLog<TDM_PilotMotLog>(state, false, c.Next() ? c.Text(0) : QString());
}
BENCHMARK(BM_PilotLogDetailedOneMember)->Unit(benchmark::kMillisecond);
