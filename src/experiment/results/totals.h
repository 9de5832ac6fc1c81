// SPDX-License-Identifier: MIT
#pragma once
// The days of a sweep gathered point by point, with each point's paired difference to point 1.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "expected.h"
#include "results/figures.h"
#include "results/statistics.h"
#include "value_store.h"

using TDailySummaries = std::array<TFigureSummary, DailyFigureCount>;
using THourSummaries = std::array<TFigureSummary, HourlyFigureCount>;

struct TPointSummary {
    uint64_t Point = 1;               // from 1
    std::vector<std::string> Values;  // the varied values' texts, in --vary order
    uint64_t Days = 0;                // days of this point in the summary
    uint32_t FirstDay = 0;            // the first of them (a shard's may start later than day 0)
    TDailySummaries Daily{};
    TDailySummaries DailyDifference{};         // to point 1; meaningless for point 1
    std::vector<THourSummaries> Hours;            // 24 with the hours, else none
    std::vector<THourSummaries> HourDifferences;  // likewise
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
    TSweepTotals(uint64_t points, bool byHour, size_t memoryBudget = TValueStore::DefaultBudget);
    // A problem when point 1's figures cannot be kept (no room for the temporary file); the
    // day is then left out.
    TExpected<void> Add(uint64_t point, uint32_t replication, const TDayValues& day);
    uint64_t Days() const { return DaysAdded; }
    // Every point has had the days of point 1 kept so far: they are not needed any more.
    void ForgetFirstPoint();
    // The points that have at least one day, in order; point 1 always when the sweep has one point.
    std::vector<TPointSummary> Summaries(const TConfidence& confidence = DefaultConfidence) const;
    // Point `point` (from 1) as it stands, also with no days yet; Values left empty.
    TPointSummary PointSummary(uint64_t point, const TConfidence& confidence = DefaultConfidence) const;

private:
    struct TPointTotals {
        uint64_t Days = 0;
        uint32_t FirstDay = 0;
        std::vector<TFigureAccumulator> Figures;      // daily, then hour 0's columns, ..., hour 23's
        std::vector<TFigureAccumulator> Differences;  // the same, to point 1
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
};
