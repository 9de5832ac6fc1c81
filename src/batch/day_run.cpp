/*
 * Plays one day tick by tick, adding each minute's report to the day's record and, when asked, a
 * row to the trace.
 */
#include "day_run.h"

#include <memory>

#include "random_source.h"
#include "simulation.h"
#include "trace.h"

TDayFigures RunDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, uint32_t replication,
                   std::string* trace, TSimState* scratch) {
    // The state is large; keep it off the worker's stack.
    std::unique_ptr<TSimState> fresh;
    if (!scratch) fresh = std::make_unique<TSimState>();
    TSimState* const state = scratch ? scratch : fresh.get();
    state->CrossingActive = false;
    ResetSimulation(*state);
    TMersenneRandom random(seed);
    TDayFigures day;
    // One report serves every tick, so it must be added and traced before the next SimulationTick
    // is handed the same object.
    TMinuteReport minute;
    for (int32_t tick = 1; tick <= TicksPerDay; ++tick) {
        SimulationTick(*state, params, schedule, random, &minute);
        AddMinute(day.Record, minute);
        if (trace) AppendTraceRow(*trace, replication, tick, *state, minute);
    }
    day.Stats = state->Stats;
    return day;
}
