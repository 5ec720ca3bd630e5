// The year closing of a club's year with a season of 12,000 flights against copying that
// year's data file and against the same closing on the PostgreSQL server (the suite's
// private one, tests/support/PgTest), and the rebuild of the rules of every year table of
// that year. The closing as a user meets it: a fresh process logs in and closes the year,
// then closes it again (a second closing); on a folder and on the server.
#include "bench/BenchProcess.h"
#include "bench/BenchSize.h"
#include "bench/PgBenchServer.h"
#include "apps/volarion/VolarionApp.h"
#include "core/Databases.h"
#include "core/Settings.h"
#include "core/Term_DM.h"
#include "core/u_InstanceParams.h"
#include "core/u_Main.h"
#include "framework/NewDataSet.h"
#include "framework/YearTables.h"
#include "maintenance/DirectoryFiles.h"
#include "tests/support/AgendaRegistration.h"
#include "maintenance/u_DBOperations.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include "tests/support/PgTest.h"
#include <QDialog>
#include <QEventLoop>
#include <QDir>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QFile>
#include <QApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <functional>
#include <memory>
#include <cstdio>
#include <ctime>
#include <sys/resource.h>

namespace {

struct TFlightYearData {
    QTemporaryDir Dir;
    QString Data;
    std::unique_ptr<TMain> Main;
    TFlightYearData()
    {
        registry::SetLocation(Dir.filePath("reg"));
        SetWorkstationDir(Dir.filePath("ws"));
        vltest::RegisterAgendas();
        Data = Dir.filePath("Klub");
        CreateDataDirectory(Data, "Heslo-42");
        PrepareWorkstation(GetWorkstationDir(), Data, "Aeroklub");
        Main = std::make_unique<TMain>();
        Main->SetProgramDir(Dir.filePath("program"));
        Main->Init(QStringList{});
        Main->Startup();
        Main->OpenDataDir(Data);
        FillClub(Year(), BenchClub(ClubFlightYear()));
        TDBOperations().ActualizeCurrent(OpenYearData(), nullptr);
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
            TDBOperations().ActualizeCurrent(OpenYearData(), nullptr);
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
        QElapsedTimer wall; wall.start(); double w0 = 0;
        if (qEnvironmentVariableIsSet("VL_STEPS")) ops.OnStep = [&](const QString& n) { const double now = cpu(); const double wn = wall.nsecsElapsed() / 1e6; std::fprintf(stderr, "%s %.1f cpu %.1f real\n", qPrintable(last), now - t, wn - w0); t = now; w0 = wn; last = n; };
        ops.CloseYear(OpenYearData(), "2099", &params);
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

// ---------------------------------------------------------------- in a fresh process

// The period made by a closing, and its directory, taken away again.
void UndoClosing()
{
    engine::Engine& e = engine::Engine::Default();
    DM_Term->SwitchTerm(1);
    e.GetDatabase("Support").Exec("DELETE FROM Obdobi WHERE Obdobi = 2");
    const QString dir = GetDataRootDir() + TDirectoryMan::GetYearDirName("002");
    if (engine::IsServerPath(dir)) { // a server directory goes with its tables, children first
        engine::Database& y = e.OpenDatabase("BenchUndo", dir);
        for (int round = 0; round < 8 && !y.TableNames().isEmpty(); ++round)
            for (const QString& table : y.TableNames()) {
                try {
                    y.DeleteTable(table);
                } catch (...) {
                }
            }
        e.RemoveDatabase("BenchUndo");
    } else {
        DirectoryMan->DeleteYearDir("002");
    }
    DM_Term->SwitchTerm(1);
}

// A data set with a season of flights for the child processes, on a folder or the server.
struct TFreshProcessYear {
    QTemporaryDir Dir;
    QString Data;
    QString Pg; // "host|database|user" of the server, empty on a folder
    QString Error;
    explicit TFreshProcessYear(benchmark::State& state, bool server)
    {
        Data = Dir.filePath("Klub");
        if (server) {
            engine::ServerSettings s;
            if (!PgBenchServer(state, s, "yearclose")) {
                Error = "no server";
                return;
            }
            Pg = s.Host + '|' + s.DatabaseName + '|' + s.User;
        }
        QString out;
        if (!Run("prepare", &out))
            Error = "the data set was not made: " + out;
    }
    // The child's output (its figures), false when it did not end cleanly.
    bool Run(const QString& what, QString* out) const
    {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VL_BENCH_YEAR", what);
        env.insert("VL_BENCH_YEAR_DIR", Dir.path());
        env.insert("VL_BENCH_YEAR_PG", Pg);
        p.setProcessEnvironment(env);
        p.start(QCoreApplication::applicationFilePath(), {});
        const bool ok = p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        *out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
        return ok;
    }
    static TFreshProcessYear& Get(benchmark::State& state, bool server)
    {
        static std::unique_ptr<TFreshProcessYear> folder, pg;
        std::unique_ptr<TFreshProcessYear>& d = server ? pg : folder;
        if (!d)
            d = std::make_unique<TFreshProcessYear>(state, server);
        return *d;
    }
};

// Runs a child per iteration; figures(i) is the i-th number of its FIGURES line.
void RunChildRounds(benchmark::State& state, bool server, const QString& what,
                    const std::function<void(const std::function<double(int)>& figures)>& take)
{
    TFreshProcessYear& d = TFreshProcessYear::Get(state, server);
    if (!d.Error.isEmpty()) {
        state.SkipWithError(qPrintable(d.Error));
        return;
    }
    for (auto _ : state) {
        QString out;
        if (!d.Run(what, &out)) {
            state.SkipWithError(qPrintable("the child (" + what + ") did not end cleanly: " + out));
            break;
        }
        const QString line = out.section("FIGURES ", 1).section('\n', 0, 0);
        take([&line](int i) { return line.section(' ', i, i).toDouble(); });
    }
}

// second: the figure of the second closing, else from the login to the first closed year.
void RunFreshProcessClosing(benchmark::State& state, bool server, bool second)
{
    // the child's CPU time of the measured span (every thread), not of the whole child
    double cpuMs = 0;
    RunChildRounds(state, server, "close", [&](const auto& figures) {
        state.SetIterationTime(figures(second ? 1 : 0) / 1000.0);
        cpuMs += figures(second ? 3 : 2);
    });
    state.counters["child_cpu"] = benchmark::Counter(cpuMs / 1000.0, benchmark::Counter::kAvgIterations);
}

// The CPU time of a logged-in program left alone for 10 s, as the manual time; idle_pct: the
// share of one core.
void RunIdleProgram(benchmark::State& state, bool server)
{
    RunChildRounds(state, server, "idle", [&](const auto& figures) {
        const double cpuMs = figures(0), wallMs = figures(1);
        state.SetIterationTime(cpuMs / 1000.0);
        state.counters["idle_pct"] = wallMs > 0 ? 100.0 * cpuMs / wallMs : 0;
    });
}
void BM_IdleLoggedIn(benchmark::State& state) { RunIdleProgram(state, false); }
BENCHMARK(BM_IdleLoggedIn)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
void BM_IdleLoggedInOnServer(benchmark::State& state) { RunIdleProgram(state, true); }
BENCHMARK(BM_IdleLoggedInOnServer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

void BM_LoginToClosedYear(benchmark::State& state) { RunFreshProcessClosing(state, false, false); }
BENCHMARK(BM_LoginToClosedYear)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
void BM_SecondClosingAfterLogin(benchmark::State& state) { RunFreshProcessClosing(state, false, true); }
BENCHMARK(BM_SecondClosingAfterLogin)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
void BM_LoginToClosedYearOnServer(benchmark::State& state) { RunFreshProcessClosing(state, true, false); }
BENCHMARK(BM_LoginToClosedYearOnServer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);
void BM_SecondClosingAfterLoginOnServer(benchmark::State& state) { RunFreshProcessClosing(state, true, true); }
BENCHMARK(BM_SecondClosingAfterLoginOnServer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

// The child's side (VL_BENCH_YEAR set): "prepare" makes the data set, "close" starts the
// program, logs in as a user does and closes the year twice, printing both times in ms.
int RunYearCloseChild()
{
    const QString what = qEnvironmentVariable("VL_BENCH_YEAR");
    const QDir dir(qEnvironmentVariable("VL_BENCH_YEAR_DIR"));
    const QStringList pg = qEnvironmentVariable("VL_BENCH_YEAR_PG").split('|', Qt::SkipEmptyParts);
    registry::SetLocation(dir.filePath("reg"));
    SetWorkstationDir(dir.filePath("ws"));
    try {
        if (what == "prepare") {
            vltest::RegisterAgendas();
            QString data = dir.filePath("Klub");
            if (pg.size() == 3) {
                TServerSettings s;
                s.Host = pg[0];
                s.Database = pg[1];
                s.User = pg[2];
                TMainSettings().SetServerSettings(s);
                TMainSettings().RegisterServer();
                data = QStringLiteral("pg:") + QLatin1String(ServerDataDirName);
            }
            CreateDataDirectory(data, "Heslo-42");
            PrepareWorkstation(GetWorkstationDir(), data, "Aeroklub");
            TMain main;
            main.SetProgramDir(dir.filePath("program"));
            main.Init(QStringList{});
            main.Startup();
            main.OpenDataDir(data);
            FillClub(engine::Engine::Default().GetDatabase("data"), BenchClub(ClubFlightYear()));
            TDBOperations().ActualizeCurrent(OpenYearData(), nullptr);
            return 0;
        }
        // the process's CPU time in ms (every thread)
        const auto cpu = [] {
            rusage u{};
            getrusage(RUSAGE_SELF, &u);
            return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
        };
        QElapsedTimer clock;
        double cpuFrom = 0;
        // the password typed into the login dialog, the clock started as OK is pressed
        std::function<void()> answer = [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) {
                QTimer::singleShot(20, answer);
                return;
            }
            for (QLineEdit* e : dlg->findChildren<QLineEdit*>())
                e->setText("Heslo-42");
            clock.start();
            cpuFrom = cpu();
            for (QPushButton* b : dlg->findChildren<QPushButton*>())
                if (b->isDefault())
                    b->click();
        };
        QTimer::singleShot(20, answer);
        TVolarionApp app;
        if (!app.Start({}))
            return 2;
        if (what == "idle") { // the logged-in program left alone: its CPU time over the idle seconds
            QEventLoop settle; // what the login left for the event loop runs first
            QTimer::singleShot(2000, &settle, &QEventLoop::quit);
            settle.exec();
            const double from = cpu();
            clock.restart();
            QEventLoop idle;
            QTimer::singleShot(BenchN(10000, 200), &idle, &QEventLoop::quit);
            idle.exec();
            std::printf("FIGURES %.2f %.1f\n", cpu() - from, double(clock.nsecsElapsed()) / 1e6);
            std::fflush(stdout);
            return 0;
        }
        // VL_STEPS: each step's real and CPU time from the start of its closing, on stderr
        const bool steps = qEnvironmentVariableIsSet("VL_STEPS");
        const auto step = [&](const char* closing, const QString& name) {
            if (steps)
                std::fprintf(stderr, "%s %-20s %8.1f real %8.1f cpu\n", closing, qPrintable(name),
                             double(clock.nsecsElapsed()) / 1e6, cpu() - cpuFrom);
        };
        step("first", QStringLiteral("logged in"));
        TInstanceParams params;
        TDBOperations ops;
        ops.OnStep = [&](const QString& n) { step("first", n); };
        ops.CloseYear(OpenYearData(), "2099", &params);
        const double first = double(clock.nsecsElapsed()) / 1e6, firstCpu = cpu() - cpuFrom;
        UndoClosing();
        clock.restart();
        cpuFrom = cpu();
        TDBOperations again;
        again.OnStep = [&](const QString& n) { step("second", n); };
        again.CloseYear(OpenYearData(), "2099", &params);
        const double second = double(clock.nsecsElapsed()) / 1e6, secondCpu = cpu() - cpuFrom;
        UndoClosing();
        std::printf("FIGURES %.1f %.1f %.1f %.1f\n", first, second, firstCpu, secondCpu);
        std::fflush(stdout);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
