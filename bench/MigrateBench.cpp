// Moving the demo club's folder data set to the PostgreSQL server, and restoring its folders
// into server directories, against pg_dump and pg_restore of the same data on the same server
// in the same run; and the migration of a year with 12,000 flights.
#include "bench/BenchSize.h"
#include "bench/PgBenchServer.h"
#include "core/Databases.h"
#include "framework/NewDataSet.h"
#include "tests/support/AgendaRegistration.h"
#include "platform/engine/Engine.h"
#include "platform/engine/PgStore.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/support/PgTest.h"
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A club in a folder: the demo club (a year of money documents) or a season of flights.
struct TFolderClub {
    QTemporaryDir Dir;
    QString Data;
    explicit TFolderClub(const TClubSize& club)
    {
        registry::SetLocation(Dir.filePath("reg"));
        SetWorkstationDir(Dir.filePath("ws"));
        vltest::RegisterAgendas();
        Data = Dir.filePath("Klub");
        CreateDataDirectory(Data, "Heslo-42");
        engine::Engine& e = engine::Engine::Default();
        e.OpenDatabase("MigrateYear", Data + "/data/ROK.001");
        FillClub(e.GetDatabase("MigrateYear"), BenchClub(club));
        e.RemoveDatabase("MigrateYear");
    }
    static TFolderClub& Demo()
    {
        static TFolderClub d([] {
            TClubSize c = ClubYear();
            c.Flights = 1500; // as VolarionData --demo
            return c;
        }());
        return d;
    }
    static TFolderClub& FlightYear()
    {
        static TFolderClub d(ClubFlightYear());
        return d;
    }
};

// A new database on the suite's server under a name of its own (a session keeps its
// connection to a server by name).
bool FreshServer(benchmark::State& state, QString& server, QString* name = nullptr)
{
    static int n = 0;
    server = QString("migrate%1").arg(++n);
    engine::ServerSettings s;
    if (!PgBenchServer(state, s, server))
        return false;
    if (name)
        *name = s.DatabaseName;
    return true;
}

QString PgTool(const char* name)
{
    for (const QString& d : QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::Reversed))
        if (QFileInfo::exists("/usr/lib/postgresql/" + d + "/bin/" + name))
            return "/usr/lib/postgresql/" + d + "/bin/" + name;
    return QString::fromLatin1(name);
}

bool RunTool(benchmark::State& state, const QString& tool, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(tool, args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        state.SkipWithError(qPrintable(tool + ": " + QString::fromLocal8Bit(p.readAll())));
        return false;
    }
    return true;
}

int64_t Migrate(benchmark::State& state, TFolderClub& club)
{
    int64_t rows = 0;
    QString server;
    for (auto _ : state) {
        state.PauseTiming();
        if (!FreshServer(state, server))
            return 0;
        state.ResumeTiming();
        rows = MigrateDataDirectory(club.Data, "pg:" + server);
    }
    return rows;
}

void BM_PgMigrateDemoClub(benchmark::State& state)
{
    state.counters["rows"] = double(Migrate(state, TFolderClub::Demo()));
}
BENCHMARK(BM_PgMigrateDemoClub)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(BenchN(3, 1));

// The same rows as the server holds them after the migration: dumped and restored by the
// server's own tools (custom format, one restore into a new database).
void BM_PgDumpRestoreDemoClub(benchmark::State& state)
{
    QString db, server;
    if (!FreshServer(state, server, &db))
        return;
    MigrateDataDirectory(TFolderClub::Demo().Data, "pg:" + server);
    QTemporaryDir tmp;
    const QString socket = vltest::PgServerFolder();
    for (auto _ : state) {
        state.PauseTiming();
        const QString target = vltest::NewPgDatabase();
        state.ResumeTiming();
        if (!RunTool(state, PgTool("pg_dump"), {"-h", socket, "-U", "postgres", "-Fc", "-f", tmp.filePath("d.dump"), db})
            || !RunTool(state, PgTool("pg_restore"), {"-h", socket, "-U", "postgres", "-d", target, tmp.filePath("d.dump")}))
            return;
    }
}
BENCHMARK(BM_PgDumpRestoreDemoClub)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(BenchN(3, 1));

// The restore's server side: each archived folder copied into a staging schema, then swapped
// in for the directory.
void BM_PgRestoreDemoClubFolders(benchmark::State& state)
{
    TFolderClub& club = TFolderClub::Demo();
    const QStringList dirs = {"Podpora", "ROK.001"};
    QString server;
    if (!FreshServer(state, server))
        return;
    QStringList folders, serverDirs;
    for (const QString& d : dirs) {
        folders << club.Data + "/data/" + d;
        serverDirs << "pg:" + server + "/data/" + d;
    }
    MigrateDataDirectory(club.Data, "pg:" + server);
    for (auto _ : state)
        engine::Engine::Default().RestoreServerDirectories(folders, serverDirs);
}
BENCHMARK(BM_PgRestoreDemoClubFolders)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(BenchN(3, 1));

void BM_PgMigrateFlightYear(benchmark::State& state)
{
    state.counters["rows"] = double(Migrate(state, TFolderClub::FlightYear()));
}
BENCHMARK(BM_PgMigrateFlightYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
