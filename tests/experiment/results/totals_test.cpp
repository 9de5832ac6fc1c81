// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "experiment_test_support.h"
#include "results/totals.h"

namespace {

// Feeds made-up days into TSweepTotals and checks that the summaries equal those got by putting
// the same values straight into a TFigureAccumulator. Point 1 is the baseline: day r of a later
// point is paired with day r of point 1, so the tests add point 1's days before those of the
// points compared with it. Expected builds the wanted summary and ExpectSame compares it bit for
// bit. The same figures must come out whether days arrive point by point, in blocks, or with point
// 1's days spilled to a file.
constexpr size_t Total = IndexOf(TDailyFigure::TotalVehicles);  // every day gives it

// The flag must match how the totals treat the figure: the whole-number and the running mean can
// differ in the last bits, which ExpectSame would report.
TFigureSummary Expected(const std::vector<double>& values, bool whole) {
    TFigureAccumulator a(whole);
    for (const double v : values) a.Add(v);
    return SummariseFigure(a);
}

// Equality is exact on purpose, so values must be added in the same order on both sides. NaN
// stands for a figure that cannot be given and never equals itself, hence the separate branch.
void ExpectSame(const TFigureSummary& got, const TFigureSummary& want) {
    EXPECT_EQ(got.N, want.N);
    for (const auto& [g, w] : {std::pair{got.Mean, want.Mean}, std::pair{got.Sd, want.Sd},
                               std::pair{got.Low, want.Low}, std::pair{got.High, want.High}}) {
        if (std::isnan(w))
            EXPECT_TRUE(std::isnan(g));
        else
            EXPECT_EQ(g, w);
    }
}

}  // namespace

TEST(SweepTotals, EachPointGetsItsFiguresAndItsPairedDifferenceToPointOne) {
    constexpr uint64_t points = 3;
    constexpr uint32_t days = 10;
    TSweepTotals totals(points, true);
    for (uint64_t p = 1; p <= points; ++p)
        for (uint32_t r = 0; r < days; ++r) EXPECT_TRUE(totals.Add(p, r, MadeUpDay(p, r)));
    EXPECT_EQ(totals.Days(), 30u);
    const std::vector<TPointSummary> summaries = totals.Summaries();
    ASSERT_EQ(summaries.size(), 3u);
    for (const TPointSummary& s : summaries) {
        SCOPED_TRACE(s.Point);
        EXPECT_EQ(s.Days, days);
        // Whole, real, real with missing days.
        for (const TDailyFigure figure :
             {TDailyFigure::TotalVehicles, TDailyFigure::AvgTimeOnRoad, TDailyFigure::MeanTimeOnRoad}) {
            const size_t i = IndexOf(figure);
            const bool whole = Info(figure).Whole;
            std::vector<double> values;
            std::vector<double> differences;
            for (uint32_t r = 0; r < days; ++r) {
                const double x = MadeUpDay(s.Point, r).Daily[i];
                const double first = MadeUpDay(1, r).Daily[i];
                values.push_back(x);
                // A pair counts when both days give the figure, so this list can be shorter than
                // the values, and its N differs with it.
                if (!std::isnan(x) && !std::isnan(first)) differences.push_back(x - first);
            }
            ExpectSame(s.Daily[i], Expected(values, whole));
            if (s.Point > 1) ExpectSame(s.DailyDifference[i], Expected(differences, whole));
        }
        ASSERT_EQ(s.Hours.size(), 24u);
        std::vector<double> hourValues;
        constexpr THourlyFigure time = THourlyFigure::MeanTimeOnRoad;
        for (uint32_t r = 0; r < days; ++r) hourValues.push_back(HourFigure(MadeUpDay(s.Point, r).Hourly[2], time));
        ExpectSame(s.Hours[2][IndexOf(time)], Expected(hourValues, false));
        EXPECT_EQ(s.Hours[2][IndexOf(time)].N, 7u);  // three days without a leaver in that hour
        if (s.Point > 1) {
            ASSERT_EQ(s.HourDifferences.size(), 24u);
            EXPECT_EQ(s.HourDifferences[2][IndexOf(time)].N, 7u);  // the same days lack it at every point
        }
    }
    // The same point against itself differs by nothing.
    TSweepTotals same(2, false);
    // Point 2 is given point 1's own days, so all four differences are exactly 0 and so is their
    // spread.
    for (uint64_t p = 1; p <= 2; ++p)
        for (uint32_t r = 0; r < 4; ++r) EXPECT_TRUE(same.Add(p, r, MadeUpDay(1, r)));
    EXPECT_EQ(same.Summaries()[1].DailyDifference[Total].Mean, 0);
    EXPECT_EQ(same.Summaries()[1].DailyDifference[Total].Sd, 0);
}

TEST(SweepTotals, DaysWithoutTheirPointOneDayArePairedWithNothing) {
    // A shard holding the end of point 1 and the start of point 2.
    TSweepTotals totals(2, false);
    for (uint32_t r = 6; r < 10; ++r) EXPECT_TRUE(totals.Add(1, r, MadeUpDay(1, r)));
    for (uint32_t r = 0; r < 8; ++r) EXPECT_TRUE(totals.Add(2, r, MadeUpDay(2, r)));
    const std::vector<TPointSummary> s = totals.Summaries();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].Days, 4u);
    EXPECT_EQ(s[1].Days, 8u);
    // A day without a partner still counts in the point's own figures; it is missing from the
    // differences alone.
    EXPECT_EQ(s[1].Daily[Total].N, 8u);
    EXPECT_EQ(s[1].DailyDifference[Total].N, 2u);  // days 6 and 7
    // Points without days are left out; a plain run always has its point.
    TSweepTotals later(3, false);
    // Adding succeeds although point 1 has no days; the differences then stay at N = 0.
    EXPECT_TRUE(later.Add(3, 0, MadeUpDay(3, 0)));
    ASSERT_EQ(later.Summaries().size(), 1u);
    // Summaries skips empty points, so a position in it is not the point number less one: point 3
    // stands at index 0 here.
    EXPECT_EQ(later.Summaries()[0].Point, 3u);
    EXPECT_EQ(later.Summaries()[0].DailyDifference[Total].N, 0u);
    EXPECT_EQ(TSweepTotals(1, false).Summaries().size(), 1u);
}

