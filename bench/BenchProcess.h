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

// Measures the process's other threads (the engine's checkpoints) between construction and
// destruction; made before the engine, it also takes the round that ends with it.
class TOtherThreadsCpu {
public:
    explicit TOtherThreadsCpu(benchmark::State& state) : State(state), Start(Others()) {}
    ~TOtherThreadsCpu()
    {
        State.counters["child_cpu"] = benchmark::Counter(Others() - Start, benchmark::Counter::kAvgIterations);
    }

private:
    static double Seconds(clockid_t clock)
    {
        timespec t{};
        clock_gettime(clock, &t);
        return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
    }
    static double Others() { return Seconds(CLOCK_PROCESS_CPUTIME_ID) - Seconds(CLOCK_THREAD_CPUTIME_ID); }
    benchmark::State& State;
    double Start;
};
