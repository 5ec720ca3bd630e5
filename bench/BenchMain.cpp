#include "bench/BenchSize.h"
#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Pairs of figures compared as ratios: the program's way against the plain one, both
// measured in this run.
struct Pair {
    const char* Title;
    const char* Measured;
    const char* Baseline;
    double Target; // on the median of the real times
};

const Pair Pairs[] = {
    {"10,000 posts, each its own transaction with undo / raw SQLite insert transactions",
     "BM_EnginePostTransactions/iterations:10000", "BM_RawSqliteInsert10000/iterations:10000", 1.5},
    {"10,000 one-row posts, the event loop running before each commit / the same raw inserts and turns",
     "BM_EnginePostAcrossEventLoop/iterations:10000", "BM_RawSqliteInsertAcrossEventLoop/iterations:10000", 1.5},
    {"10,000 one-row posts and turns with another session live (the write committed at the turn) / raw inserts and turns",
     "BM_EnginePostAcrossEventLoopWithOtherSession/iterations:10000", "BM_RawSqliteInsertAcrossEventLoop/iterations:10000", 0},
    {"the same raw inserts and turns with a second page per commit (an undo row) / without it",
     "BM_RawSqliteInsertWithSecondPageAcrossEventLoop/iterations:10000", "BM_RawSqliteInsertAcrossEventLoop/iterations:10000", 0},
    {"10,000 one-row posts, the event loop running before each commit / raw inserts and turns with the second page",
     "BM_EnginePostAcrossEventLoop/iterations:10000", "BM_RawSqliteInsertWithSecondPageAcrossEventLoop/iterations:10000", 0},
    {"balances of the demo club's 449 accounts / one GROUP BY over the same movements",
     "BM_AccountBalances/449", "BM_AccountBalancesByGroupBy/449", 1.5},
    {"balances of a club of 3,000 accounts / one GROUP BY over the same movements",
     "BM_AccountBalances/3000", "BM_AccountBalancesByGroupBy/3000", 1.5},
    {"balances of the demo club on the PostgreSQL server / one GROUP BY over the same movements there",
     "BM_AccountBalancesOnServer/449", "BM_AccountBalancesByGroupByOnServer/449", 1.5},
    {"balances of the demo club on the PostgreSQL server / the same in a folder (SQLite)",
     "BM_AccountBalancesOnServer/449", "BM_AccountBalances/449", 0},
    {"balances of the demo club with a season of flights / one hand-written GROUP BY over the same sources",
     "BM_AccountBalancesWithFlights/12000", "BM_AccountBalancesHandWritten/12000", 1.5},
    {"Czech collation of ASCII keys (shortcut) / ICU's comparison of the same keys",
     "BM_CzechCollateAsciiKeys", "BM_IcuCollateAsciiKeys", 1.0},
    {"10,000 posts on the PostgreSQL server with undo / raw libpq insert transactions (BEGIN, insert, COMMIT)",
     "BM_PgEnginePostTransactions/iterations:10000", "BM_RawPgInsertTransactions10000/iterations:10000", 1.5},
    {"10,000 posts on the PostgreSQL server with undo / raw libpq autocommit inserts",
     "BM_PgEnginePostTransactions/iterations:10000", "BM_RawPgInsertAutocommit10000/iterations:10000", 0},
    {"reading 50,000 rows x 40 columns from the PostgreSQL server through the engine / raw libpq",
     "BM_PgEngineReadWide", "BM_RawPgReadWide", 1.3},
    {"reading 50,000 rows x 40 columns through the engine / raw sqlite3_step loop",
     "BM_EngineReadWide", "BM_RawSqliteReadWide", 1.3},
    {"opening and scrolling a 40-column list of 50,000 rows in the grid model / engine raw read",
     "BM_GridOpenAndScroll40x50k", "BM_EngineRawRead40x50k", 2.0},
    {"200-page list report to PDF / the same lines painted straight to PDF",
     "BM_ReportListToPdf", "BM_RawPdfTextLines", 1.5},
    {"backup of the demo club's data directory / zip -r of the same files",
     "BM_BackupDemoClub/real_time", "BM_ZipRDemoClub/real_time", 1.5},
    {"migration of the demo club from its folder to the PostgreSQL server / pg_dump and pg_restore of the same data",
     "BM_PgMigrateDemoClub/iterations:1/repeats:3/real_time", "BM_PgDumpRestoreDemoClub/iterations:1/repeats:3/real_time", 3},
    {"restore of the demo club's folders into server directories / pg_dump and pg_restore of the same data",
     "BM_PgRestoreDemoClubFolders/iterations:1/repeats:3/real_time", "BM_PgDumpRestoreDemoClub/iterations:1/repeats:3/real_time", 3},
    {"year closing of a club's year with 12,000 flights / copying that year's data file",
     "BM_CloseFlightYear/iterations:1/real_time", "BM_CopyFlightYearFile/real_time", 20},
};

// Console output as usual; keeps the real and CPU time per iteration of every repetition for
// the summary (on a shared machine the CPU time ratio is the steadier one).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0) {
                Times[r.run_name.str()].push_back(r.real_accumulated_time / double(r.iterations));
                CpuTimes[r.run_name.str()].push_back(r.cpu_accumulated_time / double(r.iterations));
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintSummary() const
    {
        if (BenchSmoke()) {
            std::printf("\nTiny data (VL_BENCH_SMOKE): the benchmarks ran; their figures are not measurements.\n");
            return;
        }
        bool header = false;
        for (const Pair& p : Pairs) {
            const auto m = Times.find(p.Measured), b = Times.find(p.Baseline);
            if (m == Times.end() || b == Times.end())
                continue;
            if (!header) {
                std::printf("\nRatios (time per iteration; median and best of the repetitions of this run):\n");
                header = true;
            }
            const auto& mc = CpuTimes.at(p.Measured);
            const auto& bc = CpuTimes.at(p.Baseline);
            const double median = Median(m->second) / Median(b->second);
            std::printf("  %s\n    real %.3f ms / %.3f ms: median %.2f, best %.2f;  cpu %.3f ms / %.3f ms: median %.2f, "
                        "best %.2f\n",
                        p.Title, Median(m->second) * 1e3, Median(b->second) * 1e3, median,
                        Min(m->second) / Min(b->second), Median(mc) * 1e3, Median(bc) * 1e3, Median(mc) / Median(bc),
                        Min(mc) / Min(bc));
            if (p.Target > 0) // 0: a comparison for information, without a target
                std::printf("    target <= %.2f (real, median): %s\n", p.Target, median <= p.Target ? "met" : "MISSED");
        }
        std::fflush(stdout);
    }

private:
    static double Min(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        const size_t n = v.size();
        return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> Times, CpuTimes;
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    if (::benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    ::benchmark::Shutdown();
    return 0;
}
