// SPDX-License-Identifier: MIT
#pragma once
// A day of a sweep as the sweep runners take it: RunDay from a reset, with every figure.

#include <cstdint>

#include "day_run.h"
#include "sim_types.h"
#include "sweep_figures.h"

// One day of a sweep's point from a reset in `scratch`, with all its figures, the hours' too
// (a TSweepDay).
void RunSweepDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, TSimState& scratch,
                 TDayValues& day);
