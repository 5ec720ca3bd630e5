// The year closing of a club's year with a season of 12,000 flights against copying that
// year's data file and against the same closing on the PostgreSQL server (the suite's
// private one, tests/support/PgTest), and the rebuild of the rules of every year table of
// that year.
#include "bench/BenchSize.h"
#include "core/Databases.h"
#include "core/Settings.h"
#include "core/Term_DM.h"
#include "core/u_InstanceParams.h"
#include "core/u_Main.h"
#include "framework/NewDataSet.h"
#include "framework/YearTables.h"
#include "maintenance/DirectoryFiles.h"
#include "maintenance/ModuleTables.h"
#include "maintenance/u_DBOperations.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/support/PgTest.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>
#include <cstdio>
#include <ctime>

namespace {

struct TFlightYearData {
    QTemporaryDir Dir;
    QString Data;
    std::unique_ptr<TMain> Main;
    TFlightYearData()
    {
        registry::SetLocation(Dir.filePath("reg"));
        SetWorkstationDir(Dir.filePath("ws"));
        RegisterAgendaModules();
        Data = Dir.filePath("Klub");
        CreateDataDirectory(Data, "Heslo-42");
        PrepareWorkstation(GetWorkstationDir(), Data, "Aeroklub");
        Main = std::make_unique<TMain>();
        Main->SetProgramDir(Dir.filePath("program"));
        Main->Init(QStringList{});
        Main->Startup();
        Main->OpenDataDir(Data);
        FillClub(Year(), BenchClub(ClubFlightYear()));
        TDBOperations().ActualizeCurrent(nullptr);
        YearTableCatalogue();
    }
    static engine::Database& Year() { return engine::Engine::Default().GetDatabase("data"); }
    static TFlightYearData& Get()
    {
        static TFlightYearData d;
        return d;
    }
    // The program on the club in the folder or on the server, the same club made there at the
    // first use (not timed); false without a server.
    bool Use(bool server)
    {
        if (server && ServerData.isEmpty()) {
            TServerSettings s;
            s.Host = vltest::PgServerFolder();
            if (s.Host.isEmpty()) return false;
            s.Database = vltest::NewPgDatabase();
            s.User = vltest::PgTestUser();
            TMainSettings().SetServerSettings(s);
            TMainSettings().RegisterServer();
            ServerData = QStringLiteral("pg:") + QLatin1String(ServerDataDirName);
            CreateDataDirectory(ServerData, "Heslo-42");
            Main->OpenDataDir(ServerData);
            FillClub(Year(), BenchClub(ClubFlightYear()));
            TDBOperations().ActualizeCurrent(nullptr);
            OnServer = true;
        }
        if (server != OnServer) {
            Main->OpenDataDir(server ? ServerData : Data);
            OnServer = server;
        }
        return true;
    }
    QString ServerData;
    bool OnServer = false;
    // Back to the one year: the new period and its directory go.
    void Undo()
    {
        DM_Term->SwitchTerm(1);
        engine::Engine::Default().GetDatabase("Support").Exec("DELETE FROM Obdobi WHERE Obdobi = 2");
        if (!OnServer) {
            DirectoryMan->DeleteYearDir("002");
        } else { // a schema left without tables is a killed closing's, which the next one removes
            TDirectoryDatabase year(ServerData + QStringLiteral("/data/ROK.002"));
            for (int round = 0; round < 8 && !year.Db().TableNames().isEmpty(); ++round)
                for (const QString& table : year.Db().TableNames()) {
                    try {
                        year.Db().DeleteTable(table); // children first: a parent waits a round
                    } catch (...) {
                    }
                }
        }
        DM_Term->SwitchTerm(1);
    }
};

void CloseFlightYear(benchmark::State& state, bool server)
{
    TFlightYearData& d = TFlightYearData::Get();
    if (!d.Use(server)) return state.SkipWithError("no PostgreSQL server");
    for (auto _ : state) {
        TInstanceParams params;
        TDBOperations ops;
        const auto cpu = [] { timespec ts; clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts); return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6; };
        double t = cpu(); QString last = "start";
        if (qEnvironmentVariableIsSet("VL_STEPS")) ops.OnStep = [&](const QString& n) { const double now = cpu(); std::fprintf(stderr, "%s %.1f\n", qPrintable(last), now - t); t = now; last = n; };
        ops.CloseYear("2099", &params);
        state.PauseTiming();
        d.Undo();
        state.ResumeTiming();
    }
}
void BM_CloseFlightYear(benchmark::State& state) { CloseFlightYear(state, false); }
BENCHMARK(BM_CloseFlightYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
void BM_CloseFlightYearOnServer(benchmark::State& state) { CloseFlightYear(state, true); }
BENCHMARK(BM_CloseFlightYearOnServer)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_CopyFlightYearFile(benchmark::State& state)
{
    TFlightYearData& d = TFlightYearData::Get();
    d.Use(false);
    const QString from = d.Data + "/data/ROK.001/Tables.vldb";
    const QString to = d.Dir.filePath("kopie.vldb");
    for (auto _ : state) {
        QFile::remove(to);
        if (!QFile::copy(from, to)) {
            state.SkipWithError("copy failed");
            break;
        }
    }
    state.counters["file_MB"] = double(QFileInfo(from).size()) / 1e6;
}
BENCHMARK(BM_CopyFlightYearFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RebuildFlightYearTables(benchmark::State& state)
{
    TFlightYearData::Get().Use(false);
    for (auto _ : state)
        RebuildYearTables(TFlightYearData::Year());
    state.counters["tables"] = double(YearTableCatalogue().size());
}
BENCHMARK(BM_RebuildFlightYearTables)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
