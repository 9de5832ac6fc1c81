// SPDX-License-Identifier: MIT
#include "results/summary.h"

#include <utility>

TSweepSummary Summarise(const TRunDescription& run, const TExperimentPlan& plan, const TSweepTotals& totals,
                        uint64_t daysPlanned, bool interrupted, const TSummaryOptions& options) {
    TSweepSummary summary;
    summary.Run = run;
    summary.Options = options;
    summary.Points = totals.Summaries(options.Confidence);
    for (TPointSummary& p : summary.Points) p.Values = plan.VariedTexts(p.Point);
    summary.DaysDone = totals.Days();
    summary.DaysPlanned = daysPlanned;
    summary.Interrupted = interrupted;
    return summary;
}

TSweepSummary WithoutHours(TSweepSummary summary) {
    summary.Run.ByHour = false;
    for (TPointSummary& p : summary.Points) {
        p.Hours.clear();
        p.HourDifferences.clear();
    }
    return summary;
}
