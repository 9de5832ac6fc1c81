// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "scripted_random.h"
#include "simulation.h"

namespace {

// A state just after a reset, with `vehicles` placed on the road front to back.
TSimState StateWith(std::initializer_list<TVehicle> vehicles) {
    // Hand-placed vehicles bypass AddVehicle, so the kind counts and Stats.TotalVehicles stay as
    // the reset left them; tests that check those totals have to let vehicles enter through
    // arrivals.
    TSimState s;
    ResetSimulation(s);
    for (const TVehicle& v : vehicles) {
        // LastVehicle is the index of the rearmost vehicle and -1 on an empty road, so the first
        // one goes to slot 0. The index rises only after the slot is filled.
        s.Vehicles.Append(s.LastVehicle + 1) = v;
        s.LastVehicle += 1;
    }
    return s;
}

// Reads up to LastVehicle and no further: slots behind it may still hold vehicles that have left.
std::vector<int32_t> Positions(const TSimState& s) {
    std::vector<int32_t> p;
    for (int32_t i = 0; i <= s.LastVehicle; ++i) p.push_back(s.Vehicles[i].Position);
    return p;
}

// Draw for a step of `step` with MoveForward 80 and MoveVariation 10 (steps 70 to 90).
uint32_t StepDraw(int step) { return static_cast<uint32_t>(step - 70); }

}  // namespace

// The demand per hour becomes a percentage per minute. Whole hundreds are certain arrivals and the
// draw decides the rest: 75 gives 125, so one is certain and draws 0 to 24 add a second. A demand
// of 60 gives exactly 100, which stays whole as the chance, and every draw from 0 to 99 falls
// below it.
TEST(ArrivalRule, MatchesTheWorkedTable) {
    struct Case { int32_t demand; uint32_t draw; int64_t arrivals; };
    const Case cases[] = {
        {0, 0, 0},     {1, 1, 1},      {1, 2, 0},     {10, 16, 1},   {10, 17, 0},
        {30, 49, 1},   {30, 50, 0},    {60, 0, 1},    {60, 99, 1},   {75, 24, 2},
        {75, 25, 1},   {120, 99, 2},   {1000, 66, 17}, {1000, 67, 16}, {-5, 0, 0},
    };
    for (const Case& c : cases) {
        TScriptedRandom random{c.draw};
        EXPECT_EQ(ArrivalCount(c.demand, random), c.arrivals) << "demand " << c.demand << " draw " << c.draw;
        // One draw from 100 is made whatever the demand, even for 0 or -5. The scripts below rely
        // on this: they begin each vehicle minute with an arrival draw.
        EXPECT_EQ(random.Ranges, std::vector<uint32_t>{100});
    }
}

TEST(ArrivalRule, AgreesWithTheRealNumberRuleForAnyDemand) {
    // R := D * 100 / 60 rounded half to even as a real number, the loop written out.
    const auto byReals = [](int32_t demand, uint32_t draw) {
        // The value is demand * 5 / 3, so its fraction is nothing, a third or two thirds, and an
        // exact half does not come up for whole demands.
        double r = std::nearbyint(demand * 100.0 / 60.0);
        int64_t arrivals = 0;
        if (r > 100) {
            // The 1 taken off leaves a rest of 1 to 100 instead of 0 to 99. For r = 200 it counts
            // one certain arrival and leaves 100, which any draw falls below; for r = 125 it
            // counts one and leaves 25.
            const double whole = std::floor((r - 1) / 100);  // the loop's count, at once
            arrivals += static_cast<int64_t>(whole);
            r -= 100 * whole;
        }
        // A negative demand leaves r below zero, and since no draw is less than that, the result
        // is 0.
        return arrivals + (draw < r ? 1 : 0);
    };
    std::vector<int32_t> demands;
    // Every demand up to 3000 is tried, then every 97th. 97 shares no factor with 60, so the
    // sparse part still passes through all remainders of the division.
    for (int32_t d = -3000; d <= 300000; d += (d < 3000 ? 1 : 97)) demands.push_back(d);
    // The last two straddle the 32-bit limit after scaling: 1288490188 gives 2147483647, the
    // largest int32_t, and 1288490189 gives 2147483648, one too many for it.
    for (const int32_t d : {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max() - 1,
                            std::numeric_limits<int32_t>::min(), 1288490188, 1288490189})
        demands.push_back(d);
    for (const int32_t d : demands) {
        for (const uint32_t draw : {0u, 1u, 33u, 66u, 67u, 99u}) {
            TScriptedRandom random{draw};
            ASSERT_EQ(ArrivalCount(d, random), byReals(d, draw)) << "demand " << d << ", draw " << draw;
        }
    }
}

TEST(ArrivalRule, ExtremeDemandCountsWithoutLooping) {
    TScriptedRandom random{0};
    // 2147483647 * 100 / 60 = 3579139411.67, rounded 3579139412: 35791394 certain, then draw 0 < 12.
    EXPECT_EQ(ArrivalCount(std::numeric_limits<int32_t>::max(), random), 35791395);
}

// Each vehicle moves by the smaller of its step and the gap to the one ahead, which has already
// moved. The second car draws 90, but the lead now stands at 385, so it gets 385 - 290 - 5 - 10 =
// 80 and ends at 370. The last one draws 88 and gets 72 - 0 - 5 - 10 = 57.
TEST(VehicleMinute, MovesByStepAndGapAsInTheWorkedExample) {
    TSimParams params;
    TDaySchedule schedule{};
    TSimState s = StateWith({{vkCar, 300, 4}, {vkCar, 290, 3}, {vkBus, 200, 2}, {vkCar, 0, 0}, {vkCar, 0, 0}});
    TScriptedRandom random{0, StepDraw(85), StepDraw(90), StepDraw(75), StepDraw(72), StepDraw(88)};
    VehicleMinute(s, params, schedule, random);
    EXPECT_EQ(Positions(s), (std::vector<int32_t>{385, 370, 275, 72, 57}));
    EXPECT_EQ(random.Left(), 0u);
    // The 21 is 2 * MoveVariation + 1, for draws 0 to 20 and steps 70 to 90. Blocked vehicles draw
    // as well, so the number of draws does not depend on the gaps.
    EXPECT_EQ(random.Ranges, (std::vector<uint32_t>{100, 21, 21, 21, 21, 21}));
    EXPECT_EQ(s.Vehicles[0].TimeOnRoad, 5);
    EXPECT_EQ(s.Vehicles[4].TimeOnRoad, 1);
}

TEST(VehicleMinute, CrossingHoldsAsInTheWorkedExample) {
    TSimParams params;  // RoadLength 1000, mid 500
    TDaySchedule schedule{};
    {
        // A lead at 480 holds everyone, and nobody draws a step.
        TSimState s = StateWith({{vkCar, 480, 1}, {vkCar, 300, 1}});
        s.CrossingActive = true;
        // The script holds the arrival draw alone; a step drawn by mistake would find it empty and
        // be reported as a failure.
        TScriptedRandom random{0};
        VehicleMinute(s, params, schedule, random);
        EXPECT_EQ(Positions(s), (std::vector<int32_t>{480, 300}));
        EXPECT_EQ(random.Ranges.size(), 1u);
        // The held minute uses up the flag, while the time on the road goes on counting for the
        // vehicles that stand.
        EXPECT_FALSE(s.CrossingActive);
        EXPECT_EQ(s.Vehicles[1].TimeOnRoad, 2);
    }
    {
        // A lead at 520 moves on; a follower at 430 drawing 70 ends exactly on the midpoint and
        // moves; the one at 450 drawing 60 would pass it and is held with everyone behind it.
        TSimState s = StateWith({{vkCar, 520, 1}, {vkCar, 430, 1}, {vkCar, 300, 1}, {vkCar, 100, 1}});
        s.Vehicles[2].Position = 300;
        s.CrossingActive = true;
        TScriptedRandom random{0, StepDraw(80), StepDraw(70), StepDraw(90), StepDraw(70)};
        VehicleMinute(s, params, schedule, random);
        EXPECT_EQ(Positions(s), (std::vector<int32_t>{600, 500, 390, 170}));
        EXPECT_EQ(random.Left(), 0u);

        TSimState t = StateWith({{vkCar, 520, 1}, {vkCar, 450, 1}, {vkCar, 200, 1}});
        t.CrossingActive = true;
        TScriptedRandom random2{0, StepDraw(80), StepDraw(60 + 10), StepDraw(70)};
        // 450 + 70 = 520 > 500: held, and the car at 200 stays although it could move.
        VehicleMinute(t, params, schedule, random2);
        EXPECT_EQ(Positions(t), (std::vector<int32_t>{600, 450, 200}));
        // Unlike a hold at the lead, which stops the drawing altogether, a hold further back still
        // takes a draw from each vehicle behind: the car at 200 uses its step of 70 and stays
        // where it is.
        EXPECT_EQ(random2.Left(), 0u);
    }
    {
        // A follower exactly at the midpoint is held; one beyond it moves on.
        TSimState s = StateWith({{vkCar, 700, 1}, {vkCar, 501, 1}, {vkCar, 500, 1}});
        s.CrossingActive = true;
        // The car at 501 is past the midpoint and takes its full step to 571. The one at 500 would
        // reach 570 by its step, beyond 500, so it is held.
        TScriptedRandom random{0, StepDraw(70), StepDraw(70), StepDraw(70)};
        VehicleMinute(s, params, schedule, random);
        EXPECT_EQ(Positions(s), (std::vector<int32_t>{770, 571, 500}));
    }
}

TEST(VehicleMinute, MidpointRoundsHalfToEven) {
    struct Case { int32_t road; int32_t atMid; };
    // 1000 -> 500, 999 -> 500 (499.5), 1001 -> 500 (500.5), 1003 -> 502 (501.5).
    for (const Case c : {Case{1000, 500}, Case{999, 500}, Case{1001, 500}, Case{1003, 502}}) {
        TSimParams params;
        params.RoadLength = c.road;
        TDaySchedule schedule{};
        // A lead on the midpoint is held; one a unit beyond it moves.
        for (const int32_t offset : {0, 1}) {
            TSimState s = StateWith({{vkCar, c.atMid + offset, 1}});
            s.CrossingActive = true;
            TScriptedRandom random{0, StepDraw(80)};
            VehicleMinute(s, params, schedule, random);
            // With offset 0 the scripted step is left unused. With offset 1 the step of 80 is
            // added to the midpoint plus one, hence 81.
            EXPECT_EQ(s.Vehicles[0].Position, offset ? c.atMid + 81 : c.atMid) << "road " << c.road;
        }
    }
}

// The hold is decided by the drawn step, before the gap shortens it. The third car has no room to
// move at all, yet 140 + 50 = 190 is beyond 150 and it counts as held; judged by its shortened
// move it would merely stand, and the last car would advance to 100.
TEST(VehicleMinute, AStandingRowCanStillBeHeldByTheCrossing) {
    // Steps -200 to 200 (a file out of range): the lead rolls back, the follower behind it is
    // blocked and stands, the next at the same place would step beyond the midpoint (150) and
    // is held, so the one behind them stays too although it has room.
    TSimParams params;
    params.MoveForward = 0;
    params.MoveVariation = 200;
    params.RoadLength = 300;
    TDaySchedule schedule{};
    TSimState s = StateWith({{vkCar, 160, 3}, {vkCar, 140, 3}, {vkCar, 140, 2}, {vkCar, 0, 1}});
    s.CrossingActive = true;
    // The same mapping as StepDraw for this wider range: a step of -200 is draw 0 and a step of
    // 200 is draw 400.
    const auto draw = [](int step) { return static_cast<uint32_t>(step + 200); };
    TScriptedRandom random{0, draw(-10), draw(5), draw(50), draw(100)};
    VehicleMinute(s, params, schedule, random);
    EXPECT_EQ(Positions(s), (std::vector<int32_t>{150, 140, 140, 0}));
    EXPECT_EQ(random.Left(), 0u);
}

TEST(VehicleMinute, MidpointOfAnyRoadLength) {
    // Out of range too: a lead on the midpoint is held (only the arrival draw is made), one
    // a unit beyond it draws its step.
    struct Case { int32_t road; int32_t mid; };
    // Halves go to the even neighbour on both sides of zero: -5 gives -2.5 and so -2, -3 gives
    // -1.5 and also -2. The largest length gives 1073741823.5 and rounds up to an even number.
    const Case cases[] = {{-5, -2}, {-3, -2}, {-2, -1}, {-1, 0}, {0, 0}, {1, 0}, {3, 2},
                          {std::numeric_limits<int32_t>::max(), 1073741824},
                          {std::numeric_limits<int32_t>::min(), -1073741824}};
    for (const Case c : cases) {
        TSimParams params;
        params.RoadLength = c.road;
        TDaySchedule schedule{};
        for (const int32_t offset : {0, 1}) {
            TSimState s = StateWith({{vkCar, c.mid + offset, 1}});
            s.CrossingActive = true;
            TScriptedRandom random{0, StepDraw(80)};
            VehicleMinute(s, params, schedule, random);
            // Counting draws tells a held lead from a moving one even when the latter leaves in
            // the same minute: on a road of -5 a lead at -1 steps to 79, beyond the end.
            EXPECT_EQ(random.Ranges.size(), offset ? 2u : 1u) << "road " << c.road << ", offset " << offset;
        }
    }
}

TEST(VehicleMinute, LeadAtRoadLengthStaysAndBeyondLeaves) {
    TSimParams params;
    TDaySchedule schedule{};
    TSimState s = StateWith({{vkCar, 920, 6}, {vkBus, 830, 3}});
    TScriptedRandom random{0, StepDraw(80), StepDraw(90)};
    VehicleMinute(s, params, schedule, random);
    EXPECT_EQ(Positions(s), (std::vector<int32_t>{1000, 920}));  // 1000 stays

    random.Push({0, StepDraw(71), StepDraw(70)});
    VehicleMinute(s, params, schedule, random);  // the lead reaches 1071 and leaves
    ASSERT_EQ(s.LastVehicle, 0);
    // The bus becomes entry 0 with its own kind and position once the lead is gone: 920 + 70 =
    // 990.
    EXPECT_EQ(s.Vehicles[0].Position, 990);
    EXPECT_EQ(s.Vehicles[0].Kind, vkBus);
    // The minute of leaving is counted: the lead started at 6 and was on the road for two ticks,
    // so 8. The average is a running one, half the old value plus half the new, here (0 + 8) / 2.
    EXPECT_EQ(s.Stats.MaxTimeOnRoad, 8);
    EXPECT_DOUBLE_EQ(s.Stats.AvgTimeOnRoad, 4.0);

    random.Push({0, StepDraw(80)});
    VehicleMinute(s, params, schedule, random);  // the last one leaves: the road is empty
    EXPECT_EQ(s.LastVehicle, -1);
    EXPECT_EQ(s.Stats.MaxTimeOnRoad, 8);
    EXPECT_DOUBLE_EQ(s.Stats.AvgTimeOnRoad, (6 + 4.0) / 2);

    // The next vehicle to enter is the lead, at 0.
    schedule[0].Cars = 60;
    // Demand 60 makes one arrival certain, and draw 50 gives r = 51, past the lorry and bus
    // shares, so it is a car. It steps in the minute it enters.
    random.Push({0, 50, StepDraw(70)});
    VehicleMinute(s, params, schedule, random);
    EXPECT_EQ(Positions(s), (std::vector<int32_t>{70}));
}

TEST(VehicleMinute, SeveralLeaveInOneMinute) {
    TSimParams params;
    TDaySchedule schedule{};
    TSimState s = StateWith({{vkCar, 990, 10}, {vkCar, 970, 9}, {vkCar, 100, 1}});
    TScriptedRandom random{0, StepDraw(80), StepDraw(80), StepDraw(80)};
    VehicleMinute(s, params, schedule, random);
    EXPECT_EQ(Positions(s), (std::vector<int32_t>{180}));
    EXPECT_EQ(s.Stats.MaxTimeOnRoad, 11);
    // Leavers are taken from the front, and the order matters to a running average: 11 first gives
    // 5.5, then 10 gives 7.75. The other way round would give 8.
    EXPECT_DOUBLE_EQ(s.Stats.AvgTimeOnRoad, (10 + 11 / 2.0) / 2);
}

TEST(VehicleMinute, TwoEnteringTogetherLeaveZeroOneByOne) {
    TSimParams params;
    TDaySchedule schedule{};
    schedule[0].Cars = 120;  // exactly two a minute
    TSimState s = StateWith({});
    // Arrival draw, two kind draws (r = 91: cars), then the steps.
    TScriptedRandom random{0, 90, 90, StepDraw(80), StepDraw(80)};
    VehicleMinute(s, params, schedule, random);
    EXPECT_EQ(Positions(s), (std::vector<int32_t>{80, 65}));  // gap 80 - 0 - 5 - 10

    // Four at once with short steps: the gap shrinks to nothing and the last stays at 0.
    TSimState t = StateWith({});
    params.MoveForward = 50;  // steps 40..60
    schedule[0].Cars = 240;
    // Draw 0 is a step of 40 and draw 20 one of 60. The gaps behind the lead are 40 - 15 = 25, 25
    // - 15 = 10 and 10 - 15 = -5; a negative gap means standing still, not rolling back.
    TScriptedRandom random2{0, 90, 90, 90, 90, 0, 20, 20, 20};
    VehicleMinute(t, params, schedule, random2);
    EXPECT_EQ(Positions(t), (std::vector<int32_t>{40, 25, 10, 0}));
    EXPECT_EQ(random2.Left(), 0u);
}

TEST(VehicleMinute, StatisticsAfterArrivalsBeforeMovement) {
    TSimParams params;
    TDaySchedule schedule{};
    TSimState s = StateWith({});
    schedule[0].Cars = 60;
    TScriptedRandom random{0, 5, StepDraw(80)};  // a lorry (6 < 10)
    VehicleMinute(s, params, schedule, random);
    // The figures are taken after the lorry has entered. Averages start from 0, so one vehicle of
    // length 10 gives (0 + 1) / 2 and (0 + 10) / 2.
    EXPECT_EQ(s.Stats.MaxVehiclesOnRoad, 1);
    EXPECT_DOUBLE_EQ(s.Stats.AvgVehiclesOnRoad, 0.5);
    EXPECT_EQ(s.Stats.MaxTotalLength, 10);
    EXPECT_DOUBLE_EQ(s.Stats.AvgTotalLength, 5.0);
    EXPECT_EQ(s.LorryCount, 1);
    EXPECT_EQ(s.Stats.TotalVehicles, 1);

    // An empty minute: only the arrival draw, the averages halve, the maxima stay.
    TSimState e = StateWith({});
    // Carries the figures of the first minute over to an empty road, so that the next minute
    // averages in a zero: 0.5 becomes 0.25 and 5.0 becomes 2.5.
    e.Stats = s.Stats;
    schedule[0].Cars = 0;
    TScriptedRandom random2{0};
    VehicleMinute(e, params, schedule, random2);
    EXPECT_EQ(random2.Ranges.size(), 1u);
    EXPECT_DOUBLE_EQ(e.Stats.AvgVehiclesOnRoad, 0.25);
    EXPECT_DOUBLE_EQ(e.Stats.AvgTotalLength, 2.5);
    EXPECT_EQ(e.Stats.MaxVehiclesOnRoad, 1);
    EXPECT_EQ(e.Stats.MaxTotalLength, 10);
}

