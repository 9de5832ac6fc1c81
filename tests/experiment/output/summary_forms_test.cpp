// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>

#include "experiment_test_support.h"
#include "output/day_tables.h"
#include "output/json_text.h"
#include "output/summary_forms.h"
#include "tiny_json.h"

namespace {

// Checks the layout of the summary as text, JSON and CSV, and of the day and hour tables.
// MadeUpSummary takes a plan through the same steps as a real sweep, adding up made-up days and
// summarising them, and the tests compare the printed forms with the numbers in that summary.
// Lines, Columns and Fields take plain output apart, while ReadCsv is a strict reader of its own
// for names that need quoting. Points count from 1 and days from 0 throughout.
TSweepSummary MadeUpSummary(const std::vector<std::pair<bool, std::string>>& overrides, uint32_t days, bool byHour) {
    TExperimentPlan plan;
    for (const auto& [varied, argument] : overrides) AddOverride(plan, varied, argument);
    TSweepTotals totals(plan.PointCount(), byHour);
    for (uint64_t p = 1; p <= plan.PointCount(); ++p)
        for (uint32_t r = 0; r < days; ++r) EXPECT_TRUE(totals.Add(p, r, MadeUpDay(p, r)));
    return *Summarise(DescribeRun(plan, 42, days, byHour), plan, totals, totals.Days(), false);
}

// A line end at the very end of the text adds no empty line, so the sizes checked below count real
// lines only.
std::vector<std::string> Lines(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Counts characters and not bytes by skipping UTF-8 continuation bytes, which have the form
// 10xxxxxx. The plus-minus sign is the bytes C2 B1 and counts once. Wide or combining characters
// are not allowed for.
size_t Columns(const std::string& s) {
    size_t n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
}

// Counts commas without regard to quotes, so it suits only lines whose fields hold none, as with
// example.Sim.
size_t Fields(const std::string& line) { return static_cast<size_t>(std::count(line.begin(), line.end(), ',')) + 1; }

}  // namespace

TEST(SweepForms, PlainRunKeepsVersionOneAndAddsWhatItIsOf) {
    TSweepSummary s = MadeUpSummary({{false, "RoadLength=1200"}}, 5, false);
    // An override that is set but not varied, without hourly figures, keeps the plain form, whose
    // format_version is 1; a sweep gets version 2.
    EXPECT_FALSE(UsesSweepForms(s.Run));
    const std::optional<TJson> json = ParseJson(SummaryJson(s));
    ASSERT_TRUE(json) << SummaryJson(s);
    EXPECT_EQ((*json)["format_version"].NumberValue, 1);
    EXPECT_EQ((*json)["days"].NumberValue, 5);
    EXPECT_EQ((*json)["program_version"].StringValue, "9.9.9");
    EXPECT_EQ((*json)["interrupted"].Kind, TJson::Bool);
    EXPECT_EQ((*json)["plan"]["seed"].NumberValue, 42);
    EXPECT_EQ((*json)["plan"]["replications"].NumberValue, 5);
    EXPECT_EQ((*json)["plan"]["set"].Items.at(0).StringValue, "RoadLength=1200");
    EXPECT_TRUE((*json)["plan"]["vary"].Items.empty());
    EXPECT_EQ((*json)["plan"]["by_hour"].BoolValue, false);
    EXPECT_EQ((*json)["parameters"]["RoadLength"].NumberValue, 1200);  // as run
    EXPECT_EQ((*json)["parameters"].Members.size(), 6u);
    EXPECT_EQ((*json)["demand"]["cars"].Items.at(8).NumberValue, 300);
    EXPECT_EQ((*json)["demand"]["people"].Items.size(), 24u);
    const TJson& figures = (*json)["figures"];
    ASSERT_EQ(figures.Members.size(), DailyFigureCount);
    for (size_t i = 0; i < DailyFigureCount; ++i) {
        EXPECT_EQ(figures.Members[i].first, DailyFigures[i].Key);
        // Compared exactly: the printed mean must have enough digits to read back as the same
        // double. Day 3 has no mean time on the road, and the comparison would fail if that NaN
        // reached the mean.
        EXPECT_EQ(figures.Members[i].second["mean"].NumberValue, s.Points[0].Daily[i].Mean);
    }
    const std::vector<std::string> csv = Lines(SummaryCsv(s));
    ASSERT_EQ(csv.size(), 2 + DailyFigureCount);  // the pooled time on the road after the figures
    EXPECT_EQ(csv[0], "scenario,seed,days,figure,n,mean,sd,ci95_low,ci95_high");
    EXPECT_EQ(csv[1].rfind("example.Sim,42,5,total_vehicles,5,", 0), 0u) << csv[1];
    EXPECT_EQ(csv.back().rfind("example.Sim,42,5,pooled_time_on_road,5,", 0), 0u) << csv.back();
    EXPECT_EQ(Lines(SummaryText(s))[0], "Scenario:  example.Sim");
    EXPECT_EQ(Lines(SummaryText(s))[1], "Seed:      42 (days use seeds 42 to 46, modulo 2^32)");

    // The summary is changed by hand and printed again, so the interruption is tested without
    // stopping a run. Five days were added, hence "5 of 9".
    s.Interrupted = true;
    s.DaysPlanned = 9;
    EXPECT_EQ(Lines(SummaryText(s)).back(), "interrupted after 5 of 9 days");
    EXPECT_TRUE((*ParseJson(SummaryJson(s)))["interrupted"].BoolValue);
}

TEST(SweepForms, SweepJsonHasEveryPointWithItsValuesFiguresDifferencesAndHours) {
    // The override given last changes fastest: the points are (3, 0.5), (3, 1.5), (4, 0.5) and (4,
    // 1.5). The checks k < 2 and k % 2 below rest on this order.
    const TSweepSummary s = MadeUpSummary({{true, "CrossingTime=3,4"}, {true, "CarsScale=0.5,1.5"}}, 4, true);
    const std::optional<TJson> json = ParseJson(SummaryJson(s));
    ASSERT_TRUE(json) << SummaryJson(s);
    EXPECT_EQ((*json)["format_version"].NumberValue, 2);
    EXPECT_EQ((*json)["days"].NumberValue, 4);
    EXPECT_EQ((*json)["varied"].Items.at(1).StringValue, "CarsScale");
    EXPECT_EQ((*json)["plan"]["vary"].Items.at(1).StringValue, "CarsScale=0.5,1.5");
    const TJson& points = (*json)["points"];
    ASSERT_EQ(points.Items.size(), 4u);
    for (size_t k = 0; k < 4; ++k) {
        const TJson& p = points.Items[k];
        const TPointSummary& want = s.Points[k];
        EXPECT_EQ(p["point"].NumberValue, static_cast<double>(k + 1));
        EXPECT_EQ(p["values"]["CrossingTime"].NumberValue, k < 2 ? 3 : 4);
        EXPECT_EQ(p["values"]["CarsScale"].NumberValue, k % 2 ? 1.5 : 0.5);
        EXPECT_EQ(p["days"].NumberValue, 4);
        EXPECT_EQ(p["figures"]["longest_queue"]["mean"].NumberValue,
                  want.Daily[IndexOf(TDailyFigure::LongestQueue)].Mean);
        // Point 1 is what the others are compared with, so its own difference is null, both for
        // the day and in each hour.
        if (k == 0) {
            EXPECT_EQ(p["difference"].Kind, TJson::Null);
        } else {
            EXPECT_EQ(p["difference"]["total_vehicles"]["mean"].NumberValue,
                      want.DailyDifference[IndexOf(TDailyFigure::TotalVehicles)].Mean);
            EXPECT_EQ(p["difference"].Members.size(), DailyFigureCount);
        }
        const TJson& hours = p["hours"];
        ASSERT_EQ(hours.Items.size(), 24u);
        EXPECT_EQ(hours.Items[23]["hour"].NumberValue, 23);
        EXPECT_EQ(hours.Items[5]["figures"].Members.size(), HourlyFigureCount);
        EXPECT_EQ(hours.Items[5]["figures"]["held_minutes"]["sd"].NumberValue,
                  want.Hours[5][IndexOf(THourlyFigure::HeldMinutes)].Sd);
        EXPECT_EQ(hours.Items[5]["difference"].Kind, k == 0 ? TJson::Null : TJson::Object);
    }
}

TEST(SweepForms, LongCsvHasOneRowPerPointFigureAndHourInOrder) {
    const TSweepSummary s = MadeUpSummary({{true, "RoadLength=500,1000,1500"}}, 3, true);
    const std::vector<std::string> lines = Lines(SummaryCsv(s));
    EXPECT_EQ(lines[0],
              "scenario,seed,days,point,RoadLength,hour,figure,n,mean,sd,ci95_low,ci95_high,diff_n,diff_mean,diff_sd,"
              "diff_ci95_low,diff_ci95_high,diff_crn_factor");
    // One point takes a row for each daily figure and then, hour by hour, one for each hourly
    // figure. The pooled rows are not in this number: they follow after the last point, 25 for
    // each point, being one for the day and 24 for the hours.
    const size_t perPoint = DailyFigureCount + 24 * HourlyFigureCount;
    // The pooled time on the road of each point, daily and by the hour, after every figure.
    ASSERT_EQ(lines.size(), 1 + 3 * perPoint + 3 * 25);
    // Empty values keep their commas, so the daily rows, which have no hour, and the rows of point
    // 1, which have no difference, are as wide as the header.
    for (const std::string& line : lines) EXPECT_EQ(Fields(line), 18u) << line;
    EXPECT_EQ(lines[1].rfind("example.Sim,42,3,1,500,,total_vehicles,3,", 0), 0u) << lines[1];
    EXPECT_EQ(lines[1].substr(lines[1].size() - 6), ",,,,,,");  // no difference for point 1
    EXPECT_EQ(lines[1 + DailyFigureCount].rfind("example.Sim,42,3,1,500,0,vehicles_entered,", 0), 0u);
    EXPECT_EQ(lines[perPoint].rfind("example.Sim,42,3,1,500,23,turned_away_vehicles,", 0), 0u);
    const std::string& second = lines[1 + perPoint];
    EXPECT_EQ(second.rfind("example.Sim,42,3,2,1000,,total_vehicles,3,", 0), 0u) << second;
    EXPECT_NE(second.substr(second.size() - 6), ",,,,,,");
    EXPECT_EQ(lines[1 + 3 * perPoint].rfind("example.Sim,42,3,1,500,,pooled_time_on_road,3,", 0), 0u);
    // Without the hours only the daily figures, still in the long form when something varies.
    EXPECT_EQ(Lines(SummaryCsv(MadeUpSummary({{true, "RoadLength=500,1000"}}, 2, false))).size(),
              1 + 2 * DailyFigureCount + 2);
    // By the hour without a sweep: point 1 alone, no varied columns.
    const std::vector<std::string> hourly = Lines(SummaryCsv(MadeUpSummary({}, 2, true)));
    EXPECT_EQ(hourly.size(), 1 + perPoint + 25);
    EXPECT_EQ(hourly[0].rfind("scenario,seed,days,point,hour,figure,", 0), 0u);
}

TEST(SweepForms, TextFitsAnEightyColumnTerminal) {
    const std::vector<std::vector<std::pair<bool, std::string>>> plans = {
        {{true, "CrossingTime=3:10:1"}},
        {{true, "MoveVariation=2,20"}, {true, "CarsScale=0.25,0.5"}},
        {{true, "MoveVariation=2,20"}, {true, "PeopleScale=0.125,1"}, {true, "LorryPercent=0,50"}},
        {},
    };
    for (const auto& overrides : plans)
        for (const bool byHour : {false, true}) {
            // With nothing varied and no hours the summary has the plain form, which is not what
            // this test measures.
            if (overrides.empty() && !byHour) continue;
            const std::string text = SummaryText(MadeUpSummary(overrides, 6, byHour));
            // Puts the whole text in the failure message, so that a line that is too wide can be
            // seen in its table.
            SCOPED_TRACE(text);
            for (const std::string& line : Lines(text)) EXPECT_LE(Columns(line), 80u) << line;
            EXPECT_NE(text.find("\u00b1"), std::string::npos);
        }
    const std::string text = SummaryText(MadeUpSummary({{true, "CrossingTime=3,4"}}, 6, false));
    EXPECT_NE(text.find("Difference to point 1"), std::string::npos);
    const std::vector<std::string> lines = Lines(text);
    EXPECT_EQ(lines[1], "Seed:      42 (day r of every point uses seed 42 + r, modulo 2^32)");
}

TEST(SweepForms, DayAndHourTablesHaveTheirColumns) {
    // Without varied parameters nothing stands between point and replication; the hour table below
    // shows the varied names going in there, in the order given.
    EXPECT_EQ(DaysHeader({}),
              "point,replication,seed,total_vehicles,max_time_on_road,avg_time_on_road,max_vehicles_on_road,"
              "avg_vehicles_on_road,max_total_length,avg_total_length,mean_vehicles_on_road,mean_time_on_road,"
              "vehicles_left,people_crossed,longest_queue,turned_away_vehicles");
    EXPECT_EQ(HoursHeader({"CrossingTime", "CarsScale"}),
              "point,CrossingTime,CarsScale,replication,hour,vehicles_entered,vehicles_left,mean_vehicles_on_road,"
              "max_vehicles_on_road,mean_time_on_road,people_arrived,people_crossed,mean_people_waiting,longest_queue,"
              "held_minutes,turned_away_vehicles");
    TDailyValues day{};
    day.fill(0);
    day[IndexOf(TDailyFigure::TotalVehicles)] = 2575;
    day[IndexOf(TDailyFigure::AvgTimeOnRoad)] = 13.08203125;
    // A NaN is written as an empty field, seen as the two commas in a row in the expected text.
    day[IndexOf(TDailyFigure::MeanTimeOnRoad)] = std::nan("");
    std::string row;
    // The seed is the largest 32-bit value and must be written unsigned; as a signed number it
    // would read -1.
    AppendDayRow(row, 3, {"4", "1.5"}, 7, 4294967295u, day);
    EXPECT_EQ(row, "3,4,1.5,7,4294967295,2575,0,13.08203125,0,0,0,0,0,,0,0,0,0\n");
    THourlyValues hours{};
    for (auto& h : hours) h.fill(60);
    hours[0][IndexOf(THourlyFigure::MeanVehiclesOnRoad)] = 20;  // a third of a vehicle on average
    hours[0][IndexOf(THourlyFigure::MeanTimeOnRoad)] = 1000;    // by 60 leavers
    hours[0][IndexOf(THourlyFigure::MeanPeopleWaiting)] = 90;
    // The time on the road is divided by the vehicles that left, so zero leavers must give an
    // empty field and not a division by zero.
    hours[23][IndexOf(THourlyFigure::VehiclesLeft)] = 0;  // nobody left: no mean time on the road
    std::string rows;
    AppendHourRows(rows, 1, {}, 0, hours);
    const std::vector<std::string> lines = Lines(rows);
    ASSERT_EQ(lines.size(), 24u);
    EXPECT_EQ(lines[0], "1,0,0,60,60,0.3333333333333333,60,16.666666666666668,60,60,1.5,60,60,60");
    EXPECT_EQ(lines[23], "1,0,23,60,0,1,60,,60,60,1,60,60,60");
}

namespace {

// The records of a CSV text by RFC 4180: fields split at commas and line ends outside quotes,
// a quoted field's "" read as one quote. Nothing when the text breaks the rules.
std::optional<std::vector<std::vector<std::string>>> ReadCsv(const std::string& text) {
    // Starts with one record holding one empty field, so back() is valid from the first character
    // on; empty text therefore reads as a single empty field.
    std::vector<std::vector<std::string>> records(1, std::vector<std::string>(1));
    for (size_t i = 0; i < text.size(); ++i) {
        // Fetched anew for each character, because adding a field or a record below can move the
        // strings and leave an old reference dangling.
        std::string& field = records.back().back();
        const char c = text[i];
        // A quote opens a quoted field only at its start; one later in an unquoted field is
        // refused further down.
        if (c == '"' && field.empty()) {
            // Begins after the opening quote and has no end condition of its own: it stops at the
            // closing quote or gives up when the text runs out. Commas and line ends in between
            // are taken as part of the field.
            for (++i;; ++i) {
                if (i >= text.size()) return std::nullopt;
                if (text[i] == '"') {
                    // Two quotes stand for one, and the extra step skips the second. The name made
                    // of two quotes is written as six: the outer pair and two doubled ones.
                    if (i + 1 < text.size() && text[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
                field += text[i];
            }
            // After the closing quote only a comma, a line end or the end of the text may follow,
            // so "a"b is refused.
            if (i + 1 < text.size() && text[i + 1] != ',' && text[i + 1] != '\n') return std::nullopt;
        } else if (c == ',') {
            records.back().emplace_back();
        } else if (c == '\n') {
            // The line end that closes the text starts no new record; otherwise an empty one would
            // be left over and fail the width check.
            if (i + 1 < text.size()) records.emplace_back(1);
        } else if (c == '"' || c == '\r') {
            return std::nullopt;
        } else {
            field += c;
        }
    }
    return records;
}

}  // namespace

// A scenario's name with a comma, a quote or a line end in it is quoted, and reads back whole.
TEST(SummaryForms, NamesWithCsvsOwnCharactersReadBackWhole) {
    for (const std::string name : {"a,b.Sim", "say \"x\".Sim", "two\nlines.Sim", "cr\r.Sim", "crlf\r\n.Sim", "\"\""}) {
        SCOPED_TRACE(name);
        // Runs the plain and the long CSV, as both begin their rows with the scenario's name.
        for (const bool sweep : {false, true}) {
            TSweepSummary s =
                sweep ? MadeUpSummary({{true, "CrossingTime=3,4"}}, 3, true) : MadeUpSummary({}, 3, false);
            s.Run.ScenarioFile = name;
            const auto records = ReadCsv(SummaryCsv(s));
            ASSERT_TRUE(records.has_value());
            // Without a record after the header the loop below would check nothing and pass.
            ASSERT_GT(records->size(), 1u);
            for (size_t r = 1; r < records->size(); ++r) {
                // A comma left unquoted would widen the record and a line end would split it, so
                // the width is compared with the header before the name is.
                ASSERT_EQ((*records)[r].size(), (*records)[0].size()) << "record " << r;
                EXPECT_EQ((*records)[r][0], name);
            }
        }
    }
}
