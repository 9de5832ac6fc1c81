// SPDX-License-Identifier: MIT
#pragma once
// A scenario file labelled: `describe` lists its 54 values with the names --set uses, their
// ranges and meanings, as text or JSON; `scenario-from-json` turns that JSON back into the file.

#include <string>
#include <string_view>

#include "batch_options.h"
#include "expected.h"
#include "sim_types.h"

// The describe forms of a scenario read from `name` (its bytes' SHA-256 `sha256`).
std::string DescribeText(const std::string& name, const std::string& sha256, const TSimParams& params,
                         const TDaySchedule& schedule);
std::string DescribeJson(const std::string& name, const std::string& sha256, const TSimParams& params,
                         const TDaySchedule& schedule);

// The scenario that describe's JSON gives: each of the 54 names once, with a whole value. A
// problem's Line is the line of the JSON text it concerns.
TExpected<void> ReadDescribedScenario(std::string_view json, TSimParams& params, TDaySchedule& schedule);
