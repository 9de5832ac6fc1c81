/*
 * Loads a scenario and turns a TFileError into a message returned to the caller; other exceptions
 * pass through.
 */
#include "scenario_input.h"

#include "scenario_file.h"
#include "work_file.h"

namespace {

std::string WithPlace(const std::string& fileName, int line, const std::string& message) {
    // A line of 0 or less stands for no known line, so the message names the file alone.
    if (line <= 0) return fileName + ": " + message;
    return fileName + ":" + std::to_string(line) + ": " + message;
}

}  // namespace

std::optional<std::string> ReadBatchScenario(const std::string& fileName, TSimParams& params,
                                             TDaySchedule& schedule, TScenarioLines& lines) {
    try {
        TWorkFile file;
        LoadScenario(file, fileName, params, schedule, {}, &lines);
    } catch (const TFileError& e) {
        return WithPlace(fileName, e.Line, e.what());
    }
    return std::nullopt;
}