// With r = draw + 1, a lorry needs r < LorryPercent and a bus r < LorryPercent + BusPercent; the
// rest are cars. For 10 and 10 that is 1 to 9, 10 to 19 and 20 to 100. The strict comparison costs
// the first share one value, so a share of 1 yields no lorries and one of 100 still leaves a car.
TEST(AddVehicle, KindSharesFollowTheStrictComparisons) {
    struct Case { int32_t lorry, bus; int lorries, buses, cars; };
    const Case cases[] = {
        {10, 10, 9, 10, 81}, {1, 10, 0, 10, 90}, {0, 100, 0, 99, 1},
        {0, 0, 0, 0, 100},   {100, 0, 99, 0, 1}, {50, 50, 49, 50, 1},
    };
    for (const Case& c : cases) {
        TSimParams params;
        params.LorryPercent = c.lorry;
        params.BusPercent = c.bus;
        TSimState s = StateWith({});
        TScriptedRandom random;
        for (uint32_t d = 0; d < 100; ++d) random.Push(d);  // r = 1..100 once each
        for (int k = 0; k < 100; ++k) AddVehicle(s, params, random);
        EXPECT_EQ(s.LorryCount, c.lorries) << c.lorry << "/" << c.bus;
        EXPECT_EQ(s.BusCount, c.buses) << c.lorry << "/" << c.bus;
        EXPECT_EQ(s.CarCount, c.cars) << c.lorry << "/" << c.bus;
        EXPECT_EQ(s.Stats.TotalVehicles, 100);
        EXPECT_EQ(s.LastVehicle, 99);
        EXPECT_EQ(s.Vehicles[99].Position, 0);
    }
}

TEST(Pedestrians, CrossingTimelineForBothEndsOfTheRange) {
    for (const int32_t crossingTime : {3, 10}) {
        TSimParams params;
        params.CrossingTime = crossingTime;
        TDaySchedule schedule{};
        TSimState s = StateWith({});
        s.Hour = 5;
        schedule[5].People = 120;  // two people in the minute m
        TScriptedRandom random{0};
        PedestrianMinute(s, params, schedule, random);
        EXPECT_EQ(s.LastPerson, 1);
        // The second person's arrival sets the countdown to CrossingTime, and the same minute
        // already takes one off. For 3 the readings are 2, 1, 0, and the crossing comes in the
        // tick after the 0.
        EXPECT_EQ(s.CrossingCountdown, crossingTime - 1);
        EXPECT_EQ(s.WaitTimes[1], 1);

        schedule[5].People = 0;
        for (int32_t k = 1; k < crossingTime; ++k) {
            // Draw 0 is not below a chance of 0, so nobody joins, but the arrival draw is still
            // made and has to be in the script.
            random.Push(0);
            PedestrianMinute(s, params, schedule, random);
            EXPECT_EQ(s.CrossingCountdown, crossingTime - 1 - k);
            EXPECT_FALSE(s.CrossingActive);
        }
        // The second person's wait reads CrossingTime after tick m + CrossingTime - 1.
        EXPECT_EQ(s.WaitTimes[1], crossingTime);

        random.Push(0);
        PedestrianMinute(s, params, schedule, random);  // m + CrossingTime: everyone crosses
        // Crossing empties the whole queue and returns the countdown to -1, its idle value; 0
        // still means a crossing is due.
        EXPECT_EQ(s.LastPerson, -1);
        EXPECT_EQ(s.CrossingCountdown, -1);
        EXPECT_TRUE(s.CrossingActive);
    }
}

