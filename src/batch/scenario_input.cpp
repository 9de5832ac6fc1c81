#include "scenario_input.h"

#include "scenario_file.h"
#include "work_file.h"

namespace {

std::string WithPlace(const std::string& fileName, int line, const std::string& message) {
    if (line <= 0) return fileName + ": " + message;
    return fileName + ":" + std::to_string(line) + ": " + message;
}

// The line of each value as the channel finds them: six whole lines, then 48 integer reads,
// which pass over blank lines. Only the line numbers are kept.
void FindValueLines(const std::string& fileName, TScenarioLines& lines) {
    TWorkFile file;
    TWorkFileGuard guard(file);
    file.OpenRead(fileName);
    size_t i = 0;
    for (; i < ScenarioParameterLines.size(); ++i) {
        file.ReadLine();
        lines[i] = file.LastReadLine();
    }
    for (; i < lines.size(); ++i) {
        file.ReadInteger();
        lines[i] = file.LastReadLine();
    }
    file.Close();
}

}  // namespace

std::optional<std::string> ReadBatchScenario(const std::string& fileName, TSimParams& params,
                                             TDaySchedule& schedule, TScenarioLines& lines) {
    try {
        TWorkFile file;
        LoadScenario(file, fileName, params, schedule);
        lines = PlainScenarioLines();
        // Every demand value on its own line from line 7 on ends on line 54; otherwise blank
        // lines moved them, and the messages need the lines they were really on.
        if (file.LastReadLine() != ScenarioValueCount) FindValueLines(fileName, lines);
    } catch (const TFileError& e) {
        return WithPlace(fileName, e.Line, e.what());
    }
    return std::nullopt;
}
