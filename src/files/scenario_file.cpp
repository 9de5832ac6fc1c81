#include "scenario_file.h"

#include "integer_text.h"

const std::array<TScenarioParameterLine, 6> ScenarioParameterLines = {{
    {1, &TSimParams::LorryPercent, 3},
    {2, &TSimParams::BusPercent, 2},
    {3, &TSimParams::MoveForward, 5},
    {4, &TSimParams::MoveVariation, 6},
    {5, &TSimParams::RoadLength, 1},
    {6, &TSimParams::CrossingTime, 4},
}};

void SaveScenario(TWorkFile& file, const std::string& fileName, const TSimParams& params,
                  const TDaySchedule& schedule) {
    TWorkFileGuard guard(file);
    file.OpenWrite(fileName);
    for (const auto& line : ScenarioParameterLines) {
        file.Write(params.*line.Member);
        file.WriteLine();
    }
    for (const THourDemand& hour : schedule) {
        file.Write(hour.Cars);
        file.WriteLine();
        file.Write(hour.People);
        file.WriteLine();
    }
    file.Close();
}

void LoadScenario(TWorkFile& file, const std::string& fileName, TSimParams& params, TDaySchedule& schedule,
                  const std::function<void(const TScenarioParameterLine& line, const std::string& text)>&
                      parameterLineRead) {
    TWorkFileGuard guard(file);
    file.OpenRead(fileName);
    for (const auto& line : ScenarioParameterLines) {
        const std::string text = file.ReadLine();
        const auto value = IntegerTextValue(text);
        if (!value) throw NotValidIntegerError(text, file.LastReadLine());
        params.*line.Member = *value;
        if (parameterLineRead) parameterLineRead(line, text);
    }
    // Each value is stored as soon as it is read, so a failure keeps those before it.
    for (THourDemand& hour : schedule) {
        hour.Cars = file.ReadInteger();
        hour.People = file.ReadInteger();
    }
    file.Close();
}
