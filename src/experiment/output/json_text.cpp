// SPDX-License-Identifier: MIT
#include "output/json_text.h"

#include <charconv>
#include <cmath>

#include "printable_text.h"

// Turns numbers, texts and a scenario into the JSON and CSV pieces that output is assembled from.
// No function keeps state, and the partial writer puts ScenarioJson's text into the head its check
// value covers.
std::string ExactNumber(double v, const char* missing) {
    if (!std::isfinite(v)) return missing;
    // A double's shortest form needs at most 24 characters, so the conversion cannot run out of
    // room; to_chars adds no terminator, hence r.ptr as the end.
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

std::string JsonString(std::string_view s) { return JsonStringLiteral(s); }

std::string JsonStringList(const std::vector<std::string>& items) {
    std::string out = "[";
    for (size_t i = 0; i < items.size(); ++i) out += (i ? ", " : "") + JsonString(items[i]);
    return out + "]";
}

std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    // Inner quotes are doubled: a"b becomes "a""b".
    for (const char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string ScenarioJson(const TSimParams& params, const TDaySchedule& schedule, std::string_view indent) {
    std::string out(indent);
    out += "\"parameters\": {";
    // ReadScenario looks up the same ScenarioFields names, so a renamed field makes older partial
    // files fail as missing.
    for (size_t i = 0; i < ScenarioFields.size(); ++i)
        out += std::string(i ? ", " : "") + JsonString(ScenarioFields[i].Name) + ": " +
               std::to_string(params.*ScenarioFields[i].Member);
    out += "},\n";
    out += indent;
    out += "\"demand\": {\"cars\": [";
    for (size_t h = 0; h < HoursPerDay; ++h) out += (h ? ", " : "") + std::to_string(schedule[h].Cars);
    out += "], \"people\": [";
    for (size_t h = 0; h < HoursPerDay; ++h) out += (h ? ", " : "") + std::to_string(schedule[h].People);
    out += "]},\n";
    return out;
}
