// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <memory>

#include "experiment_test_support.h"
#include "sweep_day.h"

namespace {

// Runs whole simulated days for three seeds and checks that the hourly and daily figures of one
// day agree: counts as sums over the hours, peaks as the largest hour, the mean load as the
// average of the hours. Daily and Hourly turn a figure's key into its index, so the checks don't
// depend on the order of the tables; an unknown key records a failure and yields 0. One scratch
// state serves all the runs, and each seed is run twice on it.
size_t Daily(const char* key) {
    for (size_t i = 0; i < DailyFigureCount; ++i)
        if (std::string(DailyFigures[i].Key) == key) return i;
    ADD_FAILURE() << key;
    return 0;
}
size_t Hourly(const char* key) {
    for (size_t i = 0; i < HourlyFigureCount; ++i)
        if (std::string(HourlyFigures[i].Key) == key) return i;
    ADD_FAILURE() << key;
    return 0;
}

}  // namespace

// The hours of a day add up to the day, and an hour without leavers has no mean time.
TEST(SweepDay, HoursAddUpToTheDay) {
    TBaseScenario base = ExampleBase();
    base.Schedule[3].Cars = base.Schedule[4].Cars = 0;  // the road empties in hour 3
    auto scratch = std::make_unique<TSimState>();
    // The last seed is above 2^31, so it doesn't fit a signed 32-bit integer.
    for (const uint32_t seed : {1u, 42u, 4000000000u}) {
        SCOPED_TRACE(seed);
        TDayValues day;
        RunSweepDay(base.Params, base.Schedule, seed, *scratch, day);
        const auto sum = [&](const char* key) {
            double total = 0;
            for (const THourValues& h : day.Hourly) total += HourFigure(h, Hourly(key));
            return total;
        };
        EXPECT_EQ(sum("vehicles_entered"), day.Daily[Daily("total_vehicles")]);
        EXPECT_EQ(sum("vehicles_left"), day.Daily[Daily("vehicles_left")]);
        EXPECT_EQ(sum("people_crossed"), day.Daily[Daily("people_crossed")]);
        EXPECT_EQ(sum("turned_away_vehicles"), day.Daily[Daily("turned_away_vehicles")]);
        // The mean passes through a division and carries rounding, hence a tolerance where the
        // counts above compare exactly.
        EXPECT_NEAR(sum("mean_vehicles_on_road") / 24, day.Daily[Daily("mean_vehicles_on_road")], 1e-9);
        double longest = 0;
        double most = 0;
        for (const THourValues& h : day.Hourly) {
            longest = std::max(longest, HourFigure(h, Hourly("longest_queue")));
            most = std::max(most, HourFigure(h, Hourly("max_vehicles_on_road")));
        }
        EXPECT_EQ(longest, day.Daily[Daily("longest_queue")]);
        EXPECT_EQ(most, day.Daily[Daily("max_vehicles_on_road")]);
        // No daily figure is compared with these two, so the check is only that something was
        // counted.
        EXPECT_GT(sum("held_minutes"), 0);
        EXPECT_GT(sum("people_arrived"), 0);
        EXPECT_TRUE(std::isnan(HourFigure(day.Hourly[4], Hourly("mean_time_on_road"))));  // nobody on the road to leave
        EXPECT_FALSE(std::isnan(day.Daily[Daily("mean_time_on_road")]));
        // The same seed gives the same day on a used scratch state.
        TDayValues again;
        RunSweepDay(base.Params, base.Schedule, seed, *scratch, again);
        for (size_t i = 0; i < DailyFigureCount; ++i) {
            // NaN is unequal even to itself, so a figure without a value would fail the comparison
            // although both runs agree.
            if (!std::isnan(day.Daily[i])) {
                EXPECT_EQ(again.Daily[i], day.Daily[i]);
            }
        }
    }
}
