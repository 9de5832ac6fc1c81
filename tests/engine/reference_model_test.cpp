// SPDX-License-Identifier: MIT
// The engine against the plain reference model: the same parameters, demand and seed, one
// generator each, every observable field and every field of the minute report compared
// after every tick.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "random_source.h"
#include "reference_model.h"
#include "scripted_random.h"
#include "sim_types.h"
#include "simulation.h"

namespace {

// ---------------------------------------------------------------------------------------------
// The reference model on its own, against the worked examples, so that a difference found
// below can be blamed on the right side.

struct TWorkedCase {
    const char* Name;
    TSimParams Params;
    bool CrossingActive;
    std::vector<TReferenceVehicle> Before;  // Kind, Position, TimeOnRoad
    std::vector<uint32_t> Draws;            // every draw of the tick, in order
    // Matched to Before by index, so a case must not let a vehicle leave the road.
    std::vector<int32_t> PositionsAfter;
};

// The other parameters keep their defaults. The worked cases depend on this, since they expect the
// midpoint of the road at 500.
TSimParams WithMoves(int32_t forward, int32_t variation) {
    TSimParams params;
    params.MoveForward = forward;
    params.MoveVariation = variation;
    return params;
}

// A script reads: vehicle arrivals, one step per vehicle from the front, people arrivals. In the
// first case the lead goes 300 + 85 = 385. The second car has a step of 90 but a gap of 385 - 290
// - 5 - 10 = 80, so it stops at 370. The last has a step of 88 and a gap of 72 - 0 - 5 - 10 = 57.
TEST(ReferenceModel, FollowsTheWorkedMovementExamples) {
    // Steps are MoveForward - MoveVariation + draw; no demand, so the two arrival draws bring nobody.
    const std::vector<TWorkedCase> cases = {
        {"gap rule, two cars leaving 0 one after the other", WithMoves(80, 10), false,
         {{vkCar, 300, 4}, {vkCar, 290, 4}, {vkBus, 200, 3}, {vkCar, 0, 0}, {vkCar, 0, 0}},
         {0, 15, 20, 5, 2, 18, 0}, {385, 370, 275, 72, 57}},
        {"lead before the midpoint holds everyone, no steps drawn", WithMoves(80, 10), true,
         {{vkCar, 480, 6}, {vkCar, 300, 4}}, {0, 0}, {480, 300}},
        {"lead exactly at the midpoint is held", WithMoves(80, 10), true,
         {{vkBus, 500, 6}}, {0, 0}, {500}},
        {"follower ending exactly on the midpoint moves", WithMoves(80, 20), true,
         {{vkCar, 520, 7}, {vkCar, 430, 6}}, {0, 20, 10, 0}, {600, 500}},
        {"follower carried beyond the midpoint is held with all behind", WithMoves(80, 20), true,
         {{vkCar, 520, 7}, {vkCar, 450, 6}, {vkLorry, 200, 2}}, {0, 20, 0, 20, 0}, {600, 450, 200}},
        {"follower exactly at the midpoint is held", WithMoves(80, 20), true,
         {{vkCar, 520, 7}, {vkCar, 500, 6}}, {0, 20, 0, 0}, {600, 500}},
        {"follower beyond the midpoint drives on", WithMoves(80, 20), true,
         {{vkCar, 600, 7}, {vkCar, 501, 6}}, {0, 20, 0, 0}, {680, 561}},
        {"a lorry closes up to 10 behind the car ahead and no further", WithMoves(80, 10), false,
         {{vkCar, 100, 2}, {vkLorry, 95, 2}}, {0, 0, 20, 0}, {170, 150}},
        {"vehicles that entered together leave 0 one by one", WithMoves(80, 10), false,
         {{vkCar, 0, 0}, {vkLorry, 0, 0}, {vkCar, 0, 0}, {vkCar, 0, 0}, {vkCar, 0, 0}, {vkCar, 0, 0}},
         {0, 20, 20, 20, 20, 20, 20, 0}, {90, 70, 55, 40, 25, 10}},
        {"a negative gap is no move backwards", WithMoves(80, 10), false,
         {{vkCar, 0, 0}, {vkCar, 0, 0}, {vkCar, 0, 0}, {vkCar, 0, 0}, {vkCar, 0, 0}, {vkCar, 0, 0},
          {vkCar, 0, 0}, {vkCar, 0, 0}},
         {0, 20, 20, 20, 20, 20, 20, 20, 20, 0}, {90, 75, 60, 45, 30, 15, 0, 0}},
    };
    const TDaySchedule noDemand{};
    for (const TWorkedCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TReferenceState state;
        ReferenceReset(state);
        state.CrossingActive = c.CrossingActive;
        // Set after the reset, which would empty the road again.
        state.Vehicles = c.Before;
        TScriptedRandom random;
        for (uint32_t d : c.Draws) {
            random.Push(d);
        }
        ReferenceTick(state, c.Params, noDemand, random);
        // Nothing left over shows that the tick took as many draws as the rules call for. A held
        // lead takes none, so those cases script just the two arrival draws.
        EXPECT_EQ(random.Left(), 0u);
        // Stops the test on a wrong count, because the loop below indexes PositionsAfter and
        // Before by the model's vehicles.
        ASSERT_EQ(state.Vehicles.size(), c.PositionsAfter.size());
        for (size_t i = 0; i < state.Vehicles.size(); ++i) {
            EXPECT_EQ(state.Vehicles[i].Position, c.PositionsAfter[i]) << "vehicle " << i;
            // Held vehicles age as well, so the time goes up by one in every case, moved or not.
            EXPECT_EQ(state.Vehicles[i].TimeOnRoad, c.Before[i].TimeOnRoad + 1) << "vehicle " << i;
        }
        // Each case has a vehicle on the road, so the vehicle minute clears the flag, and with
        // nobody waiting nothing sets it again.
        EXPECT_FALSE(state.CrossingActive);
    }
}

TEST(ReferenceModel, CrossesCrossingTimeMinutesAfterTheSecondPerson) {
    TSimParams params;  // CrossingTime 3
    TDaySchedule schedule{};
    // 60 * 100 / 60 gives R = 100. That is not above 100, so the loop brings nobody, and then
    // every draw from 0 to 99 is below it and brings one.
    schedule[0].People = 60;  // exactly one person a minute
    TReferenceState state;
    // The reset does not touch this flag, so a test that depends on its starting value has to set
    // it.
    state.CrossingActive = false;
    ReferenceReset(state);
    // The seed has no effect on the result: there are no vehicles, and one person comes whatever
    // is drawn.
    TMersenneRandom random(7);
    // The state expected at the end of a tick. LastPerson is an index, so 0 is one person waiting
    // and -1 an empty queue.
    struct TAfter {
        int32_t LastPerson;
        int32_t Countdown;
        bool Active;
    };
    // Tick 2 brings the second person; the people cross in tick 5; the empty road keeps the flag.
    const std::vector<TAfter> expected = {
        {0, -1, false}, {1, 2, false}, {2, 1, false}, {3, 0, false}, {-1, -1, true}, {0, -1, true}};
    for (size_t tick = 0; tick < expected.size(); ++tick) {
        ReferenceTick(state, params, schedule, random);
        EXPECT_EQ(state.LastPerson(), expected[tick].LastPerson) << "tick " << tick + 1;
        EXPECT_EQ(state.CrossingCountdown, expected[tick].Countdown) << "tick " << tick + 1;
        EXPECT_EQ(state.CrossingActive, expected[tick].Active) << "tick " << tick + 1;
        // After tick 4 the countdown stands at 0 but nobody has crossed, so the queue is at its
        // longest. The waits fall by one from the first arrival to the newest.
        if (tick == 3) {
            EXPECT_EQ(state.WaitTimes, (std::vector<int32_t>{4, 3, 2, 1}));
        }
    }
}

// Draws sit on both sides of each threshold. A demand of 1000 gives 1666.67, rounded to 1667:
// sixteen certain arrivals leave 67, so draw 66 brings a seventeenth and draw 67 does not. A
// demand of 1 rounds 1.67 to 2, so draw 1 brings a person and draw 2 does not.
TEST(ReferenceModel, ArrivalsFollowTheHundredthsRule) {
    struct TArrivalCase {
        int32_t Demand;
        uint32_t Draw;
        size_t Arrivals;
    };
    const std::vector<TArrivalCase> cases = {
        {0, 0, 0},   {1, 1, 1},    {1, 2, 0},   {30, 49, 1},  {30, 50, 0},  {60, 99, 1},
        {75, 24, 2}, {75, 25, 1},  {120, 99, 2}, {1000, 66, 17}, {1000, 67, 16}};
    TSimParams params;
    params.LorryPercent = 0;
    params.BusPercent = 0;
    for (const TArrivalCase& c : cases) {
        SCOPED_TRACE(c.Demand);
        TDaySchedule schedule{};
        schedule[0].People = c.Demand;
        TReferenceState state;
        ReferenceReset(state);
        // The leading 0 is used up by the vehicle arrivals, which are drawn first even with no
        // demand. The second value decides the people.
        TScriptedRandom random{0, c.Draw};
        ReferenceTick(state, params, schedule, random);
        EXPECT_EQ(state.WaitTimes.size(), c.Arrivals);
        EXPECT_EQ(random.Left(), 0u);
    }
    // Exact halves on both sides of an even number: 499.5 and 500.5 both become 500, where
    // rounding halves up would give 501 for the second.
    EXPECT_EQ(ReferenceRoundHalfEven(0.5), 0.0);
    EXPECT_EQ(ReferenceRoundHalfEven(1.5), 2.0);
    EXPECT_EQ(ReferenceRoundHalfEven(2.5), 2.0);
    EXPECT_EQ(ReferenceRoundHalfEven(499.5), 500.0);
    EXPECT_EQ(ReferenceRoundHalfEven(500.5), 500.0);
    EXPECT_EQ(ReferenceRoundHalfEven(501.5), 502.0);
    EXPECT_EQ(ReferenceRoundHalfEven(1666.6666), 1667.0);
}

// ---------------------------------------------------------------------------------------------
// Side by side with the engine.

// Passes draws through and keeps the ranges asked for in the current tick, so a change in
// the order or number of draws shows at the tick it happens rather than much later.
class TRecordingRandom final : public TRandomSource {
public:
    explicit TRecordingRandom(uint32_t seed) : Source(seed) {}
    uint32_t Random(uint32_t N) override {
        // The range is noted, not the value drawn. Two generators with the same seed that are
        // asked for the same ranges in the same order return the same values, so the ranges are
        // enough to compare.
        Ranges.push_back(N);
        return Source.Random(N);
    }
    // Grows with every draw. The caller empties it before each tick, which makes an index in it
    // the number of the draw within that tick.
    std::vector<uint32_t> Ranges;

private:
    // Each recorder owns its generator, so an extra draw on one side cannot shift the numbers of
    // the other.
    TMersenneRandom Source;
};

struct TRunCase {
    std::string Name;
    TSimParams Params;
    TDaySchedule Schedule{};
    uint32_t Seed = 1;
    int32_t Days = 1;            // each day starts with a reset of the same state
    // 1440 is 24 times 60, the ticks from a reset to 24:00. It applies to the first day, and later
    // days run their full length.
    int32_t FirstDayTicks = 1440;
    int32_t ExtraTicks = 0;      // ticks run on after the last day's 24:00
    // Needed apart from Prepared because the model's reset keeps the flag, so a day can begin with
    // the crossing in use. A prepared state brings its own flag and overrides this one.
    bool CrossingActiveAtStart = false;
    std::optional<TReferenceState> Prepared;  // first day starts here instead of at a reset
};

// The seed, the parameters and the demand of every hour go into one line, so that a failing random
// case can be told apart and built again by hand.
std::string DescribeCase(const TRunCase& c) {
    std::ostringstream out;
    out << c.Name << " seed " << c.Seed << " params {Lorry " << c.Params.LorryPercent << ", Bus "
        << c.Params.BusPercent << ", MoveForward " << c.Params.MoveForward << ", MoveVariation "
        << c.Params.MoveVariation << ", RoadLength " << c.Params.RoadLength << ", CrossingTime "
        << c.Params.CrossingTime << "} cars/people by hour [";
    for (size_t h = 0; h < c.Schedule.size(); ++h) {
        out << (h ? " " : "") << c.Schedule[h].Cars << "/" << c.Schedule[h].People;
    }
    out << "] days " << c.Days << " extra ticks " << c.ExtraTicks << " crossing active at start "
        << c.CrossingActiveAtStart << (c.Prepared ? " from a prepared state" : "");
    return out.str();
}

// Copies a model state into a fresh engine state, for runs that start away from a reset.
void LoadEngineState(const TReferenceState& from, TSimState& to) {
    // The reset comes first because the lines below only fill entries and set fields. Anything
    // from an earlier run beyond the copied entries would otherwise stay.
    ResetSimulation(to);
    to.Hour = from.Hour;
    to.Minute = from.Minute;
    for (int32_t i = 0; i <= from.LastVehicle(); ++i) {
        // Entries are added from the lead backwards, so index i means the same vehicle on both
        // sides.
        TVehicle& vehicle = to.Vehicles.Append(i);
        vehicle.Kind = from.Vehicles[static_cast<size_t>(i)].Kind;
        vehicle.Position = from.Vehicles[static_cast<size_t>(i)].Position;
        vehicle.TimeOnRoad = from.Vehicles[static_cast<size_t>(i)].TimeOnRoad;
    }
    // The engine keeps the last index in a field of its own, so it is set apart from the entries.
    // The model works it out from the size of its vector.
    to.LastVehicle = from.LastVehicle();
    for (int32_t i = 0; i <= from.LastPerson(); ++i) {
        // Written in place by index, so the source must not hold more people than PeopleCapacity.
        to.WaitTimes[static_cast<size_t>(i)] = from.WaitTimes[static_cast<size_t>(i)];
    }
    to.LastPerson = from.LastPerson();
    to.LorryCount = from.LorryCount;
    to.BusCount = from.BusCount;
    to.CarCount = from.CarCount;
    to.CrossingCountdown = from.CrossingCountdown;
    to.CrossingActive = from.CrossingActive;
    to.Stats = from.Stats;
    to.TurnedAwayVehicles = from.TurnedAwayVehicles;
    to.TurnedAwayPeople = from.TurnedAwayPeople;
}

// Writes only when the values differ. A chain of calls joined by || therefore stops at the first
// difference and leaves one message in the stream. Both values must have the same type T, or the
// call does not compile.
template <typename T>
bool Differs(std::ostringstream& out, const char* field, const T& model, const T& engine) {
    // Exact equality, also for the averages: the engine has to arrive at the same double, not a
    // near one.
    if (model == engine) {
        return false;
    }
    out << field << ": model " << model << ", engine " << engine;
    return true;
}

// The first field in which the engine differs from the model, or "" when they agree.
std::string FirstDifference(const TReferenceState& m, const TSimState& e) {
    std::ostringstream out;
    // 17 significant digits tell any two different doubles apart. With the default of 6, a message
    // could show the same number twice.
    out.precision(17);
    // The vehicle counts have to agree before the loop below, which reads the engine's entries up
    // to the model's last index.
    if (Differs(out, "Hour", m.Hour, e.Hour) || Differs(out, "Minute", m.Minute, e.Minute) ||
        Differs(out, "LastVehicle", m.LastVehicle(), e.LastVehicle)) {
        return out.str();
    }
    for (int32_t i = 0; i <= m.LastVehicle(); ++i) {
        const TReferenceVehicle& mv = m.Vehicles[static_cast<size_t>(i)];
        const TVehicle& ev = e.Vehicles[i];
        if (Differs(out, "Kind", mv.Kind, ev.Kind) || Differs(out, "Position", mv.Position, ev.Position) ||
            Differs(out, "TimeOnRoad", mv.TimeOnRoad, ev.TimeOnRoad)) {
            out << " (vehicle " << i << ")";
            return out.str();
        }
    }
    // The same guard for the queue: lengths first, then the waits one by one.
    if (Differs(out, "LastPerson", m.LastPerson(), e.LastPerson)) {
        return out.str();
    }
    for (int32_t i = 0; i <= m.LastPerson(); ++i) {
        if (Differs(out, "WaitTimes", m.WaitTimes[static_cast<size_t>(i)],
                    e.WaitTimes[static_cast<size_t>(i)])) {
            out << " (person " << i << ")";
            return out.str();
        }
    }
    const TSimStats& ms = m.Stats;
    const TSimStats& es = e.Stats;
    if (Differs(out, "LorryCount", m.LorryCount, e.LorryCount) ||
        Differs(out, "BusCount", m.BusCount, e.BusCount) || Differs(out, "CarCount", m.CarCount, e.CarCount) ||
        Differs(out, "CrossingCountdown", m.CrossingCountdown, e.CrossingCountdown) ||
        Differs(out, "CrossingActive", m.CrossingActive, e.CrossingActive) ||
        Differs(out, "MaxTimeOnRoad", ms.MaxTimeOnRoad, es.MaxTimeOnRoad) ||
        Differs(out, "AvgTimeOnRoad", ms.AvgTimeOnRoad, es.AvgTimeOnRoad) ||
        Differs(out, "MaxVehiclesOnRoad", ms.MaxVehiclesOnRoad, es.MaxVehiclesOnRoad) ||
        Differs(out, "AvgVehiclesOnRoad", ms.AvgVehiclesOnRoad, es.AvgVehiclesOnRoad) ||
        Differs(out, "MaxTotalLength", ms.MaxTotalLength, es.MaxTotalLength) ||
        Differs(out, "AvgTotalLength", ms.AvgTotalLength, es.AvgTotalLength) ||
        Differs(out, "TotalVehicles", ms.TotalVehicles, es.TotalVehicles) ||
        Differs(out, "TurnedAwayVehicles", m.TurnedAwayVehicles, e.TurnedAwayVehicles) ||
        Differs(out, "TurnedAwayPeople", m.TurnedAwayPeople, e.TurnedAwayPeople)) {
        return out.str();
    }
    // Added up afresh from the model in 64 bits, to test the engine's PositionSum against the
    // positions themselves.
    int64_t positions = 0;
    for (const TReferenceVehicle& vehicle : m.Vehicles) {
        positions += vehicle.Position;
    }
    if (Differs(out, "PositionSum", positions, PositionSum(e))) {
        return out.str();
    }
    return "";
}

std::string FirstDrawDifference(const std::vector<uint32_t>& model, const std::vector<uint32_t>& engine) {
    // The shared part is compared first, so a swapped or extra draw is reported at its place. Only
    // when one list is the start of the other does the length decide.
    const size_t common = std::min(model.size(), engine.size());
    std::ostringstream out;
    for (size_t k = 0; k < common; ++k) {
        if (model[k] != engine[k]) {
            out << "draw " << k << " of the tick: model Random(" << model[k] << "), engine Random("
                << engine[k] << ")";
            return out.str();
        }
    }
    if (model.size() != engine.size()) {
        out << "draws in the tick: model " << model.size() << ", engine " << engine.size();
    }
    // Nothing has been written when the lists are equal, so the result is empty, which callers
    // read as agreement.
    return out.str();
}

// The first field in which the engine's minute report differs from what the model noted,
// or "" when they agree. The road as the minute left it is read off the model's state.
std::string FirstReportDifference(const TReferenceMinute& m, const TReferenceState& after, const TMinuteReport& e,
                                  const std::vector<int32_t>& engineTimes) {
    std::ostringstream out;
    using I = int64_t;
    // Sums and counts are brought to 64 bits so that both sides of Differs have one type. The
    // braces in I{...} refuse a conversion that could lose digits.
    I length = 0;
    I positions = 0;
    for (const TReferenceVehicle& vehicle : after.Vehicles) {
        length += VehicleLength[static_cast<size_t>(vehicle.Kind)];
        positions += vehicle.Position;
    }
    // The report carries the sum of the leaving times as well as the list. The sum is checked here
    // and the single times further down.
    I timeLeft = 0;
    for (const int32_t t : m.LeavingTimes) {
        timeLeft += t;
    }
    if (Differs(out, "report: cars entered", I{m.CarsEntered}, I{e.Entered[vkCar]}) ||
        Differs(out, "report: buses entered", I{m.BusesEntered}, I{e.Entered[vkBus]}) ||
        Differs(out, "report: lorries entered", I{m.LorriesEntered}, I{e.Entered[vkLorry]}) ||
        Differs(out, "report: vehicles turned away", m.VehiclesTurnedAway, e.VehiclesTurnedAway) ||
        Differs(out, "report: vehicles after arrivals", I{m.VehiclesAfterArrivals}, I{e.VehiclesAfterArrivals}) ||
        Differs(out, "report: traffic held", m.TrafficHeld, e.TrafficHeld) ||
        Differs(out, "report: vehicles left", static_cast<I>(m.LeavingTimes.size()), I{e.VehiclesLeft}) ||
        Differs(out, "report: time on the road of those", timeLeft, e.TimeOnRoadLeft) ||
        Differs(out, "report: people arrived", I{m.PeopleArrived}, I{e.PeopleArrived}) ||
        Differs(out, "report: people turned away", m.PeopleTurnedAway, e.PeopleTurnedAway) ||
        Differs(out, "report: queue before crossing", I{m.QueueBeforeCrossing}, I{e.QueueBeforeCrossing}) ||
        Differs(out, "report: people crossed", I{m.PeopleCrossed}, I{e.PeopleCrossed}) ||
        Differs(out, "report: vehicles on the road", static_cast<I>(after.Vehicles.size()), I{e.VehiclesOnRoad}) ||
        Differs(out, "report: total length", length, I{e.TotalLength}) ||
        Differs(out, "report: position sum", positions, e.PositionSum) ||
        Differs(out, "report: people waiting", static_cast<I>(after.WaitTimes.size()), I{e.PeopleWaiting}) ||
        Differs(out, "report: leaving times kept", m.LeavingTimes.size(), engineTimes.size())) {
        return out.str();
    }
    // The chain above has already compared the two sizes, so index k is valid in both lists. The
    // order counts too: the lead's time comes first.
    for (size_t k = 0; k < engineTimes.size(); ++k) {
        if (Differs(out, "report: leaving time", m.LeavingTimes[k], engineTimes[k])) {
            out << " (leaver " << k << ")";
            return out.str();
        }
    }
    return "";
}

// Added up over the cases run with the same object. Tests use the totals to show that the
// situation they are about did occur. MostVehicles is a maximum, not a sum.
struct TRunTotals {
    int64_t Ticks = 0;
    int64_t TurnedAwayVehicles = 0;
    int64_t TurnedAwayPeople = 0;
    // Counts ticks in which the flag went from off to on, not the people who crossed.
    int64_t Crossings = 0;
    int64_t ExitsOnOneState = 0;  // vehicles that left, over all days of a case
    int32_t MostVehicles = 0;
    int64_t HeldMinutes = 0;
    int64_t MinutesWithSeveralLeaving = 0;
};

// Runs the case on both sides; "" when they agreed after every tick, else where they first parted.
std::string RunSideBySide(const TRunCase& c, TRunTotals& totals) {
    TReferenceState model;
    TSimState engine;
    // Set before the first reset, which keeps it in the model. The comparison before the first
    // tick shows whether the engine kept it as well.
    model.CrossingActive = c.CrossingActiveAtStart;
    engine.CrossingActive = c.CrossingActiveAtStart;
    // Two generators from one seed. They are not seeded again between days, so later days go on
    // with the same sequence.
    TRecordingRandom modelRandom(c.Seed);
    TRecordingRandom engineRandom(c.Seed);
    TReferenceMinute modelMinute;
    TMinuteReport engineMinute;
    std::vector<int32_t> engineTimes;
    // Attached once for the whole run. The vector is declared beside the report and lives as long
    // as it does.
    engineMinute.LeavingTimes = &engineTimes;

    for (int32_t day = 0; day < c.Days; ++day) {
        if (day == 0 && c.Prepared) {
            model = *c.Prepared;
            LoadEngineState(model, engine);
        } else {
            ReferenceReset(model);
            ResetSimulation(engine);
        }
        // Compared before any tick, so that a fault in a reset or in loading a prepared state is
        // not blamed on the first minute.
        std::string difference = FirstDifference(model, engine);
        if (!difference.empty()) {
            return "day " + std::to_string(day + 1) + " before the first tick: " + difference;
        }
        // With Days 2 and ExtraTicks 130 the days last 1440 and 1570 ticks. A single day is both
        // first and last and takes FirstDayTicks and ExtraTicks together.
        const int32_t ticks = (day == 0 ? c.FirstDayTicks : 1440) + (day == c.Days - 1 ? c.ExtraTicks : 0);
        for (int32_t tick = 1; tick <= ticks; ++tick) {
            modelRandom.Ranges.clear();
            engineRandom.Ranges.clear();
            // Read before the tick, which can both clear the flag and set it.
            const bool wasActive = model.CrossingActive;
            const bool modelEnd = ReferenceTick(model, c.Params, c.Schedule, modelRandom, &modelMinute);
            const bool engineEnd = SimulationTick(engine, c.Params, c.Schedule, engineRandom, &engineMinute);
            const std::string where = "day " + std::to_string(day + 1) + " tick " + std::to_string(tick) +
                                      " (clock " + std::to_string(model.Hour) + ":" +
                                      std::to_string(model.Minute) + "): ";
            if (modelEnd != engineEnd) {
                return where + "end of day: model " + std::to_string(modelEnd) + ", engine " +
                       std::to_string(engineEnd);
            }
            // Draws are compared before the fields, because one draw too many usually shows up as
            // some wrong position or kind. Reporting the draw names the cause.
            difference = FirstDrawDifference(modelRandom.Ranges, engineRandom.Ranges);
            if (difference.empty()) {
                difference = FirstDifference(model, engine);
            }
            if (difference.empty()) {
                difference = FirstReportDifference(modelMinute, model, engineMinute, engineTimes);
            }
            if (!difference.empty()) {
                return where + difference;
            }
            // Reached only when the tick agreed in every comparison, so the totals hold no tick on
            // which the two had parted.
            ++totals.Ticks;
            totals.HeldMinutes += modelMinute.TrafficHeld ? 1 : 0;
            totals.MinutesWithSeveralLeaving += modelMinute.LeavingTimes.size() > 1 ? 1 : 0;
            totals.Crossings += (!wasActive && model.CrossingActive) ? 1 : 0;
            totals.MostVehicles = std::max(totals.MostVehicles, model.LastVehicle() + 1);
        }
        // Those who entered less those still on the road. Arrivals turned away are not in
        // TotalVehicles, so they do not disturb the sum. It is taken at the end of each day,
        // before the next reset sets the counts to zero.
        totals.ExitsOnOneState += model.Stats.TotalVehicles - (model.LastVehicle() + 1);
        totals.TurnedAwayVehicles += model.TurnedAwayVehicles;
        totals.TurnedAwayPeople += model.TurnedAwayPeople;
    }
    return "";
}

// A case stops at its first difference, since what follows is mostly its result. The other cases
// still run, up to five failures, after which the messages would add little.
void ExpectSameAsModel(const std::vector<TRunCase>& cases, TRunTotals& totals) {
    int failures = 0;
    for (const TRunCase& c : cases) {
        const std::string difference = RunSideBySide(c, totals);
        if (!difference.empty()) {
            ADD_FAILURE() << DescribeCase(c) << "\n  first difference at " << difference;
            if (++failures == 5) {
                ADD_FAILURE() << "more cases not run after five differences";
                return;
            }
        }
    }
}

// Random scenarios: parameters anywhere in their ranges, the bounds drawn more often than
// their share so that every corner is met.
class TScenarioMaker {
public:
    explicit TScenarioMaker(uint32_t seed) : Generator(seed) {}

