// SPDX-License-Identifier: MIT
#pragma once
// Runs a piece of work and its baseline alternately in every iteration, so that both see the
// same load on a shared machine, and reports their ratio. Times are the thread's CPU time,
// which time spent descheduled does not inflate; the ratio is of the medians.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <vector>

namespace bench_ratio {

inline double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The benchmark's time column is the work's time; counters: "baseline" (seconds per run,
// shown with an SI prefix) and "ratio", work over baseline. Register with UseManualTime().
template <class TWork, class TBaseline>
void AgainstBaseline(benchmark::State& bm, TWork&& work, TBaseline&& baseline) {
    std::vector<double> workTimes;
    std::vector<double> baselineTimes;
    for (auto _ : bm) {
        const double t0 = ThreadSeconds();
        work();
        const double t1 = ThreadSeconds();
        baseline();
        const double t2 = ThreadSeconds();
        workTimes.push_back(t1 - t0);
        baselineTimes.push_back(t2 - t1);
        bm.SetIterationTime(t1 - t0);
    }
    const double w = Median(workTimes);
    const double b = Median(baselineTimes);
    bm.counters["baseline"] = b;
    bm.counters["ratio"] = b > 0 ? w / b : 0.0;
}

}  // namespace bench_ratio