TEST(SweepTotals, DaysInBlocksGiveWhatPairOrderGives) {
    constexpr uint64_t points = 4;
    constexpr uint32_t days = 23;
    TSweepTotals inOrder(points, true);
    for (uint64_t p = 1; p <= points; ++p)
        for (uint32_t r = 0; r < days; ++r) EXPECT_TRUE(inOrder.Add(p, r, MadeUpDay(p, r)));
    // Blocks of one day, blocks that do not divide 23 evenly, and one block holding all the days.
    for (const uint32_t block : {1u, 5u, 23u}) {
        SCOPED_TRACE(block);
        TSweepTotals inBlocks(points, true);
        for (uint32_t first = 0; first < days; first += block) {
            for (uint64_t p = 1; p <= points; ++p)
                for (uint32_t r = first; r < std::min(days, first + block); ++r)
                    EXPECT_TRUE(inBlocks.Add(p, r, MadeUpDay(p, r)));
            // This comes after all points have had the block, since points 2 to 4 are paired with
            // point 1's days of that same block.
            inBlocks.ForgetFirstPoint();
        }
        const std::vector<TPointSummary> want = inOrder.Summaries();
        const std::vector<TPointSummary> got = inBlocks.Summaries();
        ASSERT_EQ(got.size(), want.size());
        for (size_t k = 0; k < got.size(); ++k) {
            EXPECT_EQ(got[k].Days, want[k].Days);
            for (size_t i = 0; i < DailyFigureCount; ++i) {
                ExpectSame(got[k].Daily[i], want[k].Daily[i]);
                // Exact equality can hold because each point still receives its days in the order
                // 0 to 22; blocks change just how the points interleave.
                if (got[k].Point > 1) ExpectSame(got[k].DailyDifference[i], want[k].DailyDifference[i]);
            }
            for (size_t h = 0; h < HoursPerDay; ++h)
                for (size_t c = 0; c < HourlyFigureCount; ++c) {
                    ExpectSame(got[k].Hours[h][c], want[k].Hours[h][c]);
                    if (got[k].Point > 1) ExpectSame(got[k].HourDifferences[h][c], want[k].HourDifferences[h][c]);
                }
        }
    }
    // A point not reached yet stands with no days.
    TSweepTotals early(3, false);
    EXPECT_TRUE(early.Add(1, 0, MadeUpDay(1, 0)));
    // PointSummary takes the point number, counted from 1, and answers for an empty point that
    // Summaries would leave out.
    EXPECT_EQ(early.PointSummary(2).Days, 0u);
    EXPECT_EQ(early.PointSummary(2).Daily[Total].N, 0u);
    EXPECT_EQ(early.PointSummary(1).Daily[Total].N, 1u);
}

// Point 1's days beyond the memory budget go to a temporary file: the same figures come out,
// and a file that cannot be made is told, with nothing of the day added.
TEST(SweepTotals, PointOnesDaysBeyondTheBudgetGoToAFile) {
    constexpr uint64_t points = 3;
    constexpr uint32_t days = 40;
    TSweepTotals inMemory(points, true);
    TSweepTotals inFile(points, true, 5 * 1000);  // some two days in memory
    for (uint64_t p = 1; p <= points; ++p)
        for (uint32_t r = 0; r < days; ++r) {
            ASSERT_TRUE(inMemory.Add(p, r, MadeUpDay(p, r)));
            ASSERT_TRUE(inFile.Add(p, r, MadeUpDay(p, r)));
        }
    const std::vector<TPointSummary> want = inMemory.Summaries();
    const std::vector<TPointSummary> got = inFile.Summaries();
    ASSERT_EQ(got.size(), want.size());
    // Starts at the second summary, as point 1 has no differences to itself to compare.
    for (size_t k = 1; k < got.size(); ++k) {
        for (size_t i = 0; i < DailyFigureCount; ++i) ExpectSame(got[k].DailyDifference[i], want[k].DailyDifference[i]);
        for (size_t h = 0; h < HoursPerDay; ++h)
            for (size_t c = 0; c < HourlyFigureCount; ++c)
                ExpectSame(got[k].HourDifferences[h][c], want[k].HourDifferences[h][c]);
    }

    const char* tmp = std::getenv("TMPDIR");
    // Copied because setenv may invalidate the pointer getenv returned; afterwards tmp serves just
    // to tell an unset variable from an empty one.
    const std::string saved = tmp ? tmp : "";
    setenv("TMPDIR", "/nonexistent/halvorne", 1);
    // With a budget of 0 the very first day of point 1 already needs the file.
    TSweepTotals nowhere(2, false, 0);
    const TExpected<void> added = nowhere.Add(1, 0, MadeUpDay(1, 0));
    // The environment is put back before the assertions, because a failing ASSERT leaves the test
    // at once and later tests in the process would inherit the bad directory.
    if (tmp)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    ASSERT_FALSE(added);
    EXPECT_EQ(added.Problem().Message,
              "cannot make the temporary file of values in /nonexistent/halvorne: No such file or directory");
    EXPECT_EQ(nowhere.Days(), 0u);
}
