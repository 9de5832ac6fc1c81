#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "batch_summary.h"
#include "simulation.h"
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
    a.Record.Day.TimeOnRoadLeft = 50;
    a.Record.Day.PeopleCrossed = 7;
    a.Record.Day.LongestQueue = 3;
    TDayFigures b = a;
    b.Stats.TotalVehicles = 14;
    b.Record.Day.VehiclesLeft = 0;
    b.Record.Day.TimeOnRoadLeft = 0;
    return {a, b};
}

}  // namespace

TEST(BatchSummary, OneDayShowsItsValues) {
    TBatchTotals totals;
    totals.Add(TwoDays()[0]);
    const TBatchSummary s = totals.Summary("a.Sim", 77);
    const std::string text = SummaryText(s);
    EXPECT_EQ(text.substr(0, text.find("\n\n") + 2), "Scenario:  a.Sim\nSeed:      77\nDays:      1\n\n");
    EXPECT_NE(text.find("\nTotal Cars On The Road                           10\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTime For Cars On The Road (Avg)               12.50\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\nTime on the road, true mean                   12.50\n"), std::string::npos) << text;

    const std::optional<TJson> json = ParseJson(SummaryJson(s));
    ASSERT_TRUE(json.has_value());
    const TJson& total = (*json)["figures"]["total_vehicles"];
    EXPECT_EQ(total["n"].NumberValue, 1);
    EXPECT_EQ(total["mean"].NumberValue, 10);
    EXPECT_EQ(total["sd"].Kind, TJson::Null);
    EXPECT_EQ(total["ci95_low"].Kind, TJson::Null);
}

TEST(BatchSummary, DaysWithoutLeaversAreLeftOutOfTheMeanTimeOnly) {
    TBatchTotals totals;
    for (const TDayFigures& d : TwoDays()) totals.Add(d);
    const TBatchSummary s = totals.Summary("with,comma.Sim", 4294967295u);
    EXPECT_EQ(s.Days, 2u);
    const TFigureSummary& time = s.Figures[8];
    EXPECT_EQ(std::string(Figures[8].Key), "mean_time_on_road");
    EXPECT_EQ(time.N, 1u);
    EXPECT_EQ(time.Mean, 12.5);
    const TFigureSummary& total = s.Figures[0];
    EXPECT_EQ(total.N, 2u);
    EXPECT_EQ(total.Mean, 12);
    EXPECT_DOUBLE_EQ(total.Sd, std::sqrt(8.0));

    const std::string text = SummaryText(s);
    EXPECT_NE(text.find("Seed:      4294967295 (days use seeds 4294967295 to 0, modulo 2^32)\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\nTime on the road, true mean                   12.50            -            -            -       1\n"),
              std::string::npos)
        << text;

    const std::string csv = SummaryCsv(s);
    EXPECT_EQ(csv.substr(0, csv.find('\n') + 1), "scenario,seed,days,figure,n,mean,sd,ci95_low,ci95_high\n");
    EXPECT_NE(csv.find("\n\"with,comma.Sim\",4294967295,2,mean_time_on_road,1,12.5,,,\n"), std::string::npos) << csv;
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), static_cast<long>(FigureCount) + 1);
}