    int32_t Between(int32_t low, int32_t high) {
        // The standard fixes the output of mt19937 but not of this distribution, so another
        // standard library may build other scenarios from the same seed.
        return std::uniform_int_distribution<int32_t>(low, high)(Generator);
    }
    int32_t InRange(int32_t low, int32_t high) {
        // Of ten equally likely values, 0 gives the low bound and 1 the high one. Each bound comes
        // up at least once in ten draws on average, however wide the range.
        const int32_t which = Between(0, 9);
        if (which == 0) {
            return low;
        }
        if (which == 1) {
            return high;
        }
        return Between(low, high);
    }

    TSimParams Params() {
        TSimParams params;
        // Both shares are drawn again together until they fit within 100. Pairs such as 100 and 0
        // stay reachable, while 100 and 100 is thrown away.
        do {
            params.LorryPercent = InRange(0, 100);
            params.BusPercent = InRange(0, 100);
        } while (params.LorryPercent + params.BusPercent > 100);
        // The order of these calls is part of a scenario: one more draw here changes all the
        // scenarios made after it from the same seed.
        params.MoveForward = InRange(50, 200);
        params.MoveVariation = InRange(2, 20);
        params.RoadLength = InRange(500, 5000);
        params.CrossingTime = InRange(3, 10);
        return params;
    }

