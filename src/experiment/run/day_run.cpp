// SPDX-License-Identifier: MIT
#include "run/day_run.h"

#include <memory>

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
    // A reused scratch still holds the end of the day before, so both steps must come before the
    // first tick for it to give the same day as a new state.
    state->CrossingActive = false;
    ResetSimulation(*state);
    // Made anew from the seed for each day, so the numbers drawn don't depend on which worker runs
    // the day or what it ran before.
    TMersenneRandom random(seed);
    TDayFigures day;
    TMinuteReport minute;
    for (int32_t tick = 1; tick <= TicksPerDay; ++tick) {
        SimulationTick(*state, params, schedule, random, &minute);
        AddMinute(day.Record, minute);
        onTick(tick, *state, minute);
    }
    // Copied out because the state is either freed on return or overwritten by the scratch's next
    // day.
    day.Stats = state->Stats;
    return day;
}

}  // namespace

TDayFigures RunDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, uint32_t replication,
                   std::string* trace, TSimState* scratch, uint64_t point) {
    if (!trace) return RunDayWith(params, schedule, seed, scratch, [](int32_t, const TSimState&, const TMinuteReport&) {});
    // Built once for all the rows: point 7 gives "7,", point 0 nothing.
    const std::string pointColumn = point ? std::to_string(point) + "," : std::string();
    return RunDayWith(params, schedule, seed, scratch,
                      [&](int32_t tick, const TSimState& state, const TMinuteReport& minute) {
                          *trace += pointColumn;
                          AppendTraceRow(*trace, replication, tick, state, minute);
                      });
}

TDayFigures RunTracedDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, uint32_t replication,
                         std::vector<TTraceRow>& rows, TSimState* scratch) {
    // Sized before the run because the callback writes by index: tick 1 goes to row 0, tick 1440
    // to row 1439. A vector passed again keeps its memory.
    rows.resize(static_cast<size_t>(TicksPerDay));
    return RunDayWith(params, schedule, seed, scratch,
                      [&](int32_t tick, const TSimState& state, const TMinuteReport& minute) {
                          rows[static_cast<size_t>(tick - 1)] = TraceRowOf(replication, tick, state, minute);
                      });
}

void RunSweepDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, TSimState& scratch,
                 TDayValues& day) {
    // The replication only labels trace rows, so without a trace 0 will do.
    day = DayValues(RunDay(params, schedule, seed, 0, nullptr, &scratch), true);
}
