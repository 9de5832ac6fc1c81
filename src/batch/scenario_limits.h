#pragma once
// The ranges a scenario's values must keep before a day is run, as the program's checks apply them.

#include <string>
#include <vector>

#include "scenario_file.h"
#include "sim_types.h"

// One message per value outside its range, each "FILE:LINE: ..." naming the value and the
// allowed range: the parameters in file order, then a percentage sum over the limit (when both
// shares are within their ranges), then the demand values. Empty when all is well.
std::vector<std::string> ScenarioRangeErrors(const std::string& fileName, const TSimParams& params,
                                             const TDaySchedule& schedule, const TScenarioLines& lines);
