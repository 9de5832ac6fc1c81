// SPDX-License-Identifier: MIT
#include "run/day_run.h"

#include <memory>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "random_source.h"
#include "simulation.h"
#include "trace.h"

namespace {

// The day, with `onTick(tick, state, minute)` after every tick.
template <class TOnTick>
TDayFigures RunDayWith(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, TSimState* scratch,
                       TOnTick&& onTick) {
    // The state is large; keep it off the worker's stack.
    std::unique_ptr<TSimState> fresh;
    if (!scratch) fresh = std::make_unique<TSimState>();
    TSimState* const state = scratch ? scratch : fresh.get();
    state->CrossingActive = false;
    ResetSimulation(*state);
    TMersenneRandom random(seed);
    TDayFigures day;
    TMinuteReport minute;
    for (int32_t tick = 1; tick <= TicksPerDay; ++tick) {
        SimulationTick(*state, params, schedule, random, &minute);
        AddMinute(day.Record, minute);
        onTick(tick, *state, minute);
    }
    day.Stats = state->Stats;
    return day;
}

// Rows for another thread, on another processor, which still holds the last day's rows in
// its cache: plain stores into them would wait on that processor for every line (a quarter
// more time for a day). Streaming stores go to memory without asking; rows this thread reads
// itself are better left in its cache.
void StreamRow(TTraceRow* to, const TTraceRow& row) {
#if defined(__SSE2__)
    static_assert(sizeof(TTraceRow) % sizeof(__m128i) == 0 && alignof(TTraceRow) >= alignof(__m128i));
    auto* const out = reinterpret_cast<__m128i*>(to);
    const auto* const in = reinterpret_cast<const __m128i*>(&row);
    for (size_t k = 0; k < sizeof(TTraceRow) / sizeof(__m128i); ++k) _mm_stream_si128(out + k, _mm_loadu_si128(in + k));
#else
    *to = row;
#endif
}

// Streaming stores are not ordered with later ones: all of them land before the rows are handed on.
void FinishStreaming() {
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

}  // namespace

TDayFigures RunDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, uint32_t replication,
                   std::string* trace, TSimState* scratch, uint64_t point) {
    if (!trace) return RunDayWith(params, schedule, seed, scratch, [](int32_t, const TSimState&, const TMinuteReport&) {});
    const std::string pointColumn = point ? std::to_string(point) + "," : std::string();
    return RunDayWith(params, schedule, seed, scratch,
                      [&](int32_t tick, const TSimState& state, const TMinuteReport& minute) {
                          *trace += pointColumn;
                          AppendTraceRow(*trace, replication, tick, state, minute);
                      });
}

TDayFigures RunTracedDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, uint32_t replication,
                         std::vector<TTraceRow>& rows, TSimState* scratch, TRowReader reader) {
    rows.resize(static_cast<size_t>(TicksPerDay));  // once per vector: later days overwrite
    TTraceRow* const to = rows.data();
    // Each row is stored a tick after it is made: copied at once, the stores that made it
    // would not yet have reached the cache, and every read of it would wait for them.
    const auto runStoring = [&](auto&& store) {
        TTraceRow made;
        const TDayFigures day = RunDayWith(params, schedule, seed, scratch,
                                           [&](int32_t tick, const TSimState& state, const TMinuteReport& minute) {
                                               if (tick > 1) store(to + (tick - 2), made);
                                               made = TraceRowOf(replication, tick, state, minute);
                                           });
        store(to + (TicksPerDay - 1), made);
        return day;
    };
    if (reader == TRowReader::ThisThread) return runStoring([](TTraceRow* at, const TTraceRow& row) { *at = row; });
    const TDayFigures day = runStoring([](TTraceRow* at, const TTraceRow& row) { StreamRow(at, row); });
    FinishStreaming();
    return day;
}

void RunSweepDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, TSimState& scratch,
                 TDayValues& day) {
    day = DayValues(RunDay(params, schedule, seed, 0, nullptr, &scratch), true);
}
