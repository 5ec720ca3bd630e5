/*
 * Runs the registered benchmarks and then prints, for chosen pairs of them, how much slower the
 * one is than the other. Data passes through in one direction: main adapts the arguments, the
 * benchmark library runs what they select, RatioReporter files each repetition's time under its
 * run name, and PrintSummary looks up both names of a pair to form the ratios. The run names in
 * the Pairs table are therefore the link between the two halves, serving as the filter of a
 * "--pairs" run and as the keys of the summary. A process started with VL_BENCH_YEAR set measures
 * nothing here and hands over to RunYearCloseChild.
 */
#include "bench/BenchSize.h"
#include "tests/support/TestSupport.h"
#include <QApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

int RunYearCloseChild(); // YearCloseBench.cpp

namespace {

// Pairs of figures compared as ratios: the program's way against the plain one, both
// measured in this run. With repetitions the ratio is taken per round (repetition i of the
// one against repetition i of the other; interleaved, both saw the same load) and its median
// is judged against the target.
struct Pair {
    const char* Title;
    // Measured and Baseline hold the full run name as the library builds it, with arguments and
    // suffixes. BM_EnginePostTransactions, for example, is registered twice, and only
    // "/iterations:10000" picks the run of fixed length. A changed registration (iterations,
    // repeats, real or manual time) needs the same change here, or the pair drops out of the
    // summary without a message.
    const char* Measured;
    const char* Baseline;
    double Target; // on the median of the per-round real-time ratios; 0: for information
};

// The summary follows the order of this table. A benchmark may stand in several pairs; it still
// runs once per round, and its figures are reused.
const Pair Pairs[] = {
    {"10,000 posts, each its own transaction with undo / raw SQLite insert transactions",
     "BM_EnginePostTransactions/iterations:10000", "BM_RawSqliteInsert10000/iterations:10000", 1.5},
    {"10,000 one-row posts, the event loop running before each commit / the same raw inserts and turns",
     "BM_EnginePostAcrossEventLoop/iterations:10000", "BM_RawSqliteInsertAcrossEventLoop/iterations:10000", 1.5},
    {"10,000 one-row posts and turns with another session live (the write committed at once) / raw inserts and turns",
     "BM_EnginePostAcrossEventLoopWithOtherSession/iterations:10000", "BM_RawSqliteInsertAcrossEventLoop/iterations:10000", 1.3},
    {"the same raw inserts and turns with a second page per commit (an undo row) / without it",
     "BM_RawSqliteInsertWithSecondPageAcrossEventLoop/iterations:10000", "BM_RawSqliteInsertAcrossEventLoop/iterations:10000", 0},
    {"10,000 one-row posts, the event loop running before each commit / raw inserts and turns with the second page",
     "BM_EnginePostAcrossEventLoop/iterations:10000", "BM_RawSqliteInsertWithSecondPageAcrossEventLoop/iterations:10000", 0},
    {"balances of the demo club's 449 accounts / one GROUP BY over the same movements",
     "BM_AccountBalances/449", "BM_AccountBalancesByGroupBy/449", 1.3},
    {"balances of the demo club's 449 accounts, every account written / one GROUP BY over the same movements",
     "BM_AccountBalancesAllWritten/449", "BM_AccountBalancesByGroupBy/449", 1.3},
    {"balances of a club of 3,000 accounts / one GROUP BY over the same movements",
     "BM_AccountBalances/3000", "BM_AccountBalancesByGroupBy/3000", 1.5},
    {"balances of the demo club on the PostgreSQL server / one GROUP BY over the same movements there",
     "BM_AccountBalancesOnServer/449", "BM_AccountBalancesByGroupByOnServer/449", 1.5},
    {"balances of the demo club on the PostgreSQL server / the same in a folder (SQLite)",
     "BM_AccountBalancesOnServer/449", "BM_AccountBalances/449", 2},
    {"stock update of a year of 3,000 stock documents on the PostgreSQL server / the same in a folder",
     "BM_StockUpdateOnServer", "BM_StockUpdate", 2},
    {"fuel levy of a season of 12,000 flights on the PostgreSQL server / the same in a folder",
     "BM_FuelLevyOfTheYearOnServer", "BM_FuelLevyOfTheYear", 2},
    {"work-hours closing of a period with 3,600 work records on the PostgreSQL server / the same in a folder",
     "BM_WorkHoursClosingOnServer", "BM_WorkHoursClosing", 2},
    {"balances of the demo club with a season of flights / one hand-written GROUP BY over the same sources",
     "BM_AccountBalancesWithFlights/12000", "BM_AccountBalancesHandWritten/12000", 1.5},
    {"Czech collation of ASCII keys (shortcut) / ICU's comparison of the same keys",
     "BM_CzechCollateAsciiKeys", "BM_IcuCollateAsciiKeys", 1.0},
    {"10,000 posts on the PostgreSQL server with undo / raw libpq insert transactions (BEGIN, insert, COMMIT)",
     "BM_PgEnginePostTransactions/iterations:10000", "BM_RawPgInsertTransactions10000/iterations:10000", 1.3},
    {"10,000 posts on the PostgreSQL server with undo / raw libpq autocommit inserts",
     "BM_PgEnginePostTransactions/iterations:10000", "BM_RawPgInsertAutocommit10000/iterations:10000", 0},
    {"reading 50,000 rows x 40 columns from the PostgreSQL server through the engine / raw libpq",
     "BM_PgEngineReadWide", "BM_RawPgReadWide", 1.3},
    {"reading 50,000 rows x 40 columns through the engine / raw sqlite3_step loop",
     "BM_EngineReadWide", "BM_RawSqliteReadWide", 1.3},
    {"opening and scrolling a 40-column list of 50,000 rows in the grid model / engine raw read",
     "BM_GridOpenAndScroll40x50k", "BM_EngineRawRead40x50k", 1.5},
    {"200-page list report to PDF / the same lines painted straight to PDF",
     "BM_ReportListToPdf", "BM_RawPdfTextLines", 1.5},
    {"backup of the demo club's data directory / zip -r of the same files",
     "BM_BackupDemoClub/real_time", "BM_ZipRDemoClub/real_time", 1.3},
    {"migration of the demo club from its folder to the PostgreSQL server / pg_dump and pg_restore of the same data",
     "BM_PgMigrateDemoClub/iterations:1/repeats:3/real_time", "BM_PgDumpRestoreDemoClub/iterations:1/repeats:3/real_time", 3},
    {"restore of the demo club's folders into server directories / pg_dump and pg_restore of the same data",
     "BM_PgRestoreDemoClubFolders/iterations:1/repeats:3/real_time", "BM_PgDumpRestoreDemoClub/iterations:1/repeats:3/real_time", 3},
    {"year closing of a club's year with 12,000 flights / copying that year's data file",
     "BM_CloseFlightYear/iterations:1/real_time", "BM_CopyFlightYearFile/real_time", 15},
    {"year closing of a year with 12,000 flights on the PostgreSQL server / the same closing in a folder",
     "BM_CloseFlightYearOnServer/iterations:1/real_time", "BM_CloseFlightYear/iterations:1/real_time", 2},
    {"from the login to a closed year in a fresh process (12,000 flights) / a second closing in that process",
     "BM_LoginToClosedYear/iterations:1/manual_time", "BM_SecondClosingAfterLogin/iterations:1/manual_time", 1.5},
    {"the same on the PostgreSQL server / a second closing there",
     "BM_LoginToClosedYearOnServer/iterations:1/manual_time", "BM_SecondClosingAfterLoginOnServer/iterations:1/manual_time", 1.5},
    {"from the login to a closed year on the PostgreSQL server / the same in a folder",
     "BM_LoginToClosedYearOnServer/iterations:1/manual_time", "BM_LoginToClosedYear/iterations:1/manual_time", 1.5},
    {"CPU time of a logged-in program left alone for 10 s, on the PostgreSQL server / in a folder",
     "BM_IdleLoggedInOnServer/iterations:1/manual_time", "BM_IdleLoggedIn/iterations:1/manual_time", 0},
    {"start-up of Volarion to the login window / a minimal Qt dialog program",
     "BM_StartupToLoginWindow/real_time", "BM_StartupMinimalDialog/real_time", 1.3},
};

// Console output as usual (only the aggregates when repeated); keeps the real and CPU time
// per iteration of every repetition for the summary. A benchmark that runs another program
// or works on other threads adds that CPU time as the counter "child_cpu" (seconds per
// iteration).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Every good repetition is recorded before anything is filtered for the console, so
    // AggregatesOnly changes what is shown but not what the summary sees. Aggregate rows (mean,
    // median and so on) are kept out of the maps, where they would count as further rounds.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        std::vector<Run> shown;
        for (const Run& r : runs) {
            if (r.run_type == Run::RT_Iteration && !r.error_occurred && r.iterations > 0) {
                // The library gives totals in seconds over all iterations of the run: 2 s for
                // 10,000 iterations become 0.0002 s.
                double cpu = r.cpu_accumulated_time / double(r.iterations);
                // The counter is declared with kAvgIterations, so its value is already per
                // iteration and is added after the division.
                if (const auto c = r.counters.find("child_cpu"); c != r.counters.end())
                    cpu += c->second.value;
                // Both maps get their entry together, so index i means the same repetition in
                // Times and in CpuTimes.
                Times[r.run_name.str()].push_back(r.real_accumulated_time / double(r.iterations));
                CpuTimes[r.run_name.str()].push_back(cpu);
            }
            // Failed runs are shown in either mode; otherwise a benchmark that broke in a
            // "--pairs" run would just be absent.
            if (!AggregatesOnly || r.run_type == Run::RT_Aggregate || r.error_occurred)
                shown.push_back(r);
        }
        if (!shown.empty())
            ConsoleReporter::ReportRuns(shown);
    }

    bool AggregatesOnly = false;

    void PrintSummary() const
    {
        if (BenchSmoke()) {
            std::printf("\nTiny data (VL_BENCH_SMOKE): the benchmarks ran; their figures are not measurements.\n");
            return;
        }
        bool header = false;
        for (const Pair& p : Pairs) {
            // A pair needs both sides. One that was filtered out, or had no successful repetition,
            // leaves no entry in Times, and the pair is passed over.
            const auto m = Times.find(p.Measured), b = Times.find(p.Baseline);
            if (m == Times.end() || b == Times.end())
                continue;
            // The heading waits for the first complete pair, so a run without one prints no
            // summary at all.
            if (!header) {
                std::printf("\nRatios per round (median [quartiles] min-max of the repetitions' ratios):\n");
                header = true;
            }
            const Spread real = RoundRatios(m->second, b->second);
            const Spread cpu = RoundRatios(CpuTimes.at(p.Measured), CpuTimes.at(p.Baseline));
            std::printf("  %s\n", p.Title);
            // These are the medians of each side on its own, and their quotient need not equal the
            // printed ratio. With 2, 3, 10 against 1, 3, 4 the medians are 3 and 3, while the
            // rounds' ratios 2, 1, 2.5 have the median 2.
            std::printf("    real %.3f ms / %.3f ms: %s\n", Median(m->second) * 1e3, Median(b->second) * 1e3,
                        real.Text().c_str());
            std::printf("    cpu  %.3f ms / %.3f ms: %s\n", Median(CpuTimes.at(p.Measured)) * 1e3,
                        Median(CpuTimes.at(p.Baseline)) * 1e3, cpu.Text().c_str());
            if (p.Target > 0)
                std::printf("    target <= %.2f: real %s, cpu %s\n", p.Target, real.Median <= p.Target ? "met" : "MISSED",
                            cpu.Median <= p.Target ? "met" : "MISSED");
        }
        std::fflush(stdout);
    }

