// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "run/day_run.h"
#include "output/summary_forms.h"
#include "results/totals.h"
#include "tiny_json.h"

namespace {

// Two days with hand-picked figures; the second has no vehicle leaving.
std::vector<TDayFigures> TwoDays() {
    TDayFigures a;
    a.Stats.TotalVehicles = 10;
    a.Stats.AvgTimeOnRoad = 12.5;
    a.Record.Day.Minutes = 4;
    a.Record.Day.VehicleMinutes = 9;  // a mean of 2.25
    a.Record.Day.VehiclesLeft = 4;
    // 50 over 4 leavers is 12.5, the same as AvgTimeOnRoad above, so both time lines of a one-day
    // summary must read 12.50.
    a.Record.Day.TimeOnRoadLeft = 50;
    a.Record.Day.PeopleCrossed = 7;
    a.Record.Day.LongestQueue = 3;
    TDayFigures b = a;
    b.Stats.TotalVehicles = 14;
    // With no leavers there is nothing to divide by, so this day has no mean time on the road; its
    // other figures still count.
    b.Record.Day.VehiclesLeft = 0;
    b.Record.Day.TimeOnRoadLeft = 0;
    return {a, b};
}

// Adds the days in order as replications 0, 1, ... of point 1, then copies the totals into a
// summary whose run fields are filled in by hand. Points count from 1 in Add, but the resulting
// vector is read from index 0.
TSweepSummary Summary(const std::vector<TDayFigures>& days, const std::string& scenario, uint32_t seed) {
    TSweepTotals totals(1, false);
    for (size_t r = 0; r < days.size(); ++r)
        EXPECT_TRUE(totals.Add(1, static_cast<uint32_t>(r), DayValues(days[r], false)));
    TSweepSummary s;
    s.Run.ScenarioFile = scenario;
    s.Run.FirstSeed = seed;
    s.Run.Replications = static_cast<uint32_t>(days.size());
    s.Points = totals.Summaries();
    // Equal counts make the summary that of a finished run.
    s.DaysDone = s.DaysPlanned = days.size();
    return s;
}

}  // namespace

TEST(BatchSummary, OneDayShowsItsValues) {
    const TSweepSummary s = Summary({TwoDays()[0]}, "a.Sim", 77);
    const std::string text = SummaryText(s);
    // Compares the whole header up to and including the first blank line. Without a blank line,
    // npos + 2 wraps to 1 and the comparison fails on a single character.
    EXPECT_EQ(text.substr(0, text.find("\n\n") + 2), "Scenario:  a.Sim\nSeed:      77\nDays:      1\n\n");
    EXPECT_NE(text.find("\nTotal Cars On The Road                           10\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTime For Cars On The Road (Avg)               12.50\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTime on the road, true mean                   12.50\n"), std::string::npos) << text;

    const std::optional<TJson> json = ParseJson(SummaryJson(s));
    ASSERT_TRUE(json.has_value());
    const TJson& total = (*json)["figures"]["total_vehicles"];
    EXPECT_EQ(total["n"].NumberValue, 1);
    EXPECT_EQ(total["mean"].NumberValue, 10);
    // One value has no spread (n - 1 is 0), so sd and the interval are null, not 0. The keys must
    // still be there, as looking up a missing one throws.
    EXPECT_EQ(total["sd"].Kind, TJson::Null);
    EXPECT_EQ(total["ci95_low"].Kind, TJson::Null);
}

TEST(BatchSummary, DaysWithoutLeaversAreLeftOutOfTheMeanTimeOnly) {
    // The seed is the largest 32-bit value, so the second day's seed wraps to 0, and the comma in
    // the name makes the CSV writer quote it.
    const TSweepSummary s = Summary(TwoDays(), "with,comma.Sim", 4294967295u);
    const TPointSummary& p = s.Points.at(0);
    EXPECT_EQ(p.Days, 2u);
    const TFigureSummary& time = p.Daily[IndexOf(TDailyFigure::MeanTimeOnRoad)];
    // Only the first day has leavers, so n is 1 here while the total below has 2.
    EXPECT_EQ(time.N, 1u);
    EXPECT_EQ(time.Mean, 12.5);
    const TFigureSummary& total = p.Daily[IndexOf(TDailyFigure::TotalVehicles)];
    EXPECT_EQ(total.N, 2u);
    EXPECT_EQ(total.Mean, 12);
    // The totals 10 and 14 lie 2 either side of their mean 12: squares 4 + 4 = 8 over n - 1 = 1,
    // hence the root of 8.
    EXPECT_DOUBLE_EQ(total.Sd, std::sqrt(8.0));

    const std::string text = SummaryText(s);
    EXPECT_NE(text.find("Seed:      4294967295 (days use seeds 4294967295 to 0, modulo 2^32)\n"), std::string::npos)
        << text;
    // A single value shows dashes for the spread and the interval, and its own n of 1 at the end.
    EXPECT_NE(text.find("\nTime on the road, true mean                   12.50            -            -            -       1\n"),
              std::string::npos)
        << text;

    const std::string csv = SummaryCsv(s);
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1), "scenario,seed,days,figure,n,mean,sd,ci95_low,ci95_high\n");
    EXPECT_NE(csv.find("\n\"with,comma.Sim\",4294967295,2,mean_time_on_road,1,12.5,,,\n"), std::string::npos) << csv;
    // The figures, then the pooled time on the road: every leaver on one day, so no spread to tell.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), static_cast<long>(DailyFigureCount) + 2);
    // Pooling divides the summed time by the summed leavers, 50 / 4 = 12.5, and keeps both days,
    // so n is 2 where mean_time_on_road has 1. The sd field stays empty, but the interval closes
    // on 12.5.
    EXPECT_NE(csv.find("\n\"with,comma.Sim\",4294967295,2,pooled_time_on_road,2,12.5,,12.5,12.5\n"), std::string::npos)
        << csv;
}
