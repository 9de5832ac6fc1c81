#pragma once
// The scenario file: 54 lines of one decimal integer each, CR LF. Lines 1-6 hold the
// parameters in member order, lines 7-54 Cars then People of each hour 0..23.

#include <array>
#include <functional>
#include <string>

#include <cstddef>  // sim_types.h uses size_t without including it

#include "sim_types.h"
#include "work_file.h"

// A parameter line of the file and the edit box that shows it.
struct TScenarioParameterLine {
    int Line;                      // 1..6
    int32_t TSimParams::*Member;   // the parameter stored on that line
    int EditNumber;                // n of the main window's Edit<n>
};

extern const std::array<TScenarioParameterLine, 6> ScenarioParameterLines;

// Creates or replaces `fileName` with the 54 lines. The old file stays whole if this fails.
void SaveScenario(TWorkFile& file, const std::string& fileName, const TSimParams& params,
                  const TDaySchedule& schedule);

// Reads `fileName` into `params` and `schedule`. Each parameter line is stored and
// `parameterLineRead` told (with the line exactly as read) before the next line is read;
// each demand value is stored before the next is read. On an error what was stored stays,
// the rest keeps its old value (the failing item too), the file is closed and TFileError
// leaves with Line set.
void LoadScenario(TWorkFile& file, const std::string& fileName, TSimParams& params, TDaySchedule& schedule,
                  const std::function<void(const TScenarioParameterLine& line, const std::string& text)>&
                      parameterLineRead = {});