    // One hour's demand from a mix of none, a trickle, normal traffic and anything up to the limit.
    int32_t Demand(int32_t busiest) {
        // Two of the six values share one branch, so about a third of the hours have normal
        // traffic.
        switch (Between(0, 5)) {
            case 0: return 0;
            case 1: return Between(1, 30);
            case 2:
            // busiest must be at least 30, or the range would have its bounds the wrong way round.
            case 3: return Between(30, std::min(busiest, 300));
            case 4: return Between(0, busiest);
            // One time in ten this branch gives exactly the limit, which a plain draw from 0 to
            // busiest would seldom hit. Otherwise the hour is quiet.
            default: return Between(0, 9) == 0 ? busiest : Between(0, 120);
        }
    }

    TDaySchedule Schedule(int32_t busiestCars, int32_t busiestPeople) {
        TDaySchedule schedule{};
        for (THourDemand& hour : schedule) {
            hour.Cars = Demand(busiestCars);
            hour.People = Demand(busiestPeople);
        }
        return schedule;
    }

    uint32_t Seed() { return static_cast<uint32_t>(Generator()); }

private:
    std::mt19937 Generator;
};

// The seed of the maker is fixed, so the same 300 days come back on every run with the same
// library. A quarter may reach 1000 vehicles an hour, and every seventh starts with the crossing
// in use.
TEST(ReferenceModelAgainstEngine, RandomDays) {
    TScenarioMaker maker(20261220);
    std::vector<TRunCase> cases;
    for (int i = 0; i < 300; ++i) {
        TRunCase c;
        c.Name = "random day " + std::to_string(i);
        c.Params = maker.Params();
        // Most days stay below the road's throughput; some run up to the limit for hours.
        const int32_t busiestCars = (i % 4 == 0) ? 1000 : 400;
        c.Schedule = maker.Schedule(busiestCars, 1000);
        c.Seed = maker.Seed();
        c.CrossingActiveAtStart = (i % 7 == 0);
        cases.push_back(c);
    }
    TRunTotals totals;
    ExpectSameAsModel(cases, totals);
    // The days must have reached the crossing rules, or the comparison proved little.
    EXPECT_GT(totals.Crossings, 1000);
    // These floors belong to this set of scenarios. A new maker seed or another order of its draws
    // can change the totals even when both sides still agree.
    EXPECT_GT(totals.MostVehicles, 500);
    EXPECT_GT(totals.HeldMinutes, 1000);
    EXPECT_GT(totals.MinutesWithSeveralLeaving, 1000);
}

TEST(ReferenceModelAgainstEngine, SeveralDaysOnOneStateAndTicksPastTheEnd) {
    TScenarioMaker maker(4242);
    std::vector<TRunCase> cases;
    for (int i = 0; i < 12; ++i) {
        TRunCase c;
        c.Name = "days on one state " + std::to_string(i);
        c.Params = maker.Params();
        c.Schedule = maker.Schedule(400, 1000);
        c.Seed = maker.Seed();
        // Even cases run two days and odd ones three, so a reset meets whatever the day before
        // left behind.
        c.Days = 2 + i % 2;
        // 130 ticks after 24:00 bring the clock to 26:10, so Hour passes the end of the schedule
        // by more than one.
        c.ExtraTicks = (i % 3 == 0) ? 130 : 0;  // beyond 25:00, still on the last hour's demand
        c.CrossingActiveAtStart = (i % 2 == 0);
        cases.push_back(c);
    }
    TRunTotals totals;
    ExpectSameAsModel(cases, totals);
}

TEST(ReferenceModelAgainstEngine, CrossingInUseWhenTheDayStarts) {
    // Empty first hours keep the flag until the first vehicle arrives, which it then holds.
    TRunCase quietMorning;
    quietMorning.Name = "crossing in use, quiet morning";
    quietMorning.CrossingActiveAtStart = true;
    // Hours 0 to 2 have neither vehicles nor people, so the flag set at the start has nothing to
    // clear it until hour 3.
    for (size_t h = 3; h < 24; ++h) {
        quietMorning.Schedule[h] = {40, 200};
    }
    // Copied after the first case is filled in, so it shares the flag and the later hours and
    // differs in its name and in hour 0.
    TRunCase busyMorning = quietMorning;
    busyMorning.Name = "crossing in use, traffic from the first minute";
    // 16 or 17 vehicles arrive in the very first minute. They stand at 0, before the midpoint, so
    // the flag holds them at once and is then cleared.
    busyMorning.Schedule[0] = {1000, 0};
    TRunTotals totals;
    ExpectSameAsModel({quietMorning, busyMorning}, totals);
}

TEST(ReferenceModelAgainstEngine, MaximumDemandDaysFillTheRoad) {
    // 1000 vehicles an hour pile up at the start until the table is full and arrivals are turned away.
    std::vector<TRunCase> cases;
    const std::vector<TSimParams> corners = {
        {10, 10, 80, 10, 1000, 3},
        {0, 100, 50, 2, 500, 10},
        {100, 0, 200, 20, 5000, 3},
        {0, 0, 50, 20, 5000, 10},
    };
    // Each case takes the next seed, so the corners do not share one sequence but repeat exactly
    // from run to run.
    uint32_t seed = 99;
    for (const TSimParams& params : corners) {
        TRunCase c;
        c.Name = "all hours 1000";
        c.Params = params;
        // 1000 an hour is 16 or 17 arrivals a minute, far more than the start of the road can let
        // go one behind the other.
        c.Schedule.fill(THourDemand{1000, 1000});
        c.Seed = seed++;
        cases.push_back(c);
    }
    TRunTotals totals;
    ExpectSameAsModel(cases, totals);
    EXPECT_GT(totals.TurnedAwayVehicles, 0);
    // Equality, not just a lower bound: the table did fill, and the count did not go beyond it.
    EXPECT_EQ(totals.MostVehicles, VehicleCapacity);
}

TEST(ReferenceModelAgainstEngine, MaximumDemandOnOneStateForSeveralDays) {
    // The resets come with the road full; over the days more vehicles leave than the table
    // has entries, so every entry of the table's storage is used again.
    struct TLongRun {
        TSimParams Params;
        int32_t Days;
    };
    const std::vector<TLongRun> runs = {{{10, 10, 80, 10, 1000, 3}, 3}, {{5, 30, 200, 20, 500, 4}, 2}};
    uint32_t seed = 7;
    for (const TLongRun& run : runs) {
        TRunCase c;
        c.Name = "days at 1000 on one state";
        c.Params = run.Params;
        // 600 people an hour give R = 1000: nine arrivals in the loop and one from the last
        // comparison, so exactly ten a minute whatever is drawn.
        c.Schedule.fill(THourDemand{1000, 600});
        c.Seed = seed++;
        c.Days = run.Days;
        // Fresh totals for each run, so that each one has to pass the check below by itself.
        TRunTotals totals;
        ExpectSameAsModel({c}, totals);
        // With more exits than the table has entries, some entry must have been given to a second
        // vehicle.
        EXPECT_GT(totals.ExitsOnOneState, VehicleCapacity);
    }
}

// Hands out the same draw whatever the range, clipped into it.
class TFixedRandom final : public TRandomSource {
public:
    explicit TFixedRandom(uint32_t draw) : Draw(draw) {}
    // A draw of 99 stays 99 for a range of 100 and becomes 20 for a range of 21, so a step never
    // leaves its range.
    uint32_t Random(uint32_t N) override { return std::min(Draw, N - 1); }

private:
    uint32_t Draw;
};

// 1001 demands with 100 draws each, one tick apiece. The same draw serves every question in the
// tick: both arrival decisions, the vehicle kinds and the steps.
TEST(ReferenceModelAgainstEngine, EveryDemandWithEveryDrawBringsTheSameArrivals) {
    TSimParams params;
    TReferenceState model;
    TSimState engine;
    int failures = 0;
    for (int32_t demand = 0; demand <= 1000 && failures < 5; ++demand) {
        TDaySchedule schedule{};
        // A single tick from a reset stays in hour 0, so the other rows can remain empty.
        schedule[0] = {demand, demand};
        for (uint32_t draw = 0; draw < 100; ++draw) {
            // Both states are used again for all the combinations, and the resets make each start
            // from an empty road and queue.
            ReferenceReset(model);
            ResetSimulation(engine);
            TFixedRandom modelRandom(draw);
            TFixedRandom engineRandom(draw);
            TReferenceMinute modelMinute;
            TMinuteReport engineMinute;
            std::vector<int32_t> engineTimes;
            engineMinute.LeavingTimes = &engineTimes;
            ReferenceTick(model, params, schedule, modelRandom, &modelMinute);
            SimulationTick(engine, params, schedule, engineRandom, &engineMinute);
            // The ranges are not compared here because TFixedRandom keeps no record of them. The
            // fields and the report are.
            std::string difference = FirstDifference(model, engine);
            if (difference.empty()) {
                difference = FirstReportDifference(modelMinute, model, engineMinute, engineTimes);
            }
            if (!difference.empty()) {
                ADD_FAILURE() << "demand " << demand << " draw " << draw << ": " << difference;
                ++failures;
                // One failure per demand is enough, as its other draws would likely fail alike.
                // The outer loop ends after five such demands.
                break;
            }
        }
    }
}

TEST(ReferenceModelAgainstEngine, FullQueueTurnsPeopleAway) {
    // Cannot be reached from a reset within the parameter ranges, so it starts from a prepared
    // state: the queue nine short of full and the road a few short of full.
    TReferenceState prepared;
    ReferenceReset(prepared);
    // Ten minutes before 24:00, so the run passes the end of the day while the tables are full.
    prepared.Hour = 23;
    prepared.Minute = 50;
    // The first minute brings 16 or 17 people to nine free places, so at least seven are turned
    // away at once.
    prepared.WaitTimes.assign(static_cast<size_t>(PeopleCapacity) - 9, 3);
    // Has to be set by hand: the countdown starts when the second person arrives, and this queue
    // is long past that. From 4 the people cross in the fifth tick.
    prepared.CrossingCountdown = 4;
    std::mt19937 kinds(5);
    for (int32_t i = 0; i < VehicleCapacity - 4; ++i) {
        TReferenceVehicle vehicle;
        vehicle.Kind = static_cast<int32_t>(kinds() % 3);
        // Positions fall from 900 in steps of 20 and reach 0 at the 46th vehicle. The rest all
        // stand at 0, as they would in a jam at the start, and no vehicle is ahead of the one
        // before it.
        vehicle.Position = std::max(0, 900 - 20 * i);
        vehicle.TimeOnRoad = 1 + i % 50;
        prepared.Vehicles.push_back(vehicle);
        // Kept in step with the vehicles, because the exits of a run are worked out as
        // TotalVehicles less those still on the road.
        prepared.Stats.TotalVehicles += 1;
        if (vehicle.Kind == vkCar) {
            prepared.CarCount += 1;
        } else if (vehicle.Kind == vkBus) {
            prepared.BusCount += 1;
        } else {
            prepared.LorryCount += 1;
        }
    }
    TRunCase c;
    c.Name = "queue and road nearly full";
    c.Params.CrossingTime = 10;
    c.Schedule.fill(THourDemand{1000, 1000});
    c.Seed = 3;
    c.FirstDayTicks = 30;  // across 24:00 and on past it
    // The case takes a copy, so the run works on its own state.
    c.Prepared = prepared;
    TRunTotals totals;
    ExpectSameAsModel({c}, totals);
    // Both limits must have been met, or the case would not have tested turning away at all.
    EXPECT_GT(totals.TurnedAwayPeople, 0);
    EXPECT_GT(totals.TurnedAwayVehicles, 0);
}

}  // namespace

