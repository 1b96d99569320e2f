#pragma once
// Latencies of a client's calls, and what its process spent on them.

#include <sys/resource.h>

#include <chrono>
#include <utility>
#include <vector>

namespace quillane::bench {

using Clock = std::chrono::steady_clock;

// One client's calls: the latency of each, and what the whole process
// spent while they ran (processor time of every thread, and context
// switches: a hand-over between threads costs both).
struct Timings {
    std::vector<double> micros;
    double cpuMicros = 0;
    double switches = 0;
};

inline double since(Clock::time_point start)
{
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// This process's processor time (all threads) and context switches so far.
inline std::pair<double, double> processUsage()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto micros = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
    return {micros(usage.ru_utime) + micros(usage.ru_stime), double(usage.ru_nvcsw + usage.ru_nivcsw)};
}

// Runs `work`, adding what the process spent on it to `timings`.
template <class F>
void addUsage(Timings& timings, F work)
{
    const auto [cpuBefore, switchesBefore] = processUsage();
    work();
    const auto [cpuAfter, switchesAfter] = processUsage();
    timings.cpuMicros += cpuAfter - cpuBefore;
    timings.switches += switchesAfter - switchesBefore;
}

// Times `calls` runs of `once`, one after another, added to `timings`.
template <class F>
void timeCalls(int calls, F once, Timings& timings)
{
    addUsage(timings, [&] {
        for (int i = 0; i < calls; ++i) {
            const auto start = Clock::now();
            once();
            timings.micros.push_back(since(start));
        }
    });
}

} // namespace quillane::bench
