// SPDX-License-Identifier: MIT
#include "experiment_test_support.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

// Supplies the fixed inputs and file helpers that the experiment tests share. MadeUpDay depends on
// nothing but its point and replication, so a sharded and an unsharded run can each build the same
// day on their own and be compared exactly. DescribeRun puts a plan on ExampleBase's scenario, so
// overrides go in through AddOverride before it is called. TScratchFolder owns a directory on disk
// from its construction to its destruction.
TDayValues MadeUpDay(uint64_t point, uint32_t replication) {
    TDayValues d;
    uint64_t x = point * 1000003 + replication * 7919 + 17;
    // Each draw moves x on, so the order of the loops below decides which figure gets which
    // number. The start value must not be zero, as shifts and xors would keep it there; point 1,
    // replication 0 starts from 1000020.
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (size_t i = 0; i < DailyFigureCount; ++i)
        d.Daily[i] = DailyFigures[i].Whole ? static_cast<double>(next() % 3000)
                                           : static_cast<double>(next() % 100000) / 7.0;
    if (replication % 5 == 3) d.Daily[IndexOf(TDailyFigure::MeanTimeOnRoad)] = std::numeric_limits<double>::quiet_NaN();
    for (size_t h = 0; h < HoursPerDay; ++h)
        for (const THourlyFigureInfo& f : HourlyFigures)
            d.Hourly[h][IndexOf(f.Figure)] =
                static_cast<int64_t>(next() % (f.Figure == THourlyFigure::MeanTimeOnRoad ? 5000 : 200));
    // No leaver in that hour: no mean time on the road.
    if (replication % 3 == 1) d.Hourly[2][IndexOf(THourlyFigure::VehiclesLeft)] = 0;
    return d;
}

TBaseScenario ExampleBase() {
    TBaseScenario base;
    base.FileName = "example.Sim";
    const int32_t carsPeople[24][2] = {{12, 2},   {8, 1},    {5, 0},    {4, 0},    {6, 1},    {20, 4},
                                       {90, 25},  {240, 70}, {300, 90}, {180, 45}, {120, 30}, {110, 35},
                                       {130, 60}, {120, 45}, {110, 30}, {130, 40}, {200, 65}, {280, 85},
                                       {210, 50}, {120, 25}, {80, 15},  {50, 10},  {30, 5},   {20, 3}};
    // The table holds cars first and THourDemand takes people first, hence the swapped indices:
    // hour 0 becomes {2, 12}.
    for (size_t h = 0; h < 24; ++h) base.Schedule[h] = THourDemand{carsPeople[h][1], carsPeople[h][0]};
    return base;
}

TRunDescription DescribeRun(const TExperimentPlan& plan, uint32_t seed, uint32_t replications, bool byHour) {
    return ::DescribeRun("9.9.9", plan, ExampleBase(), seed, replications, byHour);
}

void AddOverride(TExperimentPlan& plan, bool varied, const std::string& argument) {
    TExpected<TOverride> parsed = ParseOverride(varied, argument);
    if (!parsed) {
        ADD_FAILURE() << parsed.Problem().Message;
        return;
    }
    if (const TExpected<void> added = plan.Add(*parsed); !added) ADD_FAILURE() << added.Problem().Message;
}

TScratchFolder::TScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "experiment_test_XXXXXX").string();
    // mkdtemp writes the chosen name over the X's, so pattern holds the real path afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    Folder = pattern;
}

TScratchFolder::~TScratchFolder() {
    // The error_code form reports a failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(Folder, ignored);
}

std::string FileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}
