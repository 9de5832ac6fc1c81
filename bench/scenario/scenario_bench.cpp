// SPDX-License-Identifier: MIT
// The conversion of typed numbers by form, and a whole grid check as a grid click runs it.

#include <benchmark/benchmark.h>

#include <string>

#include "schedule_grid.h"
#include "typed_number.h"

namespace {

struct TSilentDisplay final : TWarningDisplay {
    void ShowWarning(const std::string&) override {}
};

void BM_ConvertTypedNumber(benchmark::State& state, const std::string& text) {
    for (auto _ : state) benchmark::DoNotOptimize(ConvertTypedNumber(text, 1000));
}
BENCHMARK_CAPTURE(BM_ConvertTypedNumber, integer, std::string("2500"));
BENCHMARK_CAPTURE(BM_ConvertTypedNumber, hex, std::string("$3E8"));
BENCHMARK_CAPTURE(BM_ConvertTypedNumber, real, std::string("2500.5"));
BENCHMARK_CAPTURE(BM_ConvertTypedNumber, exponent, std::string("1.5e3"));
BENCHMARK_CAPTURE(BM_ConvertTypedNumber, letters, std::string("abc"));
BENCHMARK_CAPTURE(BM_ConvertTypedNumber, long_mantissa, std::string(200, '7') + "e-190");

// 48 value cells as a user leaves them: mostly integers, a few reals and blanks.
void BM_CheckScheduleGrid(benchmark::State& state) {
    TScheduleCells cells;
    LabelScheduleGrid(cells);
    TDaySchedule schedule{};
    TInputErrors inputErrors = 0;
    TSilentDisplay display;
    for (auto _ : state) {
        state.PauseTiming();
        for (int c = 1; c <= 24; ++c) {
            cells[c][1] = c % 7 == 0 ? "12.5" : std::to_string(c * 37);
            cells[c][2] = c % 5 == 0 ? "" : std::to_string(c * 11);
        }
        state.ResumeTiming();
        CheckScheduleGrid(cells, schedule, inputErrors, display);
        benchmark::DoNotOptimize(schedule);
    }
}
BENCHMARK(BM_CheckScheduleGrid);

}  // namespace

BENCHMARK_MAIN();
