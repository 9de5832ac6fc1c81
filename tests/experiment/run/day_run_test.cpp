// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <sstream>
#include <memory>
#include <string>

#include "plan/experiment_plan.h"
#include "run/ordered_pool.h"
#include "experiment_test_support.h"
#include "run/day_run.h"
#include "simulation.h"
#include "trace.h"

namespace {

// Runs simulated days and checks their figures against values worked out another way: copies of
// the road, the engine's statistics, crossings counted by hand, or a plain loop of ticks. In that
// loop SimulationTick fills a minute report and AddMinute gathers it into the day record; RunDay
// and RunSweepDay are held to the same results. A hand-written day starts with ResetSimulation and
// draws from one generator throughout, since a day is fixed by its seed and the order of its
// draws. States are reused between days, so nothing left in one may show in the next.
struct TNamedScenario {
    const char* Name;
    TSimParams Params;
    TDaySchedule Schedule;
};

// THourDemand takes people before cars, the reverse of the parameters here.
TDaySchedule Flat(int32_t cars, int32_t people) {
    TDaySchedule s;
    s.fill(THourDemand{people, cars});
    return s;
}

std::vector<TNamedScenario> Scenarios() {
    const TBaseScenario base = ExampleBase();
    const TSimParams example = base.Params;
    const TDaySchedule exampleSchedule = base.Schedule;
    TSimParams quick;  // the shortest road and the longest steps: the most exits per minute
    quick.RoadLength = 500;
    quick.MoveForward = 200;
    quick.MoveVariation = 20;
    quick.CrossingTime = 10;
    TSimParams slow;  // the longest road and the shortest steps: vehicles stay long
    slow.RoadLength = 5000;
    slow.MoveForward = 50;
    slow.MoveVariation = 2;
    slow.LorryPercent = 0;
    slow.BusPercent = 100;
    return {{"example", example, exampleSchedule},
            {"max demand", TSimParams{}, Flat(1000, 1000)},
            {"quick road", quick, Flat(1000, 30)},
            {"slow road", slow, Flat(300, 0)}};
}

// Doubles are compared exactly, as the same seed must give the same bits. The statistics are
// compared one by one so that a failure shows the value that differs; the record is compared as a
// whole.
void ExpectSameFigures(const TDayFigures& a, const TDayFigures& b) {
    EXPECT_EQ(a.Stats.TotalVehicles, b.Stats.TotalVehicles);
    EXPECT_EQ(a.Stats.MaxTimeOnRoad, b.Stats.MaxTimeOnRoad);
    EXPECT_EQ(a.Stats.AvgTimeOnRoad, b.Stats.AvgTimeOnRoad);
    EXPECT_EQ(a.Stats.MaxVehiclesOnRoad, b.Stats.MaxVehiclesOnRoad);
    EXPECT_EQ(a.Stats.AvgVehiclesOnRoad, b.Stats.AvgVehiclesOnRoad);
    EXPECT_EQ(a.Stats.MaxTotalLength, b.Stats.MaxTotalLength);
    EXPECT_EQ(a.Stats.AvgTotalLength, b.Stats.AvgTotalLength);
    EXPECT_TRUE(a.Record == b.Record);
}

// An unknown key is recorded as a failure without stopping the test, so the index 0 returned then
// merely lets it run on.
size_t Daily(const char* key) {
    for (size_t i = 0; i < DailyFigureCount; ++i)
        if (std::string(DailyFigures[i].Key) == key) return i;
    ADD_FAILURE() << key;
    return 0;
}
THourlyFigure Hourly(const char* key) {
    for (const THourlyFigureInfo& f : HourlyFigures)
        if (std::string(f.Key) == key) return f.Figure;
    ADD_FAILURE() << key;
    return THourlyFigure::VehiclesEntered;
}

}  // namespace

