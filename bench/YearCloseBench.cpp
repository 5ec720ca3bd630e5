// The year closing of a club's year with a season of 12,000 flights against copying that
// year's data file, and the rebuild of the rules of every year table of that year.
#include "bench/BenchSize.h"
#include "core/Databases.h"
#include "core/Settings.h"
#include "core/Term_DM.h"
#include "core/u_InstanceParams.h"
#include "core/u_Main.h"
#include "framework/NewDataSet.h"
#include "framework/YearTables.h"
#include "maintenance/ModuleTables.h"
#include "maintenance/u_DBOperations.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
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
    // Back to the one year: the new period and its directory go.
    void Undo()
    {
        DM_Term->SwitchTerm(1);
        engine::Engine::Default().GetDatabase("Support").Exec("DELETE FROM Obdobi WHERE Obdobi = 2");
        DirectoryMan->DeleteYearDir("002");
        DM_Term->SwitchTerm(1);
    }
};

void BM_CloseFlightYear(benchmark::State& state)
{
    TFlightYearData& d = TFlightYearData::Get();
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
BENCHMARK(BM_CloseFlightYear)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_CopyFlightYearFile(benchmark::State& state)
{
    TFlightYearData& d = TFlightYearData::Get();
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
    TFlightYearData::Get();
    for (auto _ : state)
        RebuildYearTables(TFlightYearData::Year());
    state.counters["tables"] = double(YearTableCatalogue().size());
}
BENCHMARK(BM_RebuildFlightYearTables)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace
