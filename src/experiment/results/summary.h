// SPDX-License-Identifier: MIT
#pragma once
// A run's result as every summary form reports it: what it is of and each point's figures.

#include <cstdint>
#include <vector>

#include "plan/experiment_plan.h"
#include "plan/run_description.h"
#include "results/totals.h"

struct TSweepSummary {
    TRunDescription Run;
    TSummaryOptions Options;
    std::vector<TPointSummary> Points;  // each with its Values filled
    std::vector<TComparison> Comparisons;  // every pair of points, with Options.CompareAll
    uint64_t DaysDone = 0;              // (point, day) pairs summarised
    uint64_t DaysPlanned = 0;           // pairs this run set out to do
    bool Interrupted = false;
};

// The summary of the days in `totals`, of the run `run` of `plan`, which set out to do
// `daysPlanned` days; `interrupted` when a stop cut it short. The batch runner, the sweep
// session and the merge all summarise through here.
// What `options` ask beyond the figures needs the days `totals` kept (TSummaryOptions::KeepsDays);
// a problem when they cannot be read back.
TExpected<TSweepSummary> Summarise(const TRunDescription& run, const TExperimentPlan& plan, const TSweepTotals& totals,
                                   uint64_t daysPlanned, bool interrupted, const TSummaryOptions& options = {});

// The same summary without its hours, as a run without --by-hour gives it.
TSweepSummary WithoutHours(TSweepSummary summary);