// The minute report's leavers against the whole road copied before every tick, and against
// the engine's own statistics of the leavers; the day record against the state at 24:00.
TEST(DayRecord, LeaversMatchTheWholeRoadAndTheEnginesStatistics) {
    for (const TNamedScenario& sc : Scenarios()) {
        for (const uint32_t seed : {1u, 2024u, 4294967295u}) {
            SCOPED_TRACE(std::string(sc.Name) + ", seed " + std::to_string(seed));
            auto state = std::make_unique<TSimState>();
            ResetSimulation(*state);
            TMersenneRandom random(seed);
            TMinuteReport minute;
            std::vector<int32_t> leaving;
            // The vector holds the leavers of one tick at a time, so they are appended to
            // reportedTimes before the next tick replaces them.
            minute.LeavingTimes = &leaving;
            TDayRecord record;
            std::vector<int32_t> reportedTimes;
            std::vector<int32_t> expectedTimes;
            for (int tick = 1; tick <= TicksPerDay; ++tick) {
                // LastVehicle is an index, so the count is one more; on an empty road it is -1 and
                // the copy is empty.
                const std::vector<TVehicle> before(state->Vehicles.Data(),
                                                   state->Vehicles.Data() + state->LastVehicle + 1);
                const int32_t totalBefore = state->Stats.TotalVehicles;
                SimulationTick(*state, sc.Params, sc.Schedule, random, &minute);
                AddMinute(record, minute);
                reportedTimes.insert(reportedTimes.end(), leaving.begin(), leaving.end());

                // The road after the tick is the tail of (road before, then arrivals), each a minute older.
                std::vector<TVehicle> expected = before;
                // Arrivals are counted from the rise in TotalVehicles. A default vehicle stands in
                // for each, since its kind is not known here.
                for (int32_t k = totalBefore; k < state->Stats.TotalVehicles; ++k) expected.push_back({});
                const int32_t after = state->LastVehicle + 1;
                ASSERT_LE(after, static_cast<int32_t>(expected.size()));
                // Vehicles leave from the front. With 5 on the road, 1 arriving and 4 there
                // afterwards, 6 - 4 = 2 have left, and index 0 now was index 2 before. The
                // assertion above keeps this unsigned subtraction from wrapping.
                const size_t left = expected.size() - static_cast<size_t>(after);
                for (int32_t i = 0; i < after; ++i) {
                    const size_t was = left + static_cast<size_t>(i);
                    ASSERT_EQ(state->Vehicles[i].TimeOnRoad, expected[was].TimeOnRoad + 1);
                    // Positions past the old road are arrivals, whose kind there is nothing to
                    // compare with.
                    if (was < before.size()) {
                        ASSERT_EQ(state->Vehicles[i].Kind, before[was].Kind);
                    }
                }
                // The tick in which a vehicle leaves counts towards its time, hence the extra
                // minute.
                for (size_t i = 0; i < left; ++i) expectedTimes.push_back(expected[i].TimeOnRoad + 1);
                ASSERT_EQ(minute.VehiclesLeft, static_cast<int32_t>(left));
            }
            ASSERT_EQ(reportedTimes, expectedTimes);

            // Replaying the halving average over the leavers in order gives the engine's bits.
            double average = 0;
            int32_t longest = 0;
            for (const int32_t t : expectedTimes) {
                // This is no plain mean: times 4 and then 8 give 2 and then 5, not 6. The order of
                // the leavers therefore matters, down to the vehicles that leave in the same tick.
                average = (t + average) / 2;
                longest = std::max(longest, t);
            }
            EXPECT_EQ(average, state->Stats.AvgTimeOnRoad);
            EXPECT_EQ(longest, state->Stats.MaxTimeOnRoad);

            const TMinuteSums& day = record.Day;
            EXPECT_EQ(day.Minutes, TicksPerDay);
            EXPECT_EQ(day.VehiclesEntered, state->Stats.TotalVehicles);
            // Vehicles that entered have either left or are still on the road at 24:00.
            EXPECT_EQ(day.VehiclesLeft + state->LastVehicle + 1, state->Stats.TotalVehicles);
            EXPECT_EQ(day.TimeOnRoadLeft, std::accumulate(expectedTimes.begin(), expectedTimes.end(), int64_t{0}));
            EXPECT_EQ(day.MostVehicles, state->Stats.MaxVehiclesOnRoad);
            EXPECT_EQ(day.VehiclesTurnedAway, state->TurnedAwayVehicles);
            EXPECT_EQ(day.PeopleArrived - day.PeopleCrossed, state->LastPerson + 1);
            // Guards against a scenario in which nobody leaves, where the comparisons of leavers
            // would pass on empty lists.
            EXPECT_GT(day.VehiclesLeft, 0);
        }
    }
}

