// The backup of the demo club's data directory (a snapshot of each file while others may
// work, then the archive) against `zip -r` of the same files.
#include "bench/BenchProcess.h"
#include "bench/BenchSize.h"
#include "core/Databases.h"
#include "framework/NewDataSet.h"
#include "tests/support/AgendaRegistration.h"
#include "maintenance/Survey_u.h"
#include "maintenance/u_Archive.h"
#include "platform/engine/Engine.h"
#include "platform/registry/Registry.h"
#include "maintenance/demo/DemoClub.h"
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Compares the program's own backup with the zip command on the same two table files, the year's
// and the support data's. Get() builds the data set once, in a temporary folder, before either
// timed loop starts; both benchmarks only read it and write their archives to its "out" folder,
// under different names.
struct TDemoClubData {
    QTemporaryDir Dir;
    QString Data;
    QString Year;
    QString Support;
    TDemoClubData()
    {
        // The registry and workstation folders are redirected into the temporary folder, and the
        // agendas registered, before CreateDataDirectory runs.
        registry::SetLocation(Dir.filePath("reg"));
        SetWorkstationDir(Dir.filePath("ws"));
        vltest::RegisterAgendas();
        Data = Dir.filePath("Klub");
        CreateDataDirectory(Data, "Heslo-42");
        Year = Data + "/data/ROK.001";
        Support = Data + "/data/Podpora";
        engine::Engine& e = engine::Engine::Default();
        TClubSize club = ClubYear();
        club.Start = QDate(2004, 1, 1);
        FillClub(e.OpenDatabase("DemoYear", Year), BenchClub(club));
        e.RemoveDatabase("DemoYear"); // written through: the files hold every row
        QDir().mkpath(Dir.filePath("out"));
    }
    static TDemoClubData& Get()
    {
        static TDemoClubData d;
        return d;
    }
    qint64 DataBytes() const
    {
        return QFileInfo(Year + "/Tables.vldb").size() + QFileInfo(Support + "/Tables.vldb").size();
    }
};

void BM_BackupDemoClub(benchmark::State& state)
{
    TDemoClubData& d = TDemoClubData::Get();
    const QString out = d.Dir.filePath("out/zaloha.zip");
    for (auto _ : state) {
        // Each pass starts without an archive, so none adds to or replaces the last one; the
        // removal is timed too.
        QFile::remove(out);
        // The archive holds a pointer to the survey, so the survey is declared first and destroyed
        // last.
        TSurvey survey;
        survey.AddGroup(d.Year, "ROK.001", 0);
        survey.AddGroup(d.Support, "Podpora", 1);
        TArchive archive(out, &survey, d.Dir.filePath("ws/Temp"), false, {});
        archive.BaseDir = d.Data;
        archive.Backup();
    }
    // Decimal megabytes: 25,000,000 bytes show as 25.
    state.counters["data_MB"] = double(d.DataBytes()) / 1e6;
    state.counters["zip_MB"] = double(QFileInfo(out).size()) / 1e6;
}
BENCHMARK(BM_BackupDemoClub)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ZipRDemoClub(benchmark::State& state)
{
    TDemoClubData& d = TDemoClubData::Get();
    const QString out = d.Dir.filePath("out/zip-r.zip");
    TChildCpu childCpu(state);
    for (auto _ : state) {
        QFile::remove(out);
        QProcess zip;
        zip.setWorkingDirectory(d.Data);
        // The paths are relative to the working directory set above, so the archive stores them
        // without the temporary folder.
        zip.start("zip", {"-q", "-r", out, "data/ROK.001/Tables.vldb", "data/Podpora/Tables.vldb"});
        // A zip that cannot start, runs over 60 seconds or returns an error skips the benchmark.
        if (!zip.waitForFinished(60000) || zip.exitCode() != 0) {
            state.SkipWithError("zip -r failed");
            break;
        }
    }
    state.counters["zip_MB"] = double(QFileInfo(out).size()) / 1e6;
}
// Wall time is used because the child's work does not count in this process's own CPU time.
BENCHMARK(BM_ZipRDemoClub)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