private:
    struct Spread {
        double Median = 0, Q1 = 0, Q3 = 0, Min = 0, Max = 0;
        size_t Rounds = 0;
        std::string Text() const
        {
            // Gives for example "1.42 [1.38-1.47] 1.30-1.60, 9 rounds".
            char buf[160];
            std::snprintf(buf, sizeof buf, "%.2f [%.2f-%.2f] %.2f-%.2f, %zu round%s", Median, Q1, Q3, Min, Max, Rounds,
                          Rounds == 1 ? "" : "s");
            return buf;
        }
    };
    // Repetition i against repetition i: with interleaving both ran in the same round.
    static Spread RoundRatios(const std::vector<double>& m, const std::vector<double>& b)
    {
        std::vector<double> r;
        // The shorter list sets the number of rounds, and a round whose baseline is zero is left
        // out instead of being divided by.
        for (size_t i = 0; i < std::min(m.size(), b.size()); ++i)
            if (b[i] > 0)
                r.push_back(m[i] / b[i]);
        Spread s;
        if (r.empty())
            return s;
        // Quantile expects ascending values, and front and back are the extremes only after this
        // sort.
        std::sort(r.begin(), r.end());
        s.Rounds = r.size();
        s.Median = Quantile(r, 0.5);
        s.Q1 = Quantile(r, 0.25);
        s.Q3 = Quantile(r, 0.75);
        s.Min = r.front();
        s.Max = r.back();
        return s;
    }
    // Linear between the closest ranks of a sorted vector.
    static double Quantile(const std::vector<double>& sorted, double q)
    {
        // The vector must not be empty, since size() - 1 would wrap around. For 9 values and q =
        // 0.25 the position is 2, exactly the third smallest; for 4 values it is 0.75, three
        // quarters of the way from the first to the second.
        const double pos = q * double(sorted.size() - 1);
        const size_t lo = size_t(pos);
        // Keeps the upper neighbour inside the vector when it has a single value or q is 1.
        const size_t hi = std::min(lo + 1, sorted.size() - 1);
        return sorted[lo] + (sorted[hi] - sorted[lo]) * (pos - double(lo));
    }
    // Takes a copy because it sorts: the stored lists must keep the order of the repetitions, by
    // which RoundRatios matches them.
    static double Median(std::vector<double> v)
    {
        std::sort(v.begin(), v.end());
        return Quantile(v, 0.5);
    }
    // Seconds per iteration by run name, in the order of the repetitions.
    std::map<std::string, std::vector<double>> Times, CpuTimes;
};

