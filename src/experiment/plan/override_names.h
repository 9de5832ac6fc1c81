// SPDX-License-Identifier: MIT
#pragma once
// The names a scenario value can be set or varied by, and their values as typed.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "expected.h"
#include "sim_types.h"

enum class TOverrideKind {
    Parameter,    // one of the six parameters
    HourCars,     // Cars of one hour
    HourPeople,   // People of one hour
    AllCars,      // Cars of every hour
    AllPeople,    // People of every hour
    CarsScale,    // every hour's Cars times a factor
    PeopleScale,  // every hour's People times a factor
};

struct TOverrideName {
    TOverrideKind Kind = TOverrideKind::Parameter;
    int32_t TSimParams::*Member = nullptr;  // for a parameter
    int Hour = -1;                          // 0..23 for HourCars / HourPeople
    std::string Canonical;                  // "RoadLength", "Cars9", "CarsScale", ...

    bool IsScale() const { return Kind == TOverrideKind::CarsScale || Kind == TOverrideKind::PeopleScale; }
};

// "--vary" or "--set": the option that gives a varied or a set value.
std::string OptionName(bool varied);

// The canonical name of a demand value: "Cars", "Cars9" (hour 8), "CarsScale"; empty for a parameter.
std::string DemandValueName(TOverrideKind kind, int hour = -1);

// The name `text` stands for, matched without regard to case; nothing when it is none.
// CarsH / PeopleH take H from 1 to 24, the grid's column: Cars9 is hour 8 (8:00 to 9:00).
std::optional<TOverrideName> FindOverrideName(std::string_view text);

// A value as given: a whole number, or for a scale a decimal factor held exactly as
// Units / 10^Decimals.
struct TOverrideValue {
    int64_t Units = 0;
    int Decimals = 0;
    std::string Text;  // canonical: plain digits, a factor without trailing zeros ("1.5", "2")
};

inline constexpr int MaxFactorDecimals = 6;
inline constexpr int64_t MaxFactor = 10;             // scales run from 0 to 10
inline constexpr size_t MaxValuesPerOption = 100000;  // values of one --vary list or range

// One --set or --vary as given on the command line.
struct TOverride {
    bool Varied = false;  // --vary (a list of values) rather than --set (one value)
    TOverrideName Name;
    std::vector<TOverrideValue> Values;  // one for --set
    // A column of a design table (--points): the file as given and the line of each value,
    // which messages name in place of the option. Empty for an option.
    std::string FromFile;
    std::vector<int> FromLines;

    // "--set RoadLength=499", "--vary CarsScale=1.5", or "points.csv:3" for a value of a design
    // table: how messages name where a value came from.
    std::string OptionText(size_t valueIndex) const;
    // "RoadLength=500:1000:100" as a plan records it: the canonical name and every value.
    std::string PlanText() const;
};

// Reads the argument of `--set` ("NAME=VALUE") or of `--vary` ("NAME=LIST", LIST being
// "v1,v2,..." or "FROM:TO:STEP"). On failure gives a one-line message naming the option.
TExpected<TOverride> ParseOverride(bool varied, std::string_view argument);

// One value of `name` as typed: a whole number, or a decimal factor for a scale. Nothing when
// the text is no such number.
std::optional<TOverrideValue> ParseOverrideValue(const TOverrideName& name, std::string_view text);

// What a value of `name` must be, as a message ends: "a whole number", or a scale's factor.
std::string OverrideValueWanted(const TOverrideName& name);

// Every name, as an unknown one is answered: "RoadLength, ..., Cars1..Cars24, ..., PeopleScale".
std::string KnownOverrideNames();

// 10^decimals: the units of a whole 1 at `decimals` decimals.
int64_t DecimalUnit(int decimals);

// Value `units` (at `decimals`) as canonical text.
std::string DecimalText(int64_t units, int decimals);

// `base` times the factor, rounded to the nearest integer, halves to the even one.
int64_t ScaleValue(int64_t base, const TOverrideValue& factor);