TEST(Pedestrians, QueueRules) {
    TSimParams params;
    TDaySchedule schedule{};
    TSimState s = StateWith({});
    // Demand 30 is a chance of 50 a minute, so draw 10 brings one person and draw 90 none.
    schedule[0].People = 30;
    TScriptedRandom random{10};  // one person alone: no countdown
    PedestrianMinute(s, params, schedule, random);
    EXPECT_EQ(s.LastPerson, 0);
    EXPECT_EQ(s.CrossingCountdown, -1);
    random.Push(90);  // nobody this minute: the lone person waits on
    PedestrianMinute(s, params, schedule, random);
    EXPECT_EQ(s.WaitTimes[0], 2);
    EXPECT_EQ(s.CrossingCountdown, -1);
    random.Push(10);  // the second arrives: countdown set and counted down at once
    PedestrianMinute(s, params, schedule, random);
    EXPECT_EQ(s.CrossingCountdown, 2);
    random.Push(10);  // a third does not restart it
    PedestrianMinute(s, params, schedule, random);
    EXPECT_EQ(s.CrossingCountdown, 1);
    random.Push(10);
    PedestrianMinute(s, params, schedule, random);
    EXPECT_EQ(s.CrossingCountdown, 0);
    // Index 3 is four people: the first, the one who started the countdown and two who came while
    // it ran.
    EXPECT_EQ(s.LastPerson, 3);
    random.Push(10);  // people arriving in the minute of the crossing cross too
    PedestrianMinute(s, params, schedule, random);
    EXPECT_EQ(s.LastPerson, -1);
    EXPECT_TRUE(s.CrossingActive);
}

TEST(Crossing, HoldsTheFirstMinuteWithTraffic) {
    TSimParams params;
    TDaySchedule schedule{};
    {
        // With traffic: held once, then the flag is gone.
        TSimState s = StateWith({{vkCar, 100, 3}});
        s.CrossingActive = true;
        TScriptedRandom random{0};
        VehicleMinute(s, params, schedule, random);
        EXPECT_EQ(s.Vehicles[0].Position, 100);
        EXPECT_FALSE(s.CrossingActive);
        random.Push({0, StepDraw(80)});
        VehicleMinute(s, params, schedule, random);
        EXPECT_EQ(s.Vehicles[0].Position, 180);
    }
    {
        // With an empty road the flag waits; the vehicles that enter are held at 0.
        TSimState s = StateWith({});
        s.CrossingActive = true;
        TScriptedRandom random{0};
        VehicleMinute(s, params, schedule, random);
        // The flag is used up only by a minute that finds a vehicle on the road, so a crossing in
        // an empty minute holds the next traffic instead.
        EXPECT_TRUE(s.CrossingActive);
        schedule[0].Cars = 120;
        random.Push({0, 90, 90});  // two cars, no steps
        VehicleMinute(s, params, schedule, random);
        EXPECT_EQ(Positions(s), (std::vector<int32_t>{0, 0}));
        EXPECT_FALSE(s.CrossingActive);
        EXPECT_EQ(random.Left(), 0u);
    }
}

TEST(ResetSimulation, StartsADayAndKeepsTheFlag) {
    TSimParams params;
    TDaySchedule schedule{};
    for (THourDemand& h : schedule) h = {120, 300};
    TSimState s;
    ResetSimulation(s);
    TMersenneRandom random(7);
    for (int k = 0; k < 200; ++k) SimulationTick(s, params, schedule, random);
    ASSERT_GT(s.LastVehicle, 0);
    // Leaves a countdown running, people waiting and the flag set, so the reset has something to
    // clear and something to keep.
    s.CrossingCountdown = 2;
    s.LastPerson = 3;
    s.CrossingActive = true;
    const TSimParams before = params;

    ResetSimulation(s);
    EXPECT_EQ(s.Hour, 0);
    EXPECT_EQ(s.Minute, 0);
    EXPECT_EQ(s.LastVehicle, -1);
    EXPECT_EQ(s.LastPerson, -1);
    EXPECT_EQ(s.CarCount + s.BusCount + s.LorryCount, 0);
    EXPECT_EQ(s.CrossingCountdown, -1);
    // Since the flag survives, a caller that needs a fully fresh day must clear it itself, as the
    // generator comparison does before each of its resets.
    EXPECT_TRUE(s.CrossingActive);
    EXPECT_EQ(s.Stats.TotalVehicles, 0);
    EXPECT_EQ(s.Stats.MaxTimeOnRoad, 0);
    EXPECT_EQ(s.Stats.MaxVehiclesOnRoad, 0);
    EXPECT_EQ(s.Stats.MaxTotalLength, 0);
    EXPECT_EQ(s.Stats.AvgTimeOnRoad, 0.0);
    EXPECT_EQ(s.Stats.AvgVehiclesOnRoad, 0.0);
    EXPECT_EQ(s.Stats.AvgTotalLength, 0.0);
    EXPECT_EQ(params.RoadLength, before.RoadLength);
    EXPECT_EQ(VehicleLength, (std::array<int32_t, 3>{5, 10, 10}));

    // A new vehicle starts fresh whatever the table held before.
    AddVehicle(s, params, random);
    // Slot 0 was in use during the 200 ticks and the reset need not wipe it, so AddVehicle has to
    // write every field of the new entry.
    EXPECT_EQ(s.Vehicles[0].Position, 0);
    EXPECT_EQ(s.Vehicles[0].TimeOnRoad, 0);
}

