// SPDX-License-Identifier: MIT
// The engine reads the program's generator inline, and any other source through the
// interface. Both must give the same days: the same draws in the same order, the same state
// after every tick and the same minute reports, for any parameters and demand.

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>

#include "simulation.h"

namespace {

// The program's generator behind the interface, so the engine takes its general path.
class TThroughInterface final : public TRandomSource {
public:
    explicit TThroughInterface(uint32_t seed) : Inner(seed) {}
    uint32_t Random(uint32_t N) override { return Inner.Random(N); }

private:
    TMersenneRandom Inner;
};

// The first difference between two states, or "" when they agree.
std::string Difference(const TSimState& a, const TSimState& b) {
    if (a.Hour != b.Hour || a.Minute != b.Minute) return "clock";
    if (a.LastVehicle != b.LastVehicle) return "vehicle count";
    for (int32_t i = 0; i <= a.LastVehicle; ++i) {
        const TVehicle& x = a.Vehicles[i];
        const TVehicle& y = b.Vehicles[i];
        if (x.Kind != y.Kind || x.Position != y.Position || x.TimeOnRoad != y.TimeOnRoad)
            return "vehicle " + std::to_string(i);
    }
    if (a.LastPerson != b.LastPerson) return "people count";
    for (int32_t i = 0; i <= a.LastPerson; ++i)
        if (a.WaitTimes[static_cast<size_t>(i)] != b.WaitTimes[static_cast<size_t>(i)]) return "wait " + std::to_string(i);
    if (a.CarCount != b.CarCount || a.BusCount != b.BusCount || a.LorryCount != b.LorryCount) return "kind counts";
    if (a.CrossingCountdown != b.CrossingCountdown || a.CrossingActive != b.CrossingActive) return "crossing";
    const TSimStats& s = a.Stats;
    const TSimStats& t = b.Stats;
    if (s.MaxTimeOnRoad != t.MaxTimeOnRoad || s.AvgTimeOnRoad != t.AvgTimeOnRoad ||
        s.MaxVehiclesOnRoad != t.MaxVehiclesOnRoad || s.AvgVehiclesOnRoad != t.AvgVehiclesOnRoad ||
        s.MaxTotalLength != t.MaxTotalLength || s.AvgTotalLength != t.AvgTotalLength ||
        s.TotalVehicles != t.TotalVehicles)
        return "statistics";
    if (a.TurnedAwayVehicles != b.TurnedAwayVehicles || a.TurnedAwayPeople != b.TurnedAwayPeople) return "turned away";
    return "";
}

bool SameReport(const TMinuteReport& a, const TMinuteReport& b) {
    return a.Entered == b.Entered && a.VehiclesTurnedAway == b.VehiclesTurnedAway &&
           a.VehiclesAfterArrivals == b.VehiclesAfterArrivals && a.TrafficHeld == b.TrafficHeld &&
           a.VehiclesLeft == b.VehiclesLeft && a.TimeOnRoadLeft == b.TimeOnRoadLeft &&
           a.PeopleArrived == b.PeopleArrived && a.PeopleTurnedAway == b.PeopleTurnedAway &&
           a.QueueBeforeCrossing == b.QueueBeforeCrossing && a.PeopleCrossed == b.PeopleCrossed &&
           a.VehiclesOnRoad == b.VehiclesOnRoad && a.TotalLength == b.TotalLength &&
           a.PositionSum == b.PositionSum && a.PeopleWaiting == b.PeopleWaiting;
}

struct TCase {
    TSimParams Params;
    TDaySchedule Schedule{};
    uint32_t Seed = 0;
    int Ticks = 1440;
};

// Parameters within their ranges and out of them (a loaded file is not checked by the
// engine), demand from none to far beyond the grid's limit.
TCase RandomCase(std::mt19937& g, int index) {
    const auto pick = [&g](int32_t lo, int32_t hi) {
        return static_cast<int32_t>(lo + static_cast<int64_t>(g() % (static_cast<uint64_t>(hi - lo) + 1)));
    };
    TCase c;
    c.Seed = g();
    TSimParams& p = c.Params;
    if (index % 4 != 3) {
        p.LorryPercent = pick(0, 100);
        p.BusPercent = pick(0, 100 - p.LorryPercent);
        p.MoveForward = pick(50, 200);
        p.MoveVariation = pick(2, 20);
        p.RoadLength = pick(500, 5000);
        p.CrossingTime = pick(3, 10);
    } else {
        const int32_t wild[] = {std::numeric_limits<int32_t>::min(), -1000, -1, 0, 1, 3, 7, 250, 100000,
                                std::numeric_limits<int32_t>::max()};
        const auto any = [&] { return wild[g() % 10]; };
        p = TSimParams{any(), any(), any(), any(), any(), any()};
        c.Ticks = 240;
    }
    const int32_t most = index % 5 == 0 ? 1000 : pick(0, 400);
    for (THourDemand& h : c.Schedule) h = {pick(0, most), pick(0, most)};
    if (index % 11 == 0) c.Schedule.fill(THourDemand{1000, 1000});
    return c;
}

}  // namespace

TEST(GeneratorPaths, InlineAndInterfaceGiveTheSameDays) {
    std::mt19937 g(1804);
    TSimState inlineState;
    TSimState interfaceState;
    for (int index = 0; index < 60; ++index) {
        const TCase c = RandomCase(g, index);
        for (TSimState* s : {&inlineState, &interfaceState}) {
            s->CrossingActive = false;
            ResetSimulation(*s);
        }
        TMersenneRandom inlineRandom(c.Seed);
        TThroughInterface interfaceRandom(c.Seed);
        TMinuteReport a;
        TMinuteReport b;
        for (int tick = 1; tick <= c.Ticks; ++tick) {
            SimulationTick(inlineState, c.Params, c.Schedule, inlineRandom, &a);
            SimulationTick(interfaceState, c.Params, c.Schedule, interfaceRandom, &b);
            const std::string diff = Difference(inlineState, interfaceState);
            ASSERT_EQ(diff, "") << "case " << index << ", tick " << tick;
            ASSERT_TRUE(SameReport(a, b)) << "case " << index << ", tick " << tick;
        }
        // The two generators stand at the same place after the day.
        ASSERT_EQ(inlineRandom.Random(0xFFFFFFFFu), interfaceRandom.Random(0xFFFFFFFFu)) << "case " << index;
    }
}