TEST(RunDay, CountsEveryPersonWhoCrosses) {
    // 120 people an hour is exactly two a minute, whatever the draws.
    struct Case {
        int32_t crossingTime;
        int64_t crossed;
        int32_t longestQueue;
    };
    // In both cases 1440 minutes bring 2880 people. The first crosses 360 times 8, all of them;
    // the second 130 times 22 = 2860 in 1430 ticks, and the last ten ticks bring the 20 left over.
    const Case cases[] = {
        // The second person arrives in tick 1 and the people cross in tick 4, eight of them;
        // the pattern repeats every four ticks: 360 crossings.
        {3, 2880, 8},
        // Cycles of 11 ticks and 22 people: 130 crossings, and 20 still wait at 24:00.
        {10, 2860, 22},
    };
    for (const Case& c : cases) {
        TSimParams params;
        params.CrossingTime = c.crossingTime;
        const TMinuteSums f = RunDay(params, Flat(0, 120), 7, 0, nullptr).Record.Day;
        EXPECT_EQ(f.PeopleCrossed, c.crossed) << c.crossingTime;
        EXPECT_EQ(f.LongestQueue, c.longestQueue) << c.crossingTime;
        EXPECT_EQ(f.VehiclesLeft, 0);
        // Without leavers a mean time has nothing to divide by and is NaN, while the mean number
        // on the road is taken over the minutes and is a true 0.
        EXPECT_TRUE(std::isnan(MeanTimeOnRoad(f)));
        EXPECT_EQ(MeanVehiclesOnRoad(f), 0);
    }
}

TEST(RunDay, TraceIsTheEnginesRowsAfterEveryTick) {
    TSimParams params;
    const TDaySchedule schedule = Flat(60, 45);
    std::string trace;
    const TDayFigures f = RunDay(params, schedule, 99, 5, &trace);

    auto state = std::make_unique<TSimState>();
    ResetSimulation(*state);
    TMersenneRandom random(99);
    std::string expected;
    int64_t vehicleMinutes = 0;
    for (int tick = 1; tick <= TicksPerDay; ++tick) {
        // No minute report is passed here, so asking for one must not change the draws or the
        // road.
        SimulationTick(*state, params, schedule, random);
        AppendTraceRow(expected, 5, tick, *state);
        vehicleMinutes += state->LastVehicle + 1;
    }
    EXPECT_EQ(trace, expected);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), '\n'), TicksPerDay);
    EXPECT_EQ(f.Stats.TotalVehicles, 1440);  // sixty an hour is one a minute
    // The sum is a whole number, so one division gives the exact same double. The engine's own
    // average is a separate figure, checked below.
    EXPECT_EQ(MeanVehiclesOnRoad(f.Record.Day), static_cast<double>(vehicleMinutes) / TicksPerDay);
    EXPECT_EQ(f.Stats.AvgVehiclesOnRoad, state->Stats.AvgVehiclesOnRoad);
}

TEST(RunDays, DayRIsASingleDayWithSeedSPlusRWrappingAt2To32) {
    const TSimParams params;
    const TDaySchedule schedule = Flat(200, 60);
    // Two below 2 to the 32nd: days 0 and 1 get the last two seeds, and days 2 and 3 wrap to 0 and
    // 1.
    const uint32_t firstSeed = 4294967294u;
    const uint32_t seeds[] = {4294967294u, 4294967295u, 0u, 1u};
    struct TResult {
        TDayFigures Figures;
        std::string Trace;
    };
    // One thread runs every day on the same state; three share them out.
    for (const unsigned threads : {1u, 3u}) {
        // Each worker has a state of its own, picked by its index, so no two threads write to the
        // same one.
        std::vector<std::unique_ptr<TSimState>> states(threads);
        for (auto& s : states) s = std::make_unique<TSimState>();
        std::vector<uint64_t> order;
        RunSweepPairs<TResult>(
            TPairRange{0, 4}, threads, 4, nullptr,
            [&](unsigned worker, uint64_t r, TResult& result) {
                result.Trace.clear();
                result.Figures = RunDay(params, schedule, ReplicationSeed(firstSeed, static_cast<uint32_t>(r)),
                                        static_cast<uint32_t>(r), &result.Trace, states[worker].get());
            },
            [&](uint64_t r, TResult& result) {
                // Neither this list nor the checks take a lock, so the results must be handed over
                // one at a time; the list then shows that they came in day order, whichever thread
                // finished first.
                order.push_back(r);
                EXPECT_EQ(ReplicationSeed(firstSeed, static_cast<uint32_t>(r)), seeds[r]);
                std::string single;
                // The reference day is run without a state passed in, so leftovers in a worker's
                // reused state would show as a difference.
                ExpectSameFigures(result.Figures, RunDay(params, schedule, seeds[r], static_cast<uint32_t>(r), &single));
                EXPECT_EQ(result.Trace, single) << "day " << r << ", threads " << threads;
                return true;
            });
        EXPECT_EQ(order, (std::vector<uint64_t>{0, 1, 2, 3}));
    }
}

