// SPDX-License-Identifier: MIT
#pragma once
// Running until precise: targets on the half-width of intervals, and the rule that tells, after
// each block of days, which points run another block.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected.h"
#include "results/figures.h"
#include "results/statistics.h"

// The name --until gives the pooled time on the road.
inline constexpr std::string_view PooledUntilName = "pooled_time_on_road";

// FIGURE:WIDTH or diff:FIGURE:WIDTH: the interval of a daily figure (or of its paired difference
// to the baseline, or of the pooled time on the road) at most WIDTH either side of its mean;
// WIDTH a number, or a percentage of the mean of what the interval is of.
struct TUntilTarget {
    bool Difference = false;
    std::optional<TDailyFigure> Figure;  // none: the pooled time on the road
    double Width = 0;                    // the half-width, or with Relative the fraction of |mean|
    bool Relative = false;
    std::string Text;  // as given
};

TExpected<TUntilTarget> ParseUntil(std::string_view text);

// Whether an interval of half-width `half` about `mean` meets `target`; never without an interval.
bool TargetMet(const TUntilTarget& target, double mean, double half);

// Which points run on: every point runs the first block of days; after each block a point stops
// once every target is met or it has `maxDays` days. The baseline runs while any other point
// does when a target is on the difference to it, so every difference has its days. Days are
// added in any order within a block; what is decided depends on the days alone, not on the
// order in which threads finished them.
class TUntilRule {
public:
    TUntilRule(std::vector<TUntilTarget> targets, uint64_t points, uint64_t baseline, uint32_t block, uint32_t maxDays,
               const TConfidence& confidence);
    // The days of the block that runs next, from `First`, for each point of `Points` in order.
    struct TBlock {
        std::vector<uint64_t> Points;
        uint32_t First = 0;
        uint32_t Days = 0;
    };
    // The next block, or one without points when the run is done.
    TBlock Next();
    // Day `day` of `point` in the block last given by Next.
    void Add(uint64_t point, uint32_t day, const TDailyValues& values);
    // Whether `point` met every target (false while it runs, and when it stopped at maxDays).
    bool Met(uint64_t point) const { return Points[point - 1].Met; }
    const std::vector<TUntilTarget>& Targets() const { return Targets_; }

private:
    struct TPointState {
        std::vector<TFigureAccumulator> Figures;      // one a target; for the pooled one unused
        std::vector<TFigureAccumulator> Differences;  // likewise, to the baseline
        TRatioAccumulator Pooled;
        uint32_t Days = 0;
        bool Active = true;
        bool Met = false;
    };
    // Takes the block's days into each point's totals, in day order, and decides who runs on.
    void EndBlock();
    bool Satisfied(uint64_t point) const;

    std::vector<TUntilTarget> Targets_;
    uint64_t Baseline;
    uint32_t Block;
    uint32_t MaxDays;
    TConfidence Confidence;
    bool DifferenceTargets = false;
    std::vector<TPointState> Points;
    TBlock Current;
    bool Started = false;
    // The current block's days, [place in Current.Points][day - Current.First], and which came.
    std::vector<std::vector<TDailyValues>> Values;
    std::vector<std::vector<bool>> Have;
};
