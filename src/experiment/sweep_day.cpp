// SPDX-License-Identifier: MIT
#include "sweep_day.h"

// Assigns `day` as a whole, so no figure of an earlier day remains.
void RunSweepDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, TSimState& scratch,
                 TDayValues& day) {
    day = DayValues(RunDay(params, schedule, seed, 0, nullptr, &scratch), true);
}
