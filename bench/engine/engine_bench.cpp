// SPDX-License-Identifier: MIT
// One whole day (reset and 1440 ticks) for the example scenario and for maximum demand,
// beside its floor: the same number of random draws made one by one through std::mt19937
// inlined, and nothing else. The Ratio benchmarks run the day and its floor alternately
// and print day over floor.

#include <benchmark/benchmark.h>

#include <random>

#include "bench_ratio.h"
#include "bench_scenarios.h"
#include "simulation.h"

namespace {

// Counts the draws of a day without changing them.
class TCountingRandom final : public TRandomSource {
public:
    explicit TCountingRandom(uint32_t seed) : Inner(seed) {}
    uint32_t Random(uint32_t N) override {
        ++Draws;
        return Inner.Random(N);
    }
    TMersenneRandom Inner;
    int64_t Draws = 0;
};

struct TDayCost {
    int64_t Draws = 0;
    int64_t VehicleMinutes = 0;  // vehicles on the road summed over the day's minutes
};

TDayCost MeasureDay(const TDaySchedule& schedule) {
    TSimParams params;
    TSimState state;
    ResetSimulation(state);
    TCountingRandom random(1);
    TDayCost cost;
    for (int tick = 0; tick < 1440; ++tick) {
        SimulationTick(state, params, schedule, random);
        cost.VehicleMinutes += state.LastVehicle + 1;
    }
    cost.Draws = random.Draws;
    return cost;
}

void OneDay(const TDaySchedule& schedule, TSimState& state) {
    const TSimParams params;
    TMersenneRandom random(1);
    ResetSimulation(state);
    for (int tick = 0; tick < 1440; ++tick) SimulationTick(state, params, schedule, random);
    benchmark::DoNotOptimize(state.Stats);
}

// The floor: the day's draws alone, Random(21) through std::mt19937 with nothing in between.
void FloorDraws(int64_t draws) {
    std::mt19937 generator(1);
    uint32_t sum = 0;
    for (int64_t k = 0; k < draws; ++k)
        sum += static_cast<uint32_t>((static_cast<uint64_t>(generator()) * 21) >> 32);
    benchmark::DoNotOptimize(sum);
}

void RunDay(benchmark::State& bm, const TDaySchedule& schedule) {
    const TDayCost cost = MeasureDay(schedule);
    TSimState state;
    for (auto _ : bm) OneDay(schedule, state);
    bm.counters["draws"] = static_cast<double>(cost.Draws);
    bm.counters["vehicle_minutes"] = static_cast<double>(cost.VehicleMinutes);
    // Seconds per vehicle-minute (shown with an SI prefix, "n" for nanoseconds).
    bm.counters["time_per_vehicle_minute"] = benchmark::Counter(
        static_cast<double>(cost.VehicleMinutes), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void RunFloor(benchmark::State& bm, const TDaySchedule& schedule) {
    const TDayCost cost = MeasureDay(schedule);
    for (auto _ : bm) FloorDraws(cost.Draws);
    bm.counters["draws"] = static_cast<double>(cost.Draws);
}

void RunRatio(benchmark::State& bm, const TDaySchedule& schedule) {
    const TDayCost cost = MeasureDay(schedule);
    TSimState state;
    bench_ratio::AgainstBaseline(
        bm, [&] { OneDay(schedule, state); }, [&] { FloorDraws(cost.Draws); });
}

void BM_DayExample(benchmark::State& bm) { RunDay(bm, ExampleSchedule()); }
void BM_FloorExample(benchmark::State& bm) { RunFloor(bm, ExampleSchedule()); }
void BM_RatioExample(benchmark::State& bm) { RunRatio(bm, ExampleSchedule()); }
void BM_DayMaxDemand(benchmark::State& bm) { RunDay(bm, MaxSchedule()); }
void BM_FloorMaxDemand(benchmark::State& bm) { RunFloor(bm, MaxSchedule()); }
void BM_RatioMaxDemand(benchmark::State& bm) { RunRatio(bm, MaxSchedule()); }

}  // namespace

BENCHMARK(BM_DayExample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FloorExample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RatioExample)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayMaxDemand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FloorMaxDemand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RatioMaxDemand)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
