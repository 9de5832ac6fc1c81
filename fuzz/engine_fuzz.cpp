// SPDX-License-Identifier: MIT
// The engine on arbitrary parameters and demand: up to 64 minutes from a chosen hour with a
// seeded generator. Any parameters must run without a sanitizer report; parameters and
// demand within the ranges the checks enforce must also keep the state consistent. The
// minute report must agree with the state it leaves, whatever the parameters.
//
// A case ends after its minutes or once the vehicles on the road, summed over its minutes,
// pass a budget, so that a case costs a few milliseconds even with a full table (a minute of
// 10000 vehicles is some 5 ms under the sanitizers): a huge demand fills the table in its
// first minute and still runs a full minute after it.
//
// Input: flags byte (bit 0: fold every value into its range; bits 1 to 6: minutes - 1),
// start hour byte, seed, the six TSimParams members in their declared order, then People
// and Cars of hours 0 to 23; all 32-bit little-endian.

#include <cstdio>
#include <cstdlib>

#include "fuzz_input.h"
#include "simulation.h"

namespace {

constexpr int64_t VehicleMinuteBudget = VehicleCapacity + VehicleCapacity / 2;

[[noreturn]] void Fail(const char* what, const TSimState& s) {
    std::fprintf(stderr, "engine invariant broken at %02d:%02d: %s\n", s.Hour, s.Minute, what);
    std::abort();
}

int32_t Fold(uint32_t v, int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(v % static_cast<uint32_t>(hi - lo + 1));
}

bool InRange(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

bool InRange(const TSimParams& p, const TDaySchedule& d) {
    if (!InRange(p.LorryPercent, 0, 100) || !InRange(p.BusPercent, 0, 100) ||
        p.LorryPercent + p.BusPercent > 100 || !InRange(p.MoveForward, 50, 200) ||
        !InRange(p.MoveVariation, 2, 20) || !InRange(p.RoadLength, 500, 5000) ||
        !InRange(p.CrossingTime, 3, 10))
        return false;
    for (const THourDemand& h : d)
        if (!InRange(h.People, 0, 1000) || !InRange(h.Cars, 0, 1000)) return false;
    return true;
}

// What holds whatever the parameters: the tables stay within their capacity and every
// entering vehicle is counted under exactly one kind.
void CheckAlways(const TSimState& s, bool endOfDay) {
    if (s.LastVehicle < -1 || s.LastVehicle >= VehicleCapacity) Fail("LastVehicle outside the table", s);
    if (s.LastPerson < -1 || s.LastPerson >= PeopleCapacity) Fail("LastPerson outside the table", s);
    if (s.Stats.TotalVehicles != s.CarCount + s.BusCount + s.LorryCount)
        Fail("TotalVehicles differs from the sum of the kind counts", s);
    if (s.TurnedAwayVehicles < 0 || s.TurnedAwayPeople < 0) Fail("negative turned-away count", s);
    if (endOfDay != (s.Hour == 24 && s.Minute == 0)) Fail("end of day reported at the wrong minute", s);
}

// The minute report agrees with the state it left, whatever the parameters.
void CheckReport(const TMinuteReport& m, const TSimState& s, int32_t totalBefore, int32_t vehiclesBefore,
                 int32_t peopleBefore) {
    if (m.VehiclesOnRoad != s.LastVehicle + 1) Fail("report: vehicles on the road", s);
    if (m.PeopleWaiting != s.LastPerson + 1) Fail("report: people waiting", s);
    if (m.PositionSum != PositionSum(s)) Fail("report: position sum", s);
    if (m.VehiclesEntered() != s.Stats.TotalVehicles - totalBefore) Fail("report: vehicles entered", s);
    if (m.VehiclesAfterArrivals != vehiclesBefore + m.VehiclesEntered()) Fail("report: road after the arrivals", s);
    if (m.VehiclesAfterArrivals - m.VehiclesLeft != m.VehiclesOnRoad) Fail("report: vehicles left", s);
    if (m.QueueBeforeCrossing != peopleBefore + m.PeopleArrived) Fail("report: queue after the arrivals", s);
    if (m.QueueBeforeCrossing - m.PeopleCrossed != m.PeopleWaiting) Fail("report: people crossed", s);
    if (m.TrafficHeld && m.VehiclesAfterArrivals == 0) Fail("report: an empty road held", s);
}

void CheckInRange(const TSimState& s) {
    for (int32_t i = 0; i <= s.LastVehicle; ++i) {
        const TVehicle& v = s.Vehicles[i];
        if (v.Kind < vkCar || v.Kind > vkLorry) Fail("vehicle of no kind", s);
        if (v.Position < 0) Fail("vehicle behind the start of the road", s);
        if (i > 0 && v.Position > s.Vehicles[i - 1].Position) Fail("vehicle ahead of the one before it", s);
    }
    if (s.CrossingCountdown >= 0 && s.LastPerson < 1) Fail("countdown runs with fewer than two waiting", s);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    const bool fold = (flags & 1) != 0;
    const int minutes = 1 + ((flags >> 1) & 63);
    const int32_t startHour = in.Byte() % 24;
    TMersenneRandom random(in.Word());

    TSimParams p;
    TDaySchedule demand{};
    if (fold) {
        p.LorryPercent = Fold(in.Word(), 0, 100);
        p.BusPercent = Fold(in.Word(), 0, 100 - p.LorryPercent);
        p.MoveForward = Fold(in.Word(), 50, 200);
        p.MoveVariation = Fold(in.Word(), 2, 20);
        p.RoadLength = Fold(in.Word(), 500, 5000);
        p.CrossingTime = Fold(in.Word(), 3, 10);
        for (THourDemand& h : demand) {
            h.People = Fold(in.Word(), 0, 1000);
            h.Cars = Fold(in.Word(), 0, 1000);
        }
    } else {
        p.LorryPercent = in.Int();
        p.BusPercent = in.Int();
        p.MoveForward = in.Int();
        p.MoveVariation = in.Int();
        p.RoadLength = in.Int();
        p.CrossingTime = in.Int();
        for (THourDemand& h : demand) {
            h.People = in.Int();
            h.Cars = in.Int();
        }
    }
    const bool inRange = InRange(p, demand);

    static TSimState state;  // large tables: allocate once
    ResetSimulation(state);
    state.CrossingActive = false;  // reset keeps it; a case must not see the last one's
    state.Hour = startHour;
    TMinuteReport minute;
    int64_t vehicleMinutes = 0;
    for (int t = 0; t < minutes && vehicleMinutes <= VehicleMinuteBudget; ++t) {
        const int32_t totalBefore = state.Stats.TotalVehicles;
        const int32_t vehiclesBefore = state.LastVehicle + 1;
        const int32_t peopleBefore = state.LastPerson + 1;
        const bool endOfDay = SimulationTick(state, p, demand, random, &minute);
        CheckAlways(state, endOfDay);
        CheckReport(minute, state, totalBefore, vehiclesBefore, peopleBefore);
        if (inRange) CheckInRange(state);
        vehicleMinutes += state.LastVehicle + 1;
    }
    return 0;
}