// "--pairs": the measuring run of the pairs alone, repeated and interleaved (the rounds in
// random order), so that each ratio compares two figures taken under the same load.
// "--benchmark_repetitions=N" chooses the number of rounds (default 9), "--benchmark_filter"
// some of the benchmarks.
std::vector<std::string> PairsArguments(int argc, char** argv)
{
    std::vector<std::string> args(argv, argv + argc);
    const auto it = std::find(args.begin(), args.end(), std::string("--pairs"));
    if (it == args.end())
        return args;
    // The library does not know this flag and main would stop at it as unrecognized.
    args.erase(it);
    // Becomes "^(name|name|...)$". Without the anchors BM_StockUpdate would also select
    // BM_StockUpdateOnServer. The names go in unescaped, so they must stay free of regex
    // characters.
    std::string filter = "^(";
    for (const Pair& p : Pairs)
        for (const char* name : {p.Measured, p.Baseline}) {
            // The opening "^(" is two characters long, so every name but the first gets a
            // separator.
            if (filter.size() > 2)
                filter += '|';
            filter += name;
        }
    filter += ")$";
    const auto given = [&args](const char* flag) {
        // rfind from position 0 is a prefix test, which also finds the flag with its "=value".
        return std::any_of(args.begin(), args.end(), [flag](const std::string& a) { return a.rfind(flag, 0) == 0; });
    };
    if (!given("--benchmark_repetitions"))
        args.push_back("--benchmark_repetitions=9");
    if (!given("--benchmark_filter")) // a filter of one's own picks some of the pairs
        args.push_back("--benchmark_filter=" + filter);
    args.push_back("--benchmark_enable_random_interleaving=true");
    return args;
}

} // namespace

