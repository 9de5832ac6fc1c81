// SPDX-License-Identifier: MIT
#pragma once
// The scenario file: 54 lines of one decimal integer each, CR LF. Lines 1-6 hold the
// parameters in member order, lines 7-54 Cars then People of each hour 0..23.

#include <array>
#include <functional>
#include <string>

#include <cstddef>  // sim_types.h uses size_t without including it

#include "sim_types.h"
#include "work_file.h"

inline constexpr int ScenarioValueCount = static_cast<int>(ScenarioFields.size() + 2 * std::tuple_size_v<TDaySchedule>);

// The file line each value was read from, in file order (the six parameters, then Cars and
// People of each hour). Demand values sit on other lines than their place when a file has
// blank lines among them.
using TScenarioLines = std::array<int, ScenarioValueCount>;

// Index of a value in file order.
constexpr size_t ParameterValueIndex(const TScenarioField& field) { return static_cast<size_t>(field.Line - 1); }
constexpr size_t CarsValueIndex(size_t hour) { return ScenarioFields.size() + 2 * hour; }
constexpr size_t PeopleValueIndex(size_t hour) { return CarsValueIndex(hour) + 1; }

// The lines of a file with nothing between its values, as Save writes it and halvorne-batch
// takes it: value i on line i + 1.
inline constexpr TScenarioLines ConsecutiveValueLines = [] {
    TScenarioLines lines{};
    for (size_t i = 0; i < lines.size(); ++i) lines[i] = static_cast<int>(i) + 1;
    return lines;
}();

// Creates or replaces `fileName` with the 54 lines. The old file stays whole if this fails.
void SaveScenario(TWorkFile& file, const std::string& fileName, const TSimParams& params,
                  const TDaySchedule& schedule);

// Reads `fileName` into `params` and `schedule`. Each parameter line is stored and
// `parameterLineRead` told (with its field and the line exactly as read) before the next line
// is read; each demand value is stored before the next is read. `valueLines`, when given,
// receives the line of each value read. On an error what was stored stays, the rest keeps its
// old value (the failing item too), the file is closed and TFileError leaves with Line set.
void LoadScenario(TWorkFile& file, const std::string& fileName, TSimParams& params, TDaySchedule& schedule,
                  const std::function<void(const TScenarioField& field, const std::string& text)>&
                      parameterLineRead = {},
                  TScenarioLines* valueLines = nullptr);
