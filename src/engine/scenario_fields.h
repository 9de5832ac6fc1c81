// SPDX-License-Identifier: MIT
#pragma once
// The six scenario parameters and the one table of their fields: name, member, edit box,
// range and default, in file order. The window's checks (in the order of the edit boxes),
// the scenario file, the batch runner's messages and the defaults below are all built from it.

#include <array>
#include <cstddef>
#include <cstdint>

struct TSimParams;
using TParameterMember = int32_t TSimParams::*;

// The default of a member, from the table.
constexpr int32_t ParameterDefault(TParameterMember member);

// The six scenario parameters, in the order the scenario file stores them. The engine reads
// them as they are; the ranges are the input checks' (see ScenarioFields).
struct TSimParams {
    int32_t LorryPercent = ParameterDefault(&TSimParams::LorryPercent);    // share of arrivals that are lorries, per cent
    int32_t BusPercent = ParameterDefault(&TSimParams::BusPercent);        // share of arrivals that are buses, per cent
    int32_t MoveForward = ParameterDefault(&TSimParams::MoveForward);      // nominal move per minute, distance units
    int32_t MoveVariation = ParameterDefault(&TSimParams::MoveVariation);  // largest deviation of a minute's move either way
    int32_t RoadLength = ParameterDefault(&TSimParams::RoadLength);        // distance units; the crossing is at the midpoint
    int32_t CrossingTime = ParameterDefault(&TSimParams::CrossingTime);    // minutes from the second waiting person to the crossing
};

struct TScenarioField {
    const char* Name;       // as messages and options name it
    TParameterMember Member;
    int EditNumber;         // n of the main window's Edit<n>: also the place in the check and its warnings
    int32_t Lowest;         // inclusive
    int32_t Highest;        // inclusive
    int32_t Default;
    bool PercentageRule;    // BusPercent + LorryPercent must not exceed 100
    const char* Meaning;    // what the value is, as halvorne-batch describe tells it
};

// In file order (row i is line i + 1 of a scenario file), which is also the member order of
// TSimParams.
inline constexpr std::array<TScenarioField, 6> ScenarioFields = {{
    {"LorryPercent", &TSimParams::LorryPercent, 3, 0, 100, 10, true,
     "share of arriving vehicles that are lorries, per cent (with BusPercent at most 100)"},
    {"BusPercent", &TSimParams::BusPercent, 2, 0, 100, 10, true,
     "share of arriving vehicles that are buses, per cent (with LorryPercent at most 100)"},
    {"MoveForward", &TSimParams::MoveForward, 5, 50, 200, 80, false,
     "nominal move of a vehicle in a minute, distance units"},
    {"MoveVariation", &TSimParams::MoveVariation, 6, 2, 20, 10, false,
     "largest deviation of a minute's move either way, distance units"},
    {"RoadLength", &TSimParams::RoadLength, 1, 500, 5000, 1000, false,
     "length of the road, distance units; the crossing is at its midpoint"},
    {"CrossingTime", &TSimParams::CrossingTime, 4, 3, 10, 3, false,
     "minutes from the second person waiting to the crossing"},
}};

// The percentage rule's limit on BusPercent + LorryPercent.
inline constexpr int32_t MaxPercentSum = 100;

// Arrivals per hour a checked demand keeps, for people and for vehicles alike.
inline constexpr int32_t MinHourlyDemand = 0;
inline constexpr int32_t MaxHourlyDemand = 1000;

// The row of a member.
constexpr const TScenarioField& FieldOf(TParameterMember member) {
    for (const TScenarioField& field : ScenarioFields)
        if (field.Member == member) return field;
    return ScenarioFields[0];  // every member has its row
}

constexpr int32_t ParameterDefault(TParameterMember member) { return FieldOf(member).Default; }

// The place of a field's value in file order (0 to 5): its row in ScenarioFields.
constexpr size_t ParameterValueIndex(const TScenarioField& field) {
    for (size_t i = 0; i < ScenarioFields.size(); ++i)
        if (ScenarioFields[i].Member == field.Member) return i;
    return 0;  // every member has its row
}
