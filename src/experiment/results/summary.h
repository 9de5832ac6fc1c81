// SPDX-License-Identifier: MIT
#pragma once
// A run's result as every summary form reports it: what it is of and each point's figures.

#include <cstdint>
#include <vector>

#include "plan/experiment_plan.h"
#include "plan/run_description.h"
#include "results/totals.h"

// What a summary gives beyond the days' figures: chosen for the summary, not for the run, so a
// merge may choose them anew.
struct TSummaryOptions {
    TConfidence Confidence;
};

struct TSweepSummary {
    TRunDescription Run;
    TSummaryOptions Options;
    std::vector<TPointSummary> Points;  // each with its Values filled
    uint64_t DaysDone = 0;              // (point, day) pairs summarised
    uint64_t DaysPlanned = 0;           // pairs this run set out to do
    bool Interrupted = false;
};

// The summary of the days in `totals`, of the run `run` of `plan`, which set out to do
// `daysPlanned` days; `interrupted` when a stop cut it short. The batch runner, the sweep
// session and the merge all summarise through here.
TSweepSummary Summarise(const TRunDescription& run, const TExperimentPlan& plan, const TSweepTotals& totals,
                        uint64_t daysPlanned, bool interrupted, const TSummaryOptions& options = {});

// The same summary without its hours, as a run without --by-hour gives it.
TSweepSummary WithoutHours(TSweepSummary summary);
