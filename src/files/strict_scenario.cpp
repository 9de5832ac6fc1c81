// SPDX-License-Identifier: MIT
#include "strict_scenario.h"

#include <array>

#include "file_error.h"
#include "integer_text.h"
#include "scenario_file.h"

namespace {

// A line as a message shows it: bytes that a terminal would act on become \xNN.
std::string Shown(std::string_view line) {
    std::string out;
    for (const char c : line) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the test for control
        // characters; unsigned, they go through unchanged and UTF-8 text stays readable. A tab
        // becomes \x09.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            static const char hex[] = "0123456789ABCDEF";
            out += "\\x";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

// Gathers the values in a local array and copies them out only after the last check, which is what
// leaves params and schedule untouched on a problem.
TExpected<void> ReadStrictScenario(std::string_view bytes, TSimParams& params, TDaySchedule& schedule, bool cut) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF")
        return TProblem{"the file begins with a UTF-8 byte-order mark; save it as plain text without one", 1};

    constexpr int valueCount = static_cast<int>(ScenarioValueCount);
    // Line by line, so the first problem in the file is the one told.
    std::array<int32_t, ScenarioValueCount> values{};
    int count = 0;
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = bytes.find('\n', start);
        std::string_view line = bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // Only a CR right before an LF belongs to the line end; one at the end of an unterminated
        // last line stays part of the value's text.
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        const int number = ++count;
        if (number > valueCount)
            return TProblem{"more than the " + std::to_string(ScenarioValueCount) + " lines of a scenario file",
                            number};
        if (line.size() > ScenarioLineLength)
            return TProblem{"a line of " + std::string(cut && end == std::string_view::npos ? "more than " : "") +
                                std::to_string(line.size()) + " characters; a value has at most " +
                                std::to_string(ScenarioLineLength),
                            number};
        const std::optional<int32_t> value = IntegerTextValue(line);
        if (!value) return TProblem{NotValidIntegerError(Shown(line)).what(), number};
        values[static_cast<size_t>(number - 1)] = *value;
        // Without this stop, npos + 1 would wrap to 0 and the loop would start over at the first
        // line.
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    if (count < valueCount)
        return TProblem{"missing: the file ends after line " + std::to_string(count) + ", a scenario file has " +
                            std::to_string(ScenarioValueCount) + " lines",
                        count + 1};
    for (const TScenarioField& field : ScenarioFields)
        params.*field.Member = values[ParameterValueIndex(field)];
    for (size_t h = 0; h < schedule.size(); ++h) {
        schedule[h].Cars = values[CarsValueIndex(h)];
        schedule[h].People = values[PeopleValueIndex(h)];
    }
    return {};
}
