// SPDX-License-Identifier: MIT
#pragma once
// The scenario file: 54 lines of one decimal integer each, CR LF. Lines 1-6 hold the
// parameters in member order, lines 7-54 Cars then People of each hour 0..23.

#include <functional>
#include <string>

#include <cstddef>  // sim_types.h uses size_t without including it

#include "sim_types.h"
#include "work_file.h"

// The 54 lines as Save writes them, each ending in CR LF.
std::string ScenarioFileText(const TSimParams& params, const TDaySchedule& schedule);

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
