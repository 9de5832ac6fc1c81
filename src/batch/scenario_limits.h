#pragma once
// The ranges a scenario's values must keep before a day is run, as the program's checks apply them.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim_types.h"

inline constexpr int ScenarioValueCount = 54;

// The file line that held each value, in file order (the six parameters, then Cars and People
// of each hour). Demand values may sit on other lines than their place when a file has blank lines.
using TScenarioLines = std::array<int, ScenarioValueCount>;

// Each value on the line of its place: value i on line i + 1.
TScenarioLines PlainScenarioLines();

// One message per value outside its range, each "FILE:LINE: ..." naming the value and the
// allowed range: the parameters in file order, then a percentage sum over 100 (when both
// shares are within 0..100), then the demand values. Empty when all is well.
std::vector<std::string> ScenarioRangeErrors(const std::string& fileName, const TSimParams& params,
                                             const TDaySchedule& schedule, const TScenarioLines& lines);
