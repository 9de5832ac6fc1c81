// SPDX-License-Identifier: MIT
// The trace rows of a whole example day written as text, beside the day itself: the ratio is
// what a trace written in place adds to a day's time. And the text of the day's averages, the
// dearest fields.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_ratio.h"
#include "bench_scenarios.h"
#include "decimal_text.h"
#include "simulation.h"
#include "trace.h"

namespace {

// Minutes in a day. DayRows and Day both run ticks 1 to 1440, so the rows written and the day they
// are measured against cover the same minutes.
constexpr int32_t Ticks = 1440;

std::vector<TTraceRow> DayRows(const TDaySchedule& schedule) {
    const TSimParams params;
    TSimState state;
    ResetSimulation(state);
    TMersenneRandom random(1);
    TMinuteReport minute;
    std::vector<TTraceRow> rows;
    for (int32_t tick = 1; tick <= Ticks; ++tick) {
        SimulationTick(state, params, schedule, random, &minute);
        rows.push_back(TraceRowOf(0, tick, state, minute));
    }
    return rows;
}

// The reset and the fixed seed 1 make each call repeat the day that DayRows recorded, whatever the
// last call left in the state.
void Day(const TDaySchedule& schedule, TSimState& state) {
    const TSimParams params;
    TMersenneRandom random(1);
    TMinuteReport minute;
    ResetSimulation(state);
    for (int32_t tick = 1; tick <= Ticks; ++tick) SimulationTick(state, params, schedule, random, &minute);
    benchmark::DoNotOptimize(state.Stats);
}

// Clearing first keeps the text at one day's rows, however many passes run.
void WriteRows(const std::vector<TTraceRow>& rows, std::string& text) {
    text.clear();
    for (const TTraceRow& row : rows) AppendTraceRow(text, row);
    benchmark::DoNotOptimize(text.data());
}

void BM_TraceRowsExample(benchmark::State& bm) {
    const std::vector<TTraceRow> rows = DayRows(ExampleSchedule());
    std::string text;
    for (auto _ : bm) WriteRows(rows, text);
    // The text still holds the last pass here, and each pass writes the same rows, so its size
    // times the iterations is the total written.
    bm.SetBytesProcessed(static_cast<int64_t>(bm.iterations() * text.size()));
    // Rate and inversion together give seconds per row: a pass of 720 us over 1440 rows shows as
    // 0.5 us.
    bm.counters["per_row"] = benchmark::Counter(static_cast<double>(rows.size()),
                                                benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

// Rows over the day that makes them.
void BM_TraceRowsAgainstDayExample(benchmark::State& bm) {
    const std::vector<TTraceRow> rows = DayRows(ExampleSchedule());
    std::string text;
    TSimState state;
    bench_ratio::AgainstBaseline(
        bm, [&] { WriteRows(rows, text); }, [&] { Day(ExampleSchedule(), state); });
}

void BM_AveragesExample(benchmark::State& bm) {
    std::vector<double> averages;
    for (const TTraceRow& r : DayRows(ExampleSchedule()))
        averages.insert(averages.end(), {r.AvgTime, r.AvgVehicles, r.AvgLength});
    // WriteShortest is given no end of buffer, so the room must suffice beforehand: 25 bytes a
    // value with its comma, 4320 values for 1440 rows, hence 108000 bytes, plus DecimalRoom.
    std::vector<char> text(averages.size() * 25 + DecimalRoom);
    for (auto _ : bm) {
        char* p = text.data();
        for (const double a : averages) {
            p = WriteShortest(p, a);
            *p++ = ',';
        }
        benchmark::DoNotOptimize(p);
    }
    // Per number, not per row: each row brought three averages.
    bm.counters["per_average"] =
        benchmark::Counter(static_cast<double>(averages.size()),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_AveragesExample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TraceRowsExample)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TraceRowsAgainstDayExample)->UseManualTime()->Unit(benchmark::kMicrosecond);
