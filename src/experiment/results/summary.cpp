// SPDX-License-Identifier: MIT
#include "results/summary.h"

#include <utility>

// Assembles a sweep's summary from its gathered totals, and can strip the hourly part from one
// again. The figures come from the totals, whose problem is passed on unchanged; the varied
// values' texts are added afterwards from the plan, because the totals leave them empty.
TExpected<TSweepSummary> Summarise(const TRunDescription& run, const TExperimentPlan& plan, const TSweepTotals& totals,
                                   uint64_t daysPlanned, bool interrupted, const TSummaryOptions& options) {
    TSweepSummary summary;
    summary.Run = run;
    summary.Options = options;
    if (const TExpected<void> made = totals.Summarise(options, summary.Points, summary.Comparisons); !made)
        return made.Problem();
    for (TPointSummary& p : summary.Points) p.Values = plan.VariedTexts(p.Point);
    summary.DaysDone = totals.Days();
    summary.DaysPlanned = daysPlanned;
    summary.Interrupted = interrupted;
    return summary;
}

// Works on its own copy, so the caller's summary keeps its hours; hourly vectors are emptied, not
// zeroed.
TSweepSummary WithoutHours(TSweepSummary summary) {
    summary.Run.ByHour = false;
    for (TPointSummary& p : summary.Points) {
        p.Hours.clear();
        p.HourDifferences.clear();
        p.HourCrn.clear();
        p.HourPooled.clear();
        p.HourQuantiles.clear();
        p.HourDifferenceQuantiles.clear();
    }
    for (TComparison& c : summary.Comparisons) {
        c.Hours.clear();
        c.HourP.clear();
        c.HourPHolm.clear();
    }
    return summary;
}
