// SPDX-License-Identifier: MIT
#pragma once
// The days of a sweep gathered point by point, with each point's paired difference to point 1.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "expected.h"
#include "results/figures.h"
#include "results/kept_days.h"
#include "results/statistics.h"
#include "value_store.h"

using TDailySummaries = std::array<TFigureSummary, DailyFigureCount>;
using THourSummaries = std::array<TFigureSummary, HourlyFigureCount>;

// What a summary gives beyond the days' means: chosen for the summary, not for the run, so a
// merge may choose them anew.
struct TSummaryOptions {
    TConfidence Confidence;
    std::vector<TQuantileLevel> Quantiles;  // of every figure and difference, at these levels
    uint64_t Baseline = 1;                  // the point every difference is to
    bool CompareAll = false;                // every pair of points too
    // Whether the summary needs every day's figures kept to the end.
    bool KeepsDays() const { return !Quantiles.empty() || Baseline != 1 || CompareAll; }
};

// The most figures a summary keeps of all days (8 bytes each, 2 GiB, on disk beyond a memory
// budget): 20 million days of a point or more at once, a million with the hours.
inline constexpr uint64_t MaxKeptValues = uint64_t{1} << 28;
// A problem naming the options when `options` would keep more than MaxKeptValues figures of
// `points` points of up to `days` days each.
TExpected<void> CheckKeptDays(const TSummaryOptions& options, uint64_t points, uint64_t days, bool byHour);

// A figure's quantiles at the levels asked, in their order.
using TQuantiles = std::vector<double>;

struct TPointSummary {
    uint64_t Point = 1;               // from 1
    std::vector<std::string> Values;  // the varied values' texts, in --vary order
    uint64_t Days = 0;                // days of this point in the summary
    uint32_t FirstDay = 0;            // the first of them (a shard's may start later than day 0)
    TDailySummaries Daily{};
    TDailySummaries DailyDifference{};            // to the baseline; meaningless for the baseline
    std::vector<THourSummaries> Hours;            // 24 with the hours, else none
    std::vector<THourSummaries> HourDifferences;  // likewise
    // What common random numbers bought: var(point) + var(baseline) over var(difference), the
    // variance the difference would have had from independent days over the paired one's.
    std::array<double, DailyFigureCount> DailyCrn{};
    std::vector<std::array<double, HourlyFigureCount>> HourCrn;
    // The time on the road pooled over every vehicle that left: its time summed over the days
    // over their number (and of each hour, with the hours).
    TRatioSummary Pooled;
    std::vector<TRatioSummary> HourPooled;
    // With quantiles: [figure][level], and [hour][figure][level].
    std::vector<TQuantiles> DailyQuantiles;
    std::vector<TQuantiles> DailyDifferenceQuantiles;
    std::vector<std::vector<TQuantiles>> HourQuantiles;
    std::vector<std::vector<TQuantiles>> HourDifferenceQuantiles;
    bool TargetsMet = false;  // with --until: every target met before the most days
};

// The difference Second - First of two points over the days both have, with intervals that
// hold together over every pair (Bonferroni) and p-values of the paired t-test, raw and
// adjusted by Holm's method over the pairs.
struct TComparison {
    uint64_t First = 1;
    uint64_t Second = 2;
    TDailySummaries Daily{};
    std::array<double, DailyFigureCount> P{};
    std::array<double, DailyFigureCount> PHolm{};
    std::vector<THourSummaries> Hours;
    std::vector<std::array<double, HourlyFigureCount>> HourP;
    std::vector<std::array<double, HourlyFigureCount>> HourPHolm;
};

// Receives days in pair order (points in order, each point's days in order), as a run hands
// them over and as a merge reads them. Common random numbers pair day r of every point with day
// r of point 1: d_r = x(point, r) - x(1, r) over the days r where both have the figure. Point 1's
// figures are kept for that (about 100 bytes a day, 2 kB with the hours) once a sweep has more
// than one point: in memory up to a budget, beyond it in a temporary file, so that the memory a
// run takes does not grow with its days. Days may also come in blocks: a block of days of point 1, the same days of
// every other point, then ForgetFirstPoint and the next block. Each point still gets its days
// in order, so its figures and differences come out as in pair order, in bounded memory.
class TSweepTotals {
public:
    // `memoryBudget`: the bytes of point 1's figures kept in memory before a temporary file.
    // `keepDays`: every figure of every day is kept too, for what the whole set of days gives
    // (TSummaryOptions::KeepsDays).
    TSweepTotals(uint64_t points, bool byHour, size_t memoryBudget = TValueStore::DefaultBudget, bool keepDays = false);
    // A problem when point 1's figures cannot be kept (no room for the temporary file); the
    // day is then left out.
    TExpected<void> Add(uint64_t point, uint32_t replication, const TDayValues& day);
    uint64_t Days() const { return DaysAdded; }
    // Every point has had the days of point 1 kept so far: they are not needed any more.
    void ForgetFirstPoint();
    // The points that have at least one day, in order; point 1 always when the sweep has one point.
    std::vector<TPointSummary> Summaries(const TConfidence& confidence = DefaultConfidence) const;
    // The same with all `options` ask for, and the comparisons of every pair with CompareAll. A
    // problem when the days kept cannot be read back.
    TExpected<void> Summarise(const TSummaryOptions& options, std::vector<TPointSummary>& points,
                              std::vector<TComparison>& comparisons) const;
    // Point `point` (from 1) as it stands, also with no days yet; Values left empty.
    TPointSummary PointSummary(uint64_t point, const TConfidence& confidence = DefaultConfidence) const;

private:
    struct TPointTotals {
        uint64_t Days = 0;
        uint32_t FirstDay = 0;
        std::vector<TFigureAccumulator> Figures;      // daily, then hour 0's columns, ..., hour 23's
        std::vector<TFigureAccumulator> Differences;  // the same, to point 1
        TRatioAccumulator Pooled;                     // the day's time on the road of its leavers
        std::vector<TRatioAccumulator> HourPooled;    // with the hours
    };
    // Whether point 1 has kept day `replication`.
    bool HasFirstPointDay(uint32_t replication) const;

    uint64_t PointCount;
    bool ByHour;
    size_t FiguresPerDay;
    std::vector<TPointTotals> Points;
    uint64_t DaysAdded = 0;
    // Point 1's values of day FirstReplication + i at [i * FiguresPerDay ...].
    TValueStore FirstPoint;
    std::vector<double> Values;       // a day's values, as they are added
    std::vector<double> FirstValues;  // point 1's values of the same day
    uint32_t FirstReplication = 0;
    uint64_t FirstPointDays = 0;
    std::optional<TKeptDays> Kept;  // with keepDays
};
