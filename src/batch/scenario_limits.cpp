#include "scenario_limits.h"

namespace {

struct TParameterRange {
    const char* Name;
    int32_t TSimParams::*Member;
    int32_t Lowest;
    int32_t Highest;
};

// In file order: lines 1 to 6.
constexpr TParameterRange ParameterRanges[] = {
    {"LorryPercent", &TSimParams::LorryPercent, 0, 100}, {"BusPercent", &TSimParams::BusPercent, 0, 100},
    {"MoveForward", &TSimParams::MoveForward, 50, 200},  {"MoveVariation", &TSimParams::MoveVariation, 2, 20},
    {"RoadLength", &TSimParams::RoadLength, 500, 5000},  {"CrossingTime", &TSimParams::CrossingTime, 3, 10},
};
constexpr int32_t LowestDemand = 0;
constexpr int32_t HighestDemand = 1000;

std::string OutOfRange(const std::string& fileName, int line, const std::string& name, int32_t value,
                       int32_t lowest, int32_t highest) {
    return fileName + ":" + std::to_string(line) + ": " + name + " is " + std::to_string(value) +
           ", outside the allowed range " + std::to_string(lowest) + " to " + std::to_string(highest);
}

}  // namespace

TScenarioLines PlainScenarioLines() {
    TScenarioLines lines{};
    for (int i = 0; i < ScenarioValueCount; ++i) lines[static_cast<size_t>(i)] = i + 1;
    return lines;
}

std::vector<std::string> ScenarioRangeErrors(const std::string& fileName, const TSimParams& params,
                                             const TDaySchedule& schedule, const TScenarioLines& lines) {
    std::vector<std::string> errors;
    size_t index = 0;
    for (const TParameterRange& range : ParameterRanges) {
        const int32_t value = params.*range.Member;
        if (value < range.Lowest || value > range.Highest)
            errors.push_back(OutOfRange(fileName, lines[index], range.Name, value, range.Lowest, range.Highest));
        ++index;
    }

    // The percentage rule, once both shares are within their own ranges.
    const auto inPercentRange = [](int32_t v) { return v >= 0 && v <= 100; };
    if (inPercentRange(params.LorryPercent) && inPercentRange(params.BusPercent) &&
        params.LorryPercent + params.BusPercent > 100) {
        errors.push_back(fileName + ":" + std::to_string(lines[0]) + ": LorryPercent " +
                         std::to_string(params.LorryPercent) + " + BusPercent " + std::to_string(params.BusPercent) +
                         " (line " + std::to_string(lines[1]) + ") is " +
                         std::to_string(params.LorryPercent + params.BusPercent) +
                         ", more than the allowed 100");
    }

    for (size_t hour = 0; hour < schedule.size(); ++hour) {
        const THourDemand& demand = schedule[hour];
        const std::string h = std::to_string(hour);
        if (demand.Cars < LowestDemand || demand.Cars > HighestDemand)
            errors.push_back(OutOfRange(fileName, lines[index], "Cars of hour " + h, demand.Cars, LowestDemand,
                                        HighestDemand));
        ++index;
        if (demand.People < LowestDemand || demand.People > HighestDemand)
            errors.push_back(OutOfRange(fileName, lines[index], "People of hour " + h, demand.People,
                                        LowestDemand, HighestDemand));
        ++index;
    }
    return errors;
}