TEST(ReferenceModelAgainstEngine, StoppingTrafficOutsideTheRanges) {
    // Parameters a loaded file may bring: steps that can be 0 or negative make leads stand
    // still or roll back, so jams form anywhere on the road, not only in the queue at its
    // start; short roads and crossings bring holds into them.
    const std::vector<TSimParams> corners = {
        {10, 10, 0, 5, 300, 2},  {0, 50, 3, 10, 200, 1},  {20, 20, 8, 20, 600, 4},
        {5, 5, 1, 2, 120, 3},    {0, 0, -2, 6, 400, 2},   {30, 30, 12, 12, 250, 0},
    };
    std::vector<TRunCase> cases;
    uint32_t seed = 1807;
    // With MoveForward 0 and MoveVariation 5 a step lies between -5 and 5: a lead may roll back,
    // while a follower's move is cut off at 0. With CrossingTime 0 the second person sets the
    // countdown to 0 and the queue crosses in that same minute.
    for (const TSimParams& params : corners) {
        for (const int32_t cars : {200, 1000}) {
            TRunCase c;
            c.Name = "stopping traffic, cars " + std::to_string(cars);
            c.Params = params;
            for (size_t h = 0; h < 24; ++h) c.Schedule[h] = THourDemand{static_cast<int32_t>(40 * (h % 5)), cars};
            c.Seed = seed++;
            // Ten hours from a reset, so these runs end before 24:00.
            c.FirstDayTicks = 600;
            // The seed has already moved on here. The case seeded with 1807 sees 1808, which is
            // even, and starts with the crossing in use; the next one does not, and so on in turn.
            c.CrossingActiveAtStart = seed % 2 == 0;
            cases.push_back(c);
        }
    }
    TRunTotals totals;
    ExpectSameAsModel(cases, totals);
    // Shows that traffic was really held while it was jammed, and not only that the two sides
    // agreed on open roads.
    EXPECT_GT(totals.HeldMinutes, 100);
}
