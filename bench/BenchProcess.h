#pragma once
// Benchmarks that run another program or work on other threads: that CPU time goes into the
// counter "child_cpu" (seconds per iteration), which the ratio summary adds to the
// benchmark's own CPU time (its thread's only).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <ctime>

// CPU time (user + system) of the finished child processes so far, in seconds.
inline double ChildCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// CPU time of the process's other threads (the engine's checkpoints) so far, in seconds.
inline double OtherThreadsCpuSeconds()
{
    const auto sec = [](clockid_t clock) {
        timespec t{};
        clock_gettime(clock, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    };
    return sec(CLOCK_PROCESS_CPUTIME_ID) - sec(CLOCK_THREAD_CPUTIME_ID);
}

// What Seconds counts between construction and destruction, as "child_cpu".
template <double (*Seconds)()> class TExtraCpu {
public:
    explicit TExtraCpu(benchmark::State& state) : State(state), Start(Seconds()) {}
    ~TExtraCpu() { State.counters["child_cpu"] = benchmark::Counter(Seconds() - Start, benchmark::Counter::kAvgIterations); }

private:
    benchmark::State& State;
    double Start;
};

// The children started meanwhile.
using TChildCpu = TExtraCpu<ChildCpuSeconds>;
// The process's other threads; made before the engine, it also takes the round that ends with it.
using TOtherThreadsCpu = TExtraCpu<OtherThreadsCpuSeconds>;