int main(int argc, char** argv)
{
    // Declared first and so destroyed last, after the application and the reporter.
    const vltest::PrivateHome home; // as every test program: nothing of a run stays behind
    // Has to be set before QApplication is constructed, which picks its platform then; a value
    // given from outside is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    std::vector<std::string> args = PairsArguments(argc, argv);
    // Looks in the original argv, as PairsArguments has removed the flag from its copy.
    const bool pairs = std::find(argv, argv + argc, std::string("--pairs")) != argv + argc;
    std::vector<char*> argp;
    // The pointers lead into the strings of args, which must not be changed or resized from here
    // on.
    for (std::string& a : args)
        argp.push_back(a.data());
    int n = int(argp.size());
    argp.push_back(nullptr);
    // The flags are read before QApplication sets LC_NUMERIC from the environment, which
    // would read "--benchmark_min_time=0.001" with a decimal comma.
    ::benchmark::Initialize(&n, argp.data());
    // Initialize has taken out the flags it knows and lowered n; whatever remains besides the
    // program name ends the run, Qt's own options included.
    if (::benchmark::ReportUnrecognizedArguments(n, argp.data()))
        return 1;
    QApplication app(argc, argv);
    // Comes after QApplication, so the child has an application object too. The variable counts as
    // soon as it is set, even to an empty value.
    if (qEnvironmentVariableIsSet("VL_BENCH_YEAR"))
        return RunYearCloseChild();
    RatioReporter reporter;
    reporter.AggregatesOnly = pairs;
    ::benchmark::RunSpecifiedBenchmarks(&reporter);
    // A missed target appears in this text only; the exit code remains 0.
    reporter.PrintSummary();
    ::benchmark::Shutdown();
    return 0;
}