TEST(RunDays, ASweepsTraceRowsBeginWithThePoint) {
    std::string plain;
    std::string swept;
    RunDay(TSimParams{}, Flat(100, 100), 3, 2, &plain);
    RunDay(TSimParams{}, Flat(100, 100), 3, 2, &swept, nullptr, 17);
    std::istringstream a(plain);
    std::istringstream b(swept);
    int rows = 0;
    // The loop ends with the shorter trace, so the row count below is what shows that neither fell
    // short of a full day.
    for (std::string x, y; std::getline(a, x) && std::getline(b, y); ++rows) ASSERT_EQ(y, "17," + x);
    EXPECT_EQ(rows, TicksPerDay);
}

// The hours of a day add up to the day, and an hour without leavers has no mean time.
TEST(SweepDay, HoursAddUpToTheDay) {
    TBaseScenario base = ExampleBase();
    // Two hours are needed: vehicles from hour 2 may still leave during hour 3, and hour 4 then
    // begins with an empty road and stays without leavers.
    base.Schedule[3].Cars = base.Schedule[4].Cars = 0;  // the road empties in hour 3
    auto scratch = std::make_unique<TSimState>();
    for (const uint32_t seed : {1u, 42u, 4000000000u}) {
        SCOPED_TRACE(seed);
        TDayValues day;
        RunSweepDay(base.Params, base.Schedule, seed, *scratch, day);
        // One NaN hour would make the total NaN, so this suits just the figures that have a value
        // in each hour, not the mean time on the road.
        const auto sum = [&](const char* key) {
            double total = 0;
            for (const THourValues& h : day.Hourly) total += HourFigure(h, Hourly(key));
            return total;
        };
        // Counts are whole numbers, which doubles add without rounding, so the sums can be
        // compared exactly.
        EXPECT_EQ(sum("vehicles_entered"), day.Daily[Daily("total_vehicles")]);
        EXPECT_EQ(sum("vehicles_left"), day.Daily[Daily("vehicles_left")]);
        EXPECT_EQ(sum("people_crossed"), day.Daily[Daily("people_crossed")]);
        EXPECT_EQ(sum("turned_away_vehicles"), day.Daily[Daily("turned_away_vehicles")]);
        // All hours have 60 minutes, so the plain mean of the 24 hourly means is the day's mean;
        // the tolerance takes up the rounding.
        EXPECT_NEAR(sum("mean_vehicles_on_road") / 24, day.Daily[Daily("mean_vehicles_on_road")], 1e-9);
        double longest = 0;
        double most = 0;
        for (const THourValues& h : day.Hourly) {
            longest = std::max(longest, HourFigure(h, Hourly("longest_queue")));
            most = std::max(most, HourFigure(h, Hourly("max_vehicles_on_road")));
        }
        // Peaks do not add up: the day's peak is the largest of the hourly ones.
        EXPECT_EQ(longest, day.Daily[Daily("longest_queue")]);
        EXPECT_EQ(most, day.Daily[Daily("max_vehicles_on_road")]);
        // These two have no daily figure compared here, so the check is merely that the hours
        // record some.
        EXPECT_GT(sum("held_minutes"), 0);
        EXPECT_GT(sum("people_arrived"), 0);
        EXPECT_TRUE(std::isnan(HourFigure(day.Hourly[4], Hourly("mean_time_on_road"))));  // nobody on the road to leave
        EXPECT_FALSE(std::isnan(day.Daily[Daily("mean_time_on_road")]));
        // The same seed gives the same day on a used scratch state.
        TDayValues again;
        RunSweepDay(base.Params, base.Schedule, seed, *scratch, again);
        for (size_t i = 0; i < DailyFigureCount; ++i) {
            // NaN is unequal even to itself, so a figure the day cannot give is skipped.
            if (!std::isnan(day.Daily[i])) {
                EXPECT_EQ(again.Daily[i], day.Daily[i]);
            }
        }
    }
}
