// One whole day (reset and 1440 ticks) for the example scenario and for maximum demand,
// beside a baseline that makes the same number of random draws and nothing else.

#include <benchmark/benchmark.h>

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

void RunDay(benchmark::State& bm, const TDaySchedule& schedule) {
    const TDayCost cost = MeasureDay(schedule);
    TSimParams params;
    TSimState state;
    for (auto _ : bm) {
        TMersenneRandom random(1);
        ResetSimulation(state);
        for (int tick = 0; tick < 1440; ++tick) SimulationTick(state, params, schedule, random);
        benchmark::DoNotOptimize(state.Stats);
    }
    bm.counters["draws"] = static_cast<double>(cost.Draws);
    bm.counters["vehicle_minutes"] = static_cast<double>(cost.VehicleMinutes);
    // Seconds per vehicle-minute (shown with an SI prefix, "n" for nanoseconds).
    bm.counters["time_per_vehicle_minute"] = benchmark::Counter(
        static_cast<double>(cost.VehicleMinutes), benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void RunBaseline(benchmark::State& bm, const TDaySchedule& schedule) {
    const TDayCost cost = MeasureDay(schedule);
    for (auto _ : bm) {
        TMersenneRandom generator(1);
        TRandomSource* random = &generator;
        benchmark::DoNotOptimize(random);  // keep the call virtual, as the engine makes it
        uint32_t sum = 0;
        for (int64_t k = 0; k < cost.Draws; ++k) sum += random->Random(21);
        benchmark::DoNotOptimize(sum);
    }
    bm.counters["draws"] = static_cast<double>(cost.Draws);
}

void BM_DayExample(benchmark::State& bm) { RunDay(bm, ExampleSchedule()); }
void BM_BaselineExample(benchmark::State& bm) { RunBaseline(bm, ExampleSchedule()); }
void BM_DayMaxDemand(benchmark::State& bm) { RunDay(bm, MaxSchedule()); }
void BM_BaselineMaxDemand(benchmark::State& bm) { RunBaseline(bm, MaxSchedule()); }

}  // namespace

BENCHMARK(BM_DayExample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BaselineExample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DayMaxDemand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineMaxDemand)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
