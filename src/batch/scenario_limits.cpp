/*
 * Checks loaded scenario values against their limits and gathers a message for each breach instead
 * of stopping at the first. The parameters are walked through the ScenarioFields table, then two
 * shares are added up, then the demand of each hour is checked. The line numbers noted while
 * loading give each message its place.
 */
#include "scenario_limits.h"

namespace {

std::string OutOfRange(const std::string& fileName, int line, const std::string& name, int32_t value,
                       int32_t lowest, int32_t highest) {
    return fileName + ":" + std::to_string(line) + ": " + name + " is " + std::to_string(value) +
           ", outside the allowed range " + std::to_string(lowest) + " to " + std::to_string(highest);
}

bool InRange(const TScenarioField& field, int32_t value) { return value >= field.Lowest && value <= field.Highest; }

}  // namespace

std::vector<std::string> ScenarioRangeErrors(const std::string& fileName, const TSimParams& params,
                                             const TDaySchedule& schedule, const TScenarioLines& lines) {
    std::vector<std::string> errors;
    for (const TScenarioField& field : ScenarioFields) {
        // Member is a pointer to a member of TSimParams, so this one loop reads each parameter in
        // the table.
        const int32_t value = params.*field.Member;
        // Both limits are themselves allowed. Line counts from 1 and `lines` from 0, hence the - 1
        // in the lookup.
        if (!InRange(field, value))
            errors.push_back(OutOfRange(fileName, lines[static_cast<size_t>(field.Line - 1)], field.Name, value,
                                        field.Lowest, field.Highest));
    }

    // The percentage rule, once both shares are within their own ranges.
    const TScenarioField& lorry = FieldOf(&TSimParams::LorryPercent);
    const TScenarioField& bus = FieldOf(&TSimParams::BusPercent);
    const int32_t l = params.LorryPercent;
    const int32_t b = params.BusPercent;
    // The sum is formed only after both shares pass, so a share already reported is not reported
    // again through it.
    if (InRange(lorry, l) && InRange(bus, b) && l + b > MaxPercentSum) {
        errors.push_back(fileName + ":" + std::to_string(lines[static_cast<size_t>(lorry.Line - 1)]) + ": " +
                         lorry.Name + " " + std::to_string(l) + " + " + bus.Name + " " + std::to_string(b) +
                         " (line " + std::to_string(lines[static_cast<size_t>(bus.Line - 1)]) + ") is " +
                         std::to_string(l + b) + ", more than the allowed " + std::to_string(MaxPercentSum));
    }

    for (size_t hour = 0; hour < schedule.size(); ++hour) {
        const THourDemand& demand = schedule[hour];
        const std::string h = std::to_string(hour);
        // Demand values have no entry in ScenarioFields; their index functions give the place in
        // `lines` directly, with no - 1.
        const auto check = [&](const std::string& name, int32_t value, size_t index) {
            if (value < MinHourlyDemand || value > MaxHourlyDemand)
                errors.push_back(OutOfRange(fileName, lines[index], name, value, MinHourlyDemand, MaxHourlyDemand));
        };
        check("Cars of hour " + h, demand.Cars, CarsValueIndex(hour));
        check("People of hour " + h, demand.People, PeopleValueIndex(hour));
    }
    return errors;
}
