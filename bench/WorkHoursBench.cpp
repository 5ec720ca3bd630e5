// The work-hours closing of a period (the accounts recalculated, the next period opened) with
// 3,600 work records of 300 members, in a folder and on the PostgreSQL server (the suite's
// private one, tests/support/PgTest).
#include "bench/BenchSize.h"
#include "accounts/workhours/JobsClosing_DM.h"
#include "accounts/workhours/Jobs_DM.h"
#include "framework/ModuleHooks.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "bench/PgBenchServer.h"
#include "maintenance/demo/DemoClub.h"
#include <QDir>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>
#include <memory>

namespace {
// One benchmark club, kept for the whole run. Dir is declared before Eng so that it is destroyed
// after it: the engine is gone before the folder with its files is removed.
struct TJobsClub {
    QTemporaryDir Dir;
    engine::Engine Eng;
    bool Ready = true;
    bool Server = false;
    engine::ServerSettings Settings;
    explicit TJobsClub(bool server) : Server(server)
    {
        for (const char* d : {"priv", "net", "data", "temp", "reg"}) QDir().mkpath(Dir.filePath(d));
        registry::SetLocation(Dir.filePath("reg"));
        QString data, temp;
        Ready = BenchClubDirs(Dir.path(), server, "jobs", data, temp, &Settings);
        // Without a server nothing is opened or filled; Ready stays false and callers have to
        // check it before they use Eng.
        if (!Ready) return;
        Eng.GetSession().SetPrivateDir(Dir.filePath("priv"));
        Eng.GetSession().SetNetDir(Dir.filePath("net"));
        Eng.GetSession().Open();
        Eng.OpenDatabase("data", data);
        Eng.OpenDatabase("Temp", temp);
        engine::Database& year = Eng.GetDatabase("data");
        TClubSize size = TClubSize{}.NoFleet();
        size.Persons = BenchN(300, 20);
        FillClub(year, BenchClub(size));
        CreateJobsTables(year);
        year.InsertRow("TypyClSz", {"Oznaceni", "Nazev", "PovinnostCelHod", "PovinnostHod", "HranOdmenHod"}, {"X", "X", 20.0, 5.0, 6.0});
        // Members whose Indx starts with 1 go into the class X inserted above, so the closing
        // meets both members of that class and others.
        year.Exec("UPDATE Lide SET Clen_Saz = 'X' WHERE Indx LIKE '1%'");
        // a year of quarters, the first open
        year.InsertRow("BHParametry", {"ObdobDelka", "OdmenCentral", "HranOdmenJedn", "PovinnostHod", "HranOdmenHod",
                                       "BodZaHodPrum", "ProplatSDluh", "CenaJedn"},
                       {3, "F", "H", 4.0, 6.0, 10, "F", qlonglong(100 * 10000)});
        year.InsertRow("BHObdobi", {"CisObdobi", "Otevreno"}, {1, "T"});
        QStringList members;
        // Sorted, so that record i falls to the same member in each run. The list must not be
        // empty, as the loop below divides by its size.
        for (engine::Cursor c = year.Query("SELECT Indx FROM Lide ORDER BY Indx"); c.Next();) members << c.Text(0);
        // One transaction around all the inserts saves a commit per record.
        year.StartTransaction();
        for (int i = 0; i < BenchN(3600, 60); ++i) {
            const QString who = members[i % members.size()];
            // For i = 8 this is BH-000009, eight days after the start, for members[8], with 0.5,
            // 1.0 and 3 as PovinnostHod, OdmenitHod and OdmenitBod. With 300 members and 3,600
            // records each member gets 12.
            year.InsertRow("BHCinnost", {"CisDokl", "Datum", "KontoBrig", "CisObdobi", "PovinnostHod", "OdmenitHod", "OdmenitBod",
                                         "OdmenitBodZaHod", "KontoDebet"},
                           {QStringLiteral("BH-%1").arg(i + 1, 6, 10, QLatin1Char('0')), size.Start.addDays(i % 90), who, 1,
                            0.5 * (i % 7), 0.5 * (i % 3), i % 5, 20, who});
        }
        year.Commit();
        SetCurrentPeriodHook([] { return QStringLiteral("2004"); });
    }
    // The first period open again, the second gone (not timed), and on the server the dead rows
    // cleared as between a user's closings.
    void Reopen()
    {
        engine::Database& year = Eng.GetDatabase("data");
        // Only rows above period 1 go; what a closing left here for period 1 stays for the next
        // round.
        year.Exec("DELETE FROM BHObdobiKonta WHERE CisObdobi > 1");
        year.Exec("DELETE FROM BHObdobi WHERE CisObdobi > 1");
        year.Exec("UPDATE BHObdobi SET Otevreno = 'T' WHERE CisObdobi = 1");
        if (Server)
            VacuumLikeBetweenRuns(Settings);
    }
};

TJobsClub& JobsClub(bool server)
{
    static std::map<bool, std::unique_ptr<TJobsClub>> clubs;
    auto& c = clubs[server];
    // A null entry means not built yet. A club that is not Ready is kept too, so a missing server
    // is looked for once.
    if (!c) c = std::make_unique<TJobsClub>(server);
    return *c;
}

void RunJobsClosing(benchmark::State& state, bool server)
{
    TJobsClub& club = JobsClub(server);
    if (!club.Ready) return state.SkipWithError("no PostgreSQL server");
    for (auto _ : state) {
        // A new closing object per round; its construction and its destruction, which comes after
        // ResumeTiming, are both timed.
        TDM_JobsClosing closing;
        closing.Engine = &club.Eng;
        closing.Execute();
        // Each round needs period 1 open and no period 2, so the state is put back before the next
        // one, off the clock.
        state.PauseTiming();
        club.Reopen();
        state.ResumeTiming();
    }
}
} // namespace

static void BM_WorkHoursClosing(benchmark::State& state) { RunJobsClosing(state, false); }
BENCHMARK(BM_WorkHoursClosing)->Unit(benchmark::kMillisecond);
static void BM_WorkHoursClosingOnServer(benchmark::State& state) { RunJobsClosing(state, true); }
// Without UseRealTime the iteration count follows this process's CPU time; the server's own work
// shows only in the wall time.
BENCHMARK(BM_WorkHoursClosingOnServer)->Unit(benchmark::kMillisecond);
