// SPDX-License-Identifier: MIT
#pragma once
// Plain data of one run: parameters, demand, vehicles, state and statistics.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "scenario_fields.h"

// The clock: a day of 24 hours of 60 minutes.
inline constexpr size_t HoursPerDay = 24;
inline constexpr int32_t MinutesPerHour = 60;

// One hour's demand: arrivals per hour.
struct THourDemand {
    int32_t People = 0;  // people arriving at the crossing; within the demand limits after a grid check
    int32_t Cars = 0;    // vehicles of all kinds arriving at the start of the road; likewise
};

using TDaySchedule = std::array<THourDemand, HoursPerDay>;  // indexed by hour 0..23

// A scenario's values in file order: the six parameters, then Cars and People of each hour.
inline constexpr size_t ScenarioValueCount = ScenarioFields.size() + 2 * HoursPerDay;
constexpr size_t CarsValueIndex(size_t hour) { return ScenarioFields.size() + 2 * hour; }
constexpr size_t PeopleValueIndex(size_t hour) { return CarsValueIndex(hour) + 1; }

// The file line each value was read from, in file order. Demand values sit on other lines than
// their place when a file has blank lines among them.
using TScenarioLines = std::array<int, ScenarioValueCount>;

// The lines of a file with nothing between its values, as Save writes it and halvorne-batch
// takes it: value i on line i + 1.
inline constexpr TScenarioLines ConsecutiveValueLines = [] {
    TScenarioLines lines{};
    for (size_t i = 0; i < lines.size(); ++i) lines[i] = static_cast<int>(i) + 1;
    return lines;
}();

enum TVehicleKind : int32_t { vkCar = 0, vkBus = 1, vkLorry = 2 };

// Vehicle lengths by kind, distance units. They never change during a program's life.
inline constexpr std::array<int32_t, 3> VehicleLength = {5, 10, 10};

inline constexpr int32_t VehicleCapacity = 10000;
inline constexpr int32_t PeopleCapacity = 10000;

struct TVehicle {
    int32_t Kind = vkCar;    // a TVehicleKind
    int32_t Position = 0;    // distance from the start of the road to the rear end
    int32_t TimeOnRoad = 0;  // minutes on the road, counting the entry minute
};

// The vehicles on the road as a view in which entry 0 is always the lead vehicle.
// Removing the lead moves the view's start instead of shifting every entry, so a
// minute costs time in proportion to the vehicles on the road.
class TVehicleTable {
public:
    TVehicleTable() : Slots(2 * static_cast<size_t>(VehicleCapacity)) {}

    TVehicle& operator[](int32_t i) { return Slots[Head + static_cast<size_t>(i)]; }
    const TVehicle& operator[](int32_t i) const { return Slots[Head + static_cast<size_t>(i)]; }

    // Entry 0 onwards as one contiguous run.
    TVehicle* Data() { return Slots.data() + Head; }
    const TVehicle* Data() const { return Slots.data() + Head; }

    // Appends after `count` entries; the caller keeps count < VehicleCapacity.
    TVehicle& Append(int32_t count);
    // Removes entry 0 of `count` entries.
    void RemoveLead(int32_t count);

private:
    std::vector<TVehicle> Slots;  // twice the capacity: the view slides along and is moved back rarely
    size_t Head = 0;
};

// Running statistics. The averages are halving averages: avg := (value + avg) / 2.
struct TSimStats {
    int32_t MaxTimeOnRoad = 0;       // largest TimeOnRoad of a leaving vehicle, minutes
    double AvgTimeOnRoad = 0.0;      // halving average of the TimeOnRoad of leaving vehicles
    int32_t MaxVehiclesOnRoad = 0;   // most vehicles on the road in one minute
    double AvgVehiclesOnRoad = 0.0;  // halving average of the vehicles on the road, once a minute
    int32_t MaxTotalLength = 0;      // largest sum of vehicle lengths on the road in one minute
    double AvgTotalLength = 0.0;     // halving average of that sum, once a minute
    int32_t TotalVehicles = 0;       // vehicles of all kinds that entered since the last reset
};

// The complete state of a run. Zeroed when created; ResetSimulation starts a day.
struct TSimState {
    int32_t Hour = 0;              // 0..23 during the day, 24 after the final tick
    int32_t Minute = 0;            // 0..59
    TVehicleTable Vehicles;        // entries 0..LastVehicle; entry 0 is the lead
    int32_t LastVehicle = 0;       // index of the last vehicle; -1 when the road is empty
    std::vector<int32_t> WaitTimes = std::vector<int32_t>(PeopleCapacity);  // entries 0..LastPerson, minutes
    int32_t LastPerson = 0;        // index of the last waiting person; -1 when nobody waits
    int32_t LorryCount = 0;        // lorries entered since the last reset
    int32_t BusCount = 0;          // buses entered since the last reset
    int32_t CarCount = 0;          // cars entered since the last reset
    int32_t CrossingCountdown = 0; // minutes until the people cross; -1 when no countdown runs
    bool CrossingActive = false;   // the next minute with traffic stops before the crossing
    TSimStats Stats;
    int64_t TurnedAwayVehicles = 0;  // arrivals that found all VehicleCapacity entries in use
    int64_t TurnedAwayPeople = 0;    // arrivals that found all PeopleCapacity entries in use
};
