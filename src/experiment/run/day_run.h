// SPDX-License-Identifier: MIT
#pragma once
// One reproducible day: a fresh state, a seeded generator, 1440 ticks, and the record of
// its minutes that gives the figures the halving averages of the statistics cannot.

#include <cstdint>
#include <string>
#include <vector>

#include "day_record.h"
#include "sim_types.h"
#include "results/figures.h"
#include "trace.h"

inline constexpr int32_t TicksPerDay = static_cast<int32_t>(HoursPerDay) * MinutesPerHour;

// Runs day `replication` with `seed`: a fresh TSimState (CrossingActive false), a reset and
// 1440 ticks. When `trace` is given, one row per tick is appended to it, each beginning with
// `point` and a comma when `point` is not 0 (the rows of a sweep).
// `scratch`, when given, is used instead of a new state: with CrossingActive cleared and a
// reset it starts the day exactly as a fresh one does (what lies beyond the last entries is
// never read), and it spares a worker the allocation of a large state for every day.
TDayFigures RunDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed,
                   uint32_t replication, std::string* trace, TSimState* scratch = nullptr, uint64_t point = 0);

// The same day with its trace as numbers, one row per tick, in `rows` (made 1440 rows long,
// each overwritten): for a caller that keeps the trace as columns.
TDayFigures RunTracedDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, uint32_t replication,
                         std::vector<TTraceRow>& rows, TSimState* scratch = nullptr);

// One day of a sweep's point from a reset in `scratch`, with all its figures, the hours' too:
// what the sweep session runs for each (point, day).
void RunSweepDay(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, TSimState& scratch,
                 TDayValues& day);