namespace {

// An ASSERT that fails here leaves only this helper, not the test that called it, so the tick loop
// goes on and may report the same break again. The function has to return void for ASSERT to
// compile.
void ExpectInvariants(const TSimState& s, int tick) {
    ASSERT_EQ(s.Stats.TotalVehicles, s.CarCount + s.BusCount + s.LorryCount) << "tick " << tick;
    ASSERT_LT(s.LastVehicle, VehicleCapacity);
    ASSERT_LT(s.LastPerson, PeopleCapacity);
    ASSERT_GE(s.LastVehicle, -1);
    ASSERT_GE(s.LastPerson, -1);
    // Equal positions are allowed: vehicles that enter together share 0 until there is room.
    for (int32_t i = 1; i <= s.LastVehicle; ++i)
        ASSERT_LE(s.Vehicles[i].Position, s.Vehicles[i - 1].Position) << "tick " << tick << " entry " << i;
    if (s.CrossingCountdown >= 0) {
        // A countdown runs only while two or more wait, hence a last index of at least 1.
        ASSERT_GE(s.LastPerson, 1) << "tick " << tick;
    }
    ASSERT_GE(s.Stats.AvgVehiclesOnRoad, 0.0);
}

}  // namespace

TEST(SimulationTick, AWholeDayKeepsTheInvariantsAndEndsAt24) {
    TSimParams params;
    TDaySchedule schedule{};
    const int32_t cars[24] = {12, 8, 5, 4, 6, 20, 90, 240, 300, 180, 120, 110,
                              130, 120, 110, 130, 200, 280, 210, 120, 80, 50, 30, 20};
    // People come first in THourDemand and cars second.
    for (int h = 0; h < 24; ++h) schedule[h] = {cars[h] / 3, cars[h]};
    TSimState s;
    ResetSimulation(s);
    TMersenneRandom random(12345);
    for (int tick = 1; tick <= 1440; ++tick) {
        const bool end = SimulationTick(s, params, schedule, random);
        // The end is reported by the tick that reaches 24:00, 24 * 60 = 1440, and by none before
        // it.
        EXPECT_EQ(end, tick == 1440) << "tick " << tick;
        ExpectInvariants(s, tick);
        if (tick == 1) {
            EXPECT_EQ((std::pair{s.Hour, s.Minute}), (std::pair{0, 1}));
        }
        if (tick == 425) {
            EXPECT_EQ((std::pair{s.Hour, s.Minute}), (std::pair{7, 5}));
        }
    }
    EXPECT_EQ(s.Hour, 24);
    EXPECT_EQ(s.Minute, 0);
    // The hourly car figures add up to 2575, so 2000 leaves room for chance.
    EXPECT_GT(s.Stats.TotalVehicles, 2000);
    EXPECT_GT(s.Stats.MaxTimeOnRoad, 0);
}

TEST(SimulationTick, The24OClockTickUsesHour23sDemand) {
    TSimParams params;
    TDaySchedule schedule{};
    schedule[23].Cars = 120;
    schedule[23].People = 120;
    TSimState s;
    ResetSimulation(s);
    // The clock moves before the vehicles and pedestrians are handled, so this tick works at hour
    // 24, while the schedule has entries 0 to 23 only. Without the fall back to 23 it would read
    // past the table.
    s.Hour = 23;
    s.Minute = 59;
    // Vehicle arrivals, two kinds, two steps, pedestrian arrivals.
    TScriptedRandom random{0, 90, 90, StepDraw(80), StepDraw(80), 0};
    EXPECT_TRUE(SimulationTick(s, params, schedule, random));
    EXPECT_EQ(s.LastVehicle, 1);
    EXPECT_EQ(s.LastPerson, 1);
    // Two cars are already on the road and two more enter, so four steps are drawn between the
    // kinds and the pedestrian arrivals.
    random.Push({0, 90, 90, StepDraw(80), StepDraw(80), StepDraw(80), StepDraw(80), 0});
    EXPECT_FALSE(SimulationTick(s, params, schedule, random));  // past the day: still hour 23's demand
    EXPECT_EQ(s.LastVehicle, 3);
    EXPECT_EQ(random.Left(), 0u);
}

TEST(SimulationTick, MaximumDemandFillsTheTableAndTurnsAwayTheRest) {
    TSimParams params;
    TDaySchedule schedule{};
    // Nearly 17 vehicles arrive each minute, but at most six can leave 0: with a lead step of 90,
    // cars come to stand at 90, 75, 60, 45, 30 and 15, and the next has no gap. The table must
    // therefore fill.
    for (THourDemand& h : schedule) h = {1000, 1000};
    TSimState s;
    ResetSimulation(s);
    TMersenneRandom random(99);
    for (int tick = 1; tick <= 1440; ++tick) {
        SimulationTick(s, params, schedule, random);
        ExpectInvariants(s, tick);
    }
    EXPECT_EQ(s.Stats.MaxVehiclesOnRoad, VehicleCapacity);
    EXPECT_GT(s.TurnedAwayVehicles, 0);
    EXPECT_EQ(s.TurnedAwayPeople, 0);  // the queue empties every few minutes
}

