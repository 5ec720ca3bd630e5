#pragma once
// Benchmarks that run another program: its CPU time goes into the counter "child_cpu"
// (seconds per iteration), which the ratio summary adds to the benchmark's own CPU time.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

// CPU time (user + system) of the finished child processes so far, in seconds.
inline double ChildCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    const auto sec = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return sec(u.ru_utime) + sec(u.ru_stime);
}

// Measures the children started between construction and destruction.
class TChildCpu {
public:
    explicit TChildCpu(benchmark::State& state) : State(state), Start(ChildCpuSeconds()) {}
    ~TChildCpu()
    {
        State.counters["child_cpu"] = benchmark::Counter(ChildCpuSeconds() - Start, benchmark::Counter::kAvgIterations);
    }

private:
    benchmark::State& State;
    double Start;
};
