#pragma once
// Reading a scenario file for the batch runner, with the program's own reader.

#include <optional>
#include <string>

#include "scenario_limits.h"
#include "sim_types.h"

// Reads `fileName` into `params` and `schedule` as the program's Load does, and notes in
// `lines` the line each value came from. On failure gives "FILE:LINE: message" (or
// "FILE: message" when no line is known).
std::optional<std::string> ReadBatchScenario(const std::string& fileName, TSimParams& params,
                                             TDaySchedule& schedule, TScenarioLines& lines);