// With values at the limits, a plain 32-bit sum such as MoveForward + MoveVariation would
// overflow, which is undefined for signed integers. Only the table bounds are checked, as the
// movement itself has no expected result here.
TEST(SimulationTick, OutOfRangeParametersStayDefined) {
    constexpr int32_t lo = std::numeric_limits<int32_t>::min();
    constexpr int32_t hi = std::numeric_limits<int32_t>::max();
    const TSimParams cases[] = {
        {hi, hi, hi, hi, hi, hi}, {lo, lo, lo, lo, lo, lo}, {0, 0, 0, 0, 0, 0},
        {10, 10, hi, lo, 1000, 3}, {10, 10, lo, hi, -5, -1}, {-1, 200, 80, -3, 0, 0},
    };
    for (const TSimParams& params : cases) {
        for (const int32_t demand : {lo, 0, 1000, hi}) {
            TDaySchedule schedule{};
            for (THourDemand& h : schedule) h = {demand, demand};
            TSimState s;
            ResetSimulation(s);
            TMersenneRandom random(3);
            for (int tick = 0; tick < 30; ++tick) SimulationTick(s, params, schedule, random);
            EXPECT_LE(s.LastVehicle, VehicleCapacity - 1);
            EXPECT_LE(s.LastPerson, PeopleCapacity - 1);
        }
    }
}

TEST(MersenneRandom, MapsTheGeneratorOutputByMultiplyShift) {
    std::mt19937 reference(42);
    TMersenneRandom random(42);
    for (const uint32_t n : {1u, 2u, 100u, 21u, 0xFFFFFFFFu}) {
        // Held in 64 bits so that x * n keeps its upper half. The shift scales the output to 0 to
        // n - 1: x = 2147483648 with n = 100 gives 50. Each call uses one output, even for n = 1,
        // which keeps the two generators in step.
        const uint64_t x = reference();
        EXPECT_EQ(random.Random(n), static_cast<uint32_t>((x * n) >> 32));
    }
}

TEST(Capacity, AFullTableTurnsArrivalsAwayWithoutADraw) {
    TSimParams params;
    TSimState s;
    ResetSimulation(s);
    // Setting the last indices is enough to make both tables count as full; no entries need to be
    // written.
    s.LastVehicle = VehicleCapacity - 1;
    s.LastPerson = PeopleCapacity - 1;
    TScriptedRandom random;  // no draw may be made
    AddVehicle(s, params, random);
    AddPerson(s, params);
    EXPECT_EQ(s.LastVehicle, VehicleCapacity - 1);
    EXPECT_EQ(s.LastPerson, PeopleCapacity - 1);
    // A vehicle turned away is counted apart and does not enter the day's total.
    EXPECT_EQ(s.Stats.TotalVehicles, 0);
    EXPECT_EQ(s.TurnedAwayVehicles, 1);
    EXPECT_EQ(s.TurnedAwayPeople, 1);
    EXPECT_TRUE(random.Ranges.empty());
}

TEST(ScenarioFields, DefaultsComeFromTheTableInFileOrder) {
    const TSimParams p;
    EXPECT_EQ(p.LorryPercent, 10);
    EXPECT_EQ(p.BusPercent, 10);
    EXPECT_EQ(p.MoveForward, 80);
    EXPECT_EQ(p.MoveVariation, 10);
    EXPECT_EQ(p.RoadLength, 1000);
    EXPECT_EQ(p.CrossingTime, 3);
    std::vector<bool> edits(6);
    for (size_t i = 0; i < ScenarioFields.size(); ++i) {
        const TScenarioField& f = ScenarioFields[i];
        EXPECT_EQ(ParameterValueIndex(f), i);
        // Compares addresses: FieldOf must return the table's own entry, not a copy.
        EXPECT_EQ(&FieldOf(f.Member), &f);
        EXPECT_EQ(p.*f.Member, f.Default);
        EXPECT_TRUE(f.Lowest <= f.Default && f.Default <= f.Highest) << f.Name;
        // Edit numbers start at 1. One outside 1 to 6 makes at() throw, 0 included, since it wraps
        // to a huge index; a number no field uses leaves its flag false for the check below.
        edits.at(static_cast<size_t>(f.EditNumber - 1)) = true;
    }
    EXPECT_EQ(edits, std::vector<bool>(6, true));
}
