// Days per second of the batch runner: one day alone, with and without its trace, and whole
// batches at several thread counts.

#include <benchmark/benchmark.h>

#include <thread>

#include "batch_runner.h"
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

void Batch(benchmark::State& st, const TDaySchedule& schedule) {
    TBatchPlan plan;
    plan.Schedule = schedule;
    plan.Days = static_cast<uint32_t>(st.range(1));
    plan.Threads = st.range(0) == 0 ? std::max(1u, std::thread::hardware_concurrency())
                                    : static_cast<unsigned>(st.range(0));
    for (auto _ : st) {
        RunBatch(plan, [](uint32_t, const TDayFigures& f, const std::string&) {
            benchmark::DoNotOptimize(f);
            return true;
        });
        ++plan.FirstSeed;
    }
    st.counters["days/s"] = benchmark::Counter(static_cast<double>(st.iterations()) * plan.Days,
                                               benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK_CAPTURE(Day, example, ExampleSchedule(), false);
BENCHMARK_CAPTURE(Day, example_traced, ExampleSchedule(), true);
BENCHMARK_CAPTURE(Day, max_demand, MaxSchedule(), false);
BENCHMARK_CAPTURE(Day, max_demand_traced, MaxSchedule(), true);
// Threads (0: all hardware threads), days per batch. Wall time: the work is on worker threads.
BENCHMARK_CAPTURE(Batch, example, ExampleSchedule())->ArgsProduct({{1, 2, 0}, {240}})->UseRealTime();
BENCHMARK_CAPTURE(Batch, max_demand, MaxSchedule())->ArgsProduct({{1, 2, 0}, {60}})->UseRealTime();
