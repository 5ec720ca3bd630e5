// The main program's start-up until its login window is shown, against a minimal Qt dialog
// program; both are started as processes, as a user starts them.
#include "bench/BenchProcess.h"
#include "bench/BenchSize.h"
#include "core/Databases.h"
#include "framework/NewDataSet.h"
#include "tests/support/AgendaRegistration.h"
#include "platform/registry/Registry.h"
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Times whole processes from start to exit: the main program up to its login window, and a minimal
// dialog program for comparison. One data directory, registry folder and workstation folder are
// made on first use and shared by all runs. RunProgram hands the folders to the child through its
// environment, since settings made in this process do not reach another.
struct TStartupData {
    QTemporaryDir Dir;
    QString Data;
    TStartupData()
    {
        registry::SetLocation(Dir.filePath("reg"));
        SetWorkstationDir(Dir.filePath("ws"));
        vltest::RegisterAgendas();
        Data = Dir.filePath("Klub");
        CreateDataDirectory(Data, "Heslo-42");
    }
    static TStartupData& Get()
    {
        static TStartupData d;
        return d;
    }
};

void RunProgram(benchmark::State& state, const QString& program, const QStringList& args)
{
    // Fetched before the loop, so that creating the data directory is not timed.
    TStartupData& d = TStartupData::Get();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VOLARION_REGISTRY_DIR", d.Dir.filePath("reg"));
    env.insert("VOLARION_WORKSTATION_DIR", d.Dir.filePath("ws"));
    env.insert("VOLARION_SMOKE", "login");
    TChildCpu childCpu(state);
    for (auto _ : state) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(VL_BINARY_DIR "/bin/") + program, args);
        // Fails on a program that cannot be started, runs over 60 seconds, crashes or returns a
        // code other than 0; its error output goes into the message.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            state.SkipWithError(qPrintable(program + " did not end cleanly: " + p.readAllStandardError()));
            break;
        }
    }
}

void BM_StartupToLoginWindow(benchmark::State& state)
{
    RunProgram(state, "Volarion", {"DATA=" + TStartupData::Get().Data});
}
// Wall time decides the number of passes, because this process mostly waits while the child does
// the work.
BENCHMARK(BM_StartupToLoginWindow)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StartupMinimalDialog(benchmark::State& state) { RunProgram(state, "vl_minimal_dialog", {}); }
BENCHMARK(BM_StartupMinimalDialog)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
