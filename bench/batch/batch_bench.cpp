// SPDX-License-Identifier: MIT
// Days per second of the batch runner: one day alone, with and without its trace, and whole
// batches at several thread counts.

#include <benchmark/benchmark.h>

#include <thread>

#include "batch_main.h"
#include "bench_scenarios.h"
#include "day_run.h"

namespace {

void Day(benchmark::State& st, const TDaySchedule& schedule, bool traced) {
    const TSimParams params;
    uint32_t seed = 1;
    std::string trace;
    for (auto _ : st) {
        trace.clear();
        benchmark::DoNotOptimize(RunDay(params, schedule, seed++, 0, traced ? &trace : nullptr));
    }
    st.counters["days/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

// The whole command, summary to /dev/null. `points` > 1 sweeps CrossingTime over one repeated
// value, so a sweep of P points x R days does the same work as one run of P x R days: the
// difference is what the sweep itself costs.
void RunCommand(benchmark::State& st, const char* scenario, bool traced) {
    const auto threads = st.range(0) == 0 ? std::max(1u, std::thread::hardware_concurrency())
                                          : static_cast<unsigned>(st.range(0));
    const int64_t points = st.range(1);
    const int64_t days = st.range(2);
    std::vector<std::string> args = {"--seed", "1", "--replications", std::to_string(days), "--threads",
                                     std::to_string(threads), "--no-progress"};
    if (points > 1) {
        std::string values = "3";
        for (int64_t p = 1; p < points; ++p) values += ",3";
        args.insert(args.end(), {"--vary", "CrossingTime=" + values});
    }
    if (traced) args.insert(args.end(), {"--trace", "/dev/null"});
    args.push_back(scenario);
    std::FILE* null = std::fopen("/dev/null", "w");
    for (auto _ : st)
        if (BatchMain(args, null, null, false) != 0) st.SkipWithError("halvorne-batch failed");
    std::fclose(null);
    st.counters["days/s"] = benchmark::Counter(static_cast<double>(st.iterations() * points * days),
                                               benchmark::Counter::kIsRate);
}

void Command(benchmark::State& st, const char* scenario) { RunCommand(st, scenario, false); }

// The same with the trace to /dev/null: at 1 thread against Command's, what the trace costs.
void CommandTraced(benchmark::State& st, const char* scenario) { RunCommand(st, scenario, true); }

}  // namespace

BENCHMARK_CAPTURE(Day, example, ExampleSchedule(), false);
BENCHMARK_CAPTURE(Day, example_traced, ExampleSchedule(), true);
BENCHMARK_CAPTURE(Day, max_demand, MaxSchedule(), false);
BENCHMARK_CAPTURE(Day, max_demand_traced, MaxSchedule(), true);
// Threads (0: all hardware threads), points, days per point. Wall time: the work is on worker threads.
BENCHMARK_CAPTURE(Command, example, BENCH_EXAMPLE)
    ->ArgsProduct({{1, 4, 0}, {1}, {960}})
    ->Args({1, 8, 120})->Args({4, 8, 120})->Args({0, 8, 120})
    ->Args({1, 96, 10})->Args({4, 96, 10})->Args({0, 96, 10})
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Command, max_demand, BENCH_MAX_DEMAND)
    ->Args({0, 1, 60})->Args({0, 4, 15})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CommandTraced, example, BENCH_EXAMPLE)
    ->ArgsProduct({{1, 8, 0}, {1}, {960}})->UseRealTime()->Unit(benchmark::kMillisecond);
