// SPDX-License-Identifier: MIT
// Whole days at the edges of the accepted input: maximum demand, parameter corners, and
// several days in a row on one state, as the program keeps one state for its whole life.

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <sstream>
#include <string>

#include "simulation.h"

namespace {

constexpr int MinutesPerDay = 24 * 60;
// At 1000 an hour a minute brings at most 17 arrivals (1666.7 per cent, rounded).
constexpr int64_t MostArrivalsPerMinute = 17;

struct TLongRunCase {
    const char* Name;
    TSimParams Params;
    THourDemand Demand;  // the same every hour
};

void PrintTo(const TLongRunCase& c, std::ostream* out) { *out << c.Name; }

// Within every range the checks accept, at their corners.
const TLongRunCase LongRunCases[] = {
    {"Defaults", {10, 10, 80, 10, 1000, 3}, {1000, 1000}},
    {"SlowOnTheLongestRoad", {0, 0, 50, 2, 5000, 10}, {1000, 1000}},
    {"FastOnTheShortestRoad", {100, 0, 200, 20, 500, 3}, {1000, 1000}},
    {"OnlyLongVehiclesWidelyVaried", {50, 50, 50, 20, 5000, 10}, {1000, 1000}},
    {"OnlyBusesShortRoad", {0, 100, 50, 20, 500, 10}, {1000, 1000}},
    {"PeopleOnly", {10, 10, 80, 10, 1000, 10}, {1000, 0}},
    {"CarsOnly", {0, 0, 200, 2, 5000, 3}, {0, 1000}},
};

// The first broken rule after a tick, or an empty text. `before` is the state's counts
// before the tick, to show that no vehicle or person appears from nowhere.
struct TCounts {
    int32_t Vehicles;
    int32_t Entered;
    int32_t People;
};

TCounts CountsOf(const TSimState& s) { return {s.LastVehicle + 1, s.Stats.TotalVehicles, s.LastPerson + 1}; }

std::string BrokenRule(const TSimState& s, const TSimParams& p, const TCounts& before) {
    std::ostringstream out;
    if (s.LastVehicle < -1 || s.LastVehicle >= VehicleCapacity) out << "LastVehicle " << s.LastVehicle << "; ";
    if (s.LastPerson < -1 || s.LastPerson >= PeopleCapacity) out << "LastPerson " << s.LastPerson << "; ";
    if (s.Stats.TotalVehicles != s.CarCount + s.BusCount + s.LorryCount) out << "kind counts differ from the total; ";
    const int32_t entered = s.Stats.TotalVehicles - before.Entered;
    if (entered < 0 || entered > MostArrivalsPerMinute) out << entered << " vehicles entered; ";
    if (s.LastVehicle + 1 > before.Vehicles + entered) out << "vehicles appeared from nowhere; ";
    if (s.LastPerson + 1 > before.People + MostArrivalsPerMinute) out << "people appeared from nowhere; ";
    if (s.CrossingCountdown >= 0 && s.LastPerson < 1) out << "countdown with fewer than two waiting; ";
    if (s.CrossingCountdown > p.CrossingTime) out << "countdown " << s.CrossingCountdown << "; ";
    // The queue is emptied CrossingTime minutes after the minute the second person came.
    if (s.LastPerson + 1 > MostArrivalsPerMinute * (p.CrossingTime + 1) + 1) out << s.LastPerson + 1 << " waiting; ";
    for (int32_t i = 0; i <= s.LastVehicle && out.tellp() == 0; ++i) {  // the first broken one is enough
        const TVehicle& v = s.Vehicles[i];
        if (v.Kind < vkCar || v.Kind > vkLorry) out << "vehicle " << i << " of kind " << v.Kind << "; ";
        if (v.Position < 0 || v.Position > p.RoadLength) out << "vehicle " << i << " at " << v.Position << "; ";
        if (v.TimeOnRoad < 0 || v.TimeOnRoad > s.Hour * 60 + s.Minute) out << "vehicle " << i << " on the road too long; ";
        if (i > 0 && v.Position > s.Vehicles[i - 1].Position) out << "vehicle " << i << " ahead of the one before; ";
    }
    // Every case brings at least two people a minute or none, so nobody waits alone.
    for (int32_t k = 0; k <= s.LastPerson && out.tellp() == 0; ++k)
        if (s.WaitTimes[static_cast<size_t>(k)] < 1 || s.WaitTimes[static_cast<size_t>(k)] > p.CrossingTime + 1)
            out << "person " << k << " waited " << s.WaitTimes[static_cast<size_t>(k)] << "; ";
    return out.str();
}

// Runs one day from a reset, checking every minute; returns the number of ticks run.
int RunCheckedDay(TSimState& s, const TLongRunCase& c, TRandomSource& random) {
    TDaySchedule schedule;
    schedule.fill(c.Demand);
    ResetSimulation(s);
    for (int tick = 1; tick <= 2 * MinutesPerDay; ++tick) {
        const TCounts before = CountsOf(s);
        const bool endOfDay = SimulationTick(s, c.Params, schedule, random);
        const std::string broken = BrokenRule(s, c.Params, before);
        if (!broken.empty()) {
            ADD_FAILURE() << "after minute " << tick << ": " << broken;
            return tick;
        }
        if (endOfDay) return tick;
    }
    return 2 * MinutesPerDay;
}

class LongRun : public testing::TestWithParam<TLongRunCase> {};

TEST_P(LongRun, WholeDayAtMaximumDemandKeepsTheStateSound) {
    const TLongRunCase& c = GetParam();
    for (const uint32_t seed : {1u, 20261220u}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        TSimState s;
        TMersenneRandom random(seed);
        ASSERT_EQ(RunCheckedDay(s, c, random), MinutesPerDay);
        EXPECT_EQ(s.Hour, 24);
        EXPECT_EQ(s.Minute, 0);
        EXPECT_EQ(s.TurnedAwayPeople, 0);  // the queue stays far below its capacity
        EXPECT_LE(s.Stats.MaxVehiclesOnRoad, VehicleCapacity);
        if (c.Demand.Cars > 0) {
            EXPECT_GT(s.Stats.TotalVehicles, 0);
        }
    }
}

// One state, as in the program: each day after a reset must be as sound as the first,
// whatever the tables still hold from the day before.
TEST_P(LongRun, DaysInARowOnOneState) {
    const TLongRunCase& c = GetParam();
    TSimState s;
    TMersenneRandom random(7);
    for (int day = 1; day <= 3; ++day) {
        SCOPED_TRACE(testing::Message() << "day " << day);
        ASSERT_EQ(RunCheckedDay(s, c, random), MinutesPerDay);
    }
}

INSTANTIATE_TEST_SUITE_P(Corners, LongRun, testing::ValuesIn(LongRunCases),
                         [](const testing::TestParamInfo<TLongRunCase>& info) { return std::string(info.param.Name); });

}  // namespace
