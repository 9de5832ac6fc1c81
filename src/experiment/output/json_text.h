// SPDX-License-Identifier: MIT
#pragma once
// Numbers, names and the scenario as the summary forms and the partial files write them.

#include <string>
#include <string_view>
#include <vector>

#include "sim_types.h"

// The shortest text that reads back as the same double; `missing` for NaN and infinities.
std::string ExactNumber(double v, const char* missing);
// A JSON string: valid UTF-8, each other byte as U+FFFD, control characters as \u00hh.
std::string JsonString(std::string_view s);
// A JSON list of strings on one line: ["a", "b"].
std::string JsonStringList(const std::vector<std::string>& items);
// A CSV field, quoted (RFC 4180) when it holds a comma, a quote or a line end; bytes as they are.
std::string CsvField(const std::string& s);

// The lines "parameters": {...} and "demand": {...} of a scenario as run, each ending in ",\n"
// and beginning with `indent`.
std::string ScenarioJson(const TSimParams& params, const TDaySchedule& schedule, std::string_view indent);
