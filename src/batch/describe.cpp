// SPDX-License-Identifier: MIT
#include "describe.h"

#include <algorithm>
#include <array>
#include <climits>

#include "output/json_text.h"
#include "plan/json_tree.h"
#include "plan/override_names.h"
#include "printable_text.h"

namespace {

// Shows a scenario's 54 values as an aligned text table or as JSON, and turns that JSON back into
// parameters and an hourly schedule. Both writers take their rows from DescribedValues, which puts
// each value at its index in the scenario file, so the two forms agree on order, names and limits.
// The reader goes by each value's name instead, using the same index functions to find duplicates
// and gaps. It checks everything before it stores anything.
constexpr const char* ScenarioFormat = "halvorne-batch scenario";
// The reader accepts versions from 1 up to this number, so raising it also makes the reader take
// files of the older versions.
constexpr int ScenarioFormatVersion = 1;

// One value of the file: its line, name, value, range and meaning.
struct TDescribedValue {
    // Counted from 1: the value's index in the file plus one.
    int Line;
    std::string Name;
    // May lie outside Lowest to Highest; the text form marks such a value and the JSON gives it as
    // it is.
    int32_t Value;
    int32_t Lowest;
    int32_t Highest;
    std::string Meaning;
};

// `hour` counts from 0, so 0 gives "from 0:00 to 1:00" and 23 gives "from 23:00 to 24:00".
std::string HourSpan(size_t hour) {
    return "from " + std::to_string(hour) + ":00 to " + std::to_string(hour + 1) + ":00";
}

// Each value goes into the slot its index function gives, not the next free one, so the result is
// in file order whatever order the loops run in. The six parameters come first, then cars and
// people in turn for each hour.
std::array<TDescribedValue, ScenarioValueCount> DescribedValues(const TSimParams& params,
                                                                const TDaySchedule& schedule) {
    std::array<TDescribedValue, ScenarioValueCount> values{};
    for (const TScenarioField& field : ScenarioFields) {
        const size_t i = ParameterValueIndex(field);
        values[i] = {static_cast<int>(i) + 1, field.Name,   params.*field.Member, field.Lowest,
                     field.Highest,           field.Meaning};
    }
    for (size_t h = 0; h < HoursPerDay; ++h) {
        const int hour = static_cast<int>(h);
        values[CarsValueIndex(h)] = {static_cast<int>(CarsValueIndex(h)) + 1,
                                     DemandValueName(TOverrideKind::HourCars, hour),
                                     schedule[h].Cars,
                                     MinHourlyDemand,
                                     MaxHourlyDemand,
                                     "vehicles of all kinds arriving at the start of the road " + HourSpan(h)};
        values[PeopleValueIndex(h)] = {static_cast<int>(PeopleValueIndex(h)) + 1,
                                       DemandValueName(TOverrideKind::HourPeople, hour),
                                       schedule[h].People,
                                       MinHourlyDemand,
                                       MaxHourlyDemand,
                                       "people arriving at the crossing " + HourSpan(h)};
    }
    return values;
}

// Pads with spaces to `width` bytes, the text at the left or right of its column: "7" in width 3
// with `left` false becomes "  7". A text already that wide is returned whole, which also keeps
// the unsigned subtraction below from wrapping.
std::string Padded(std::string text, size_t width, bool left) {
    if (text.size() >= width) return text;
    return left ? text + std::string(width - text.size(), ' ') : std::string(width - text.size(), ' ') + text;
}

}  // namespace

std::string DescribeText(const std::string& name, const std::string& sha256, const TSimParams& params,
                         const TDaySchedule& schedule) {
    const auto values = DescribedValues(params, schedule);
    // The headings are a row like the others, so they count towards the column widths too.
    std::vector<std::array<std::string, 5>> rows = {{"Line", "Name", "Value", "Range", "Meaning"}};
    for (const TDescribedValue& v : values) {
        const bool outside = v.Value < v.Lowest || v.Value > v.Highest;
        rows.push_back({std::to_string(v.Line), v.Name, std::to_string(v.Value),
                        std::to_string(v.Lowest) + " to " + std::to_string(v.Highest),
                        v.Meaning + (outside ? " (outside its range)" : "")});
    }
    std::array<size_t, 5> widths{};
    for (const auto& r : rows)
        for (size_t c = 0; c < r.size(); ++c) widths[c] = std::max(widths[c], r[c].size());
    std::string out = "Scenario:  " + PrintableText(name) + "\nSHA-256:   " + sha256 + "\n\n";
    // The last column is not padded, so no row is filled out with spaces at its end.
    for (const auto& r : rows) {
        out += Padded(r[0], widths[0], false) + "  " + Padded(r[1], widths[1], true) + "  " +
               Padded(r[2], widths[2], false) + "  " + Padded(r[3], widths[3], true) + "  " + r[4] + "\n";
    }
    // One operand is widened first so that the sum is made in 64 bits: two large 32-bit
    // percentages would otherwise overflow. Each value can be within its own range while the sum
    // is too high, which the row marks cannot show.
    if (params.BusPercent + static_cast<int64_t>(params.LorryPercent) > MaxPercentSum)
        out += "\nBusPercent and LorryPercent come to more than " + std::to_string(MaxPercentSum) + ".\n";
    return out;
}

std::string DescribeJson(const std::string& name, const std::string& sha256, const TSimParams& params,
                         const TDaySchedule& schedule) {
    std::string out = "{\n";
    out += "  \"format\": \"" + std::string(ScenarioFormat) + "\",\n";
    out += "  \"format_version\": " + std::to_string(ScenarioFormatVersion) + ",\n";
    out += "  \"scenario\": " + JsonString(name) + ",\n";
    out += "  \"sha256\": " + JsonString(sha256) + ",\n";
    out += "  \"values\": [";
    const auto values = DescribedValues(params, schedule);
    for (size_t i = 0; i < values.size(); ++i) {
        const TDescribedValue& v = values[i];
        // The separator goes before each entry, with the comma left out for the first, so no comma
        // trails after the last one.
        out += std::string(i ? ",\n    " : "\n    ") + "{\"line\": " + std::to_string(v.Line) +
               ", \"name\": " + JsonString(v.Name) + ", \"value\": " + std::to_string(v.Value) +
               ", \"lowest\": " + std::to_string(v.Lowest) + ", \"highest\": " + std::to_string(v.Highest) +
               ", \"meaning\": " + JsonString(v.Meaning) + "}";
    }
    out += "\n  ]\n}\n";
    return out;
}

// Fills `params` and `schedule` only after every check has passed; on a problem both are as the
// caller left them. A problem carries the line of the JSON it concerns.
TExpected<void> ReadDescribedScenario(std::string_view json, TSimParams& params, TDaySchedule& schedule) {
    if (json.empty()) return TProblem{"empty: the JSON that describe --format json writes is wanted", 0};
    const TExpected<TJsonValue> tree = ParseJsonTree(json);
    if (!tree) return tree.Problem();
    const TJsonValue& root = *tree;
    // Find is asked only of an object; any other root leaves `format` null and is refused below.
    // Past that check the root is known to be an object, which the later lookups rely on.
    const TJsonValue* format = root.Kind == TJsonValue::TKind::Object ? root.Find("format") : nullptr;
    if (!format || format->Kind != TJsonValue::TKind::String || format->Text != ScenarioFormat)
        return TProblem{"not a described scenario (it has no \"format\": \"" + std::string(ScenarioFormat) + "\")",
                        format ? format->Line : root.Line};
    for (size_t i = 0; i < root.Keys.size(); ++i) {
        const std::string& key = root.Keys[i];
        // "scenario" and "sha256" are allowed but not required, and their contents are not read
        // here.
        if (key != "format" && key != "format_version" && key != "scenario" && key != "sha256" && key != "values")
            return TProblem{key +
                                ": unknown key (a described scenario has format, format_version, scenario, "
                                "sha256 and values)",
                            root.Items[i].Line};
    }
    long long number = 0;
    const TJsonValue* version = root.Find("format_version");
    if (!version) return TProblem{"format_version: missing", root.Line};
    if (!version->IsWhole(1, ScenarioFormatVersion, number))
        return TProblem{"format_version: this program reads version " + std::to_string(ScenarioFormatVersion),
                        version->Line};
    const TJsonValue* list = root.Find("values");
    if (!list) return TProblem{"values: missing", root.Line};
    if (list->Kind != TJsonValue::TKind::Array)
        return TProblem{"values: needs a list of the values, not " + JsonKindName(*list), list->Line};

    std::array<int, ScenarioValueCount> seenAt{};  // the line each value was given on
    // Holds the numbers until the whole list has been checked.
    std::array<int64_t, ScenarioValueCount> read{};
    for (size_t i = 0; i < list->Items.size(); ++i) {
        const TJsonValue& item = list->Items[i];
        const std::string key = "values[" + std::to_string(i) + "]";
        if (item.Kind != TJsonValue::TKind::Object)
            return TProblem{key + ": needs an object with \"name\" and \"value\", not " + JsonKindName(item),
                            item.Line};
        // Only the name and the value are read from an entry. Its "line", "lowest", "highest" and
        // "meaning" have no effect, and the entries may stand in any order.
        const TJsonValue* name = item.Find("name");
        const TJsonValue* value = item.Find("value");
        if (!name || name->Kind != TJsonValue::TKind::String)
            return TProblem{key + ".name: needs the value's name as a text", name ? name->Line : item.Line};
        const std::optional<TOverrideName> found = FindOverrideName(name->Text);
        size_t index = 0;
        if (found && found->Kind == TOverrideKind::Parameter)
            index = ParameterValueIndex(FieldOf(found->Member));
        else if (found && found->Kind == TOverrideKind::HourCars)
            index = CarsValueIndex(static_cast<size_t>(found->Hour));
        else if (found && found->Kind == TOverrideKind::HourPeople)
            index = PeopleValueIndex(static_cast<size_t>(found->Hour));
        else
            return TProblem{key + ".name: '" + name->Text +
                                "' names no value of the file (the six parameters, Cars1..Cars24, People1..People24)",
                            name->Line};
        // Zero means not given yet, which works because lines count from 1. The test is on the
        // index, so two spellings that lead to the same value would still count as a duplicate.
        if (seenAt[index])
            return TProblem{
                key + ": " + found->Canonical + " is given twice (also on line " + std::to_string(seenAt[index]) + ")",
                item.Line};
        // The limits are those of a 32-bit integer, not the value's own range, so a scenario that
        // describe shows as outside its range can still be read back. They also make the narrowing
        // casts at the end lossless.
        if (!value || !value->IsWhole(INT32_MIN, INT32_MAX, number))
            return TProblem{key + ".value: " + found->Canonical + " needs a whole number from " +
                                std::to_string(INT32_MIN) + " to " + std::to_string(INT32_MAX),
                            value ? value->Line : item.Line};
        seenAt[index] = item.Line;
        read[index] = number;
    }
    // Goes in file order, so the first gap in the file is the one reported.
    for (size_t index = 0; index < ScenarioValueCount; ++index)
        if (!seenAt[index]) {
            // Turns an index back into a name. After the six parameters, even offsets are cars and
            // odd ones people, two to an hour: index 9 has offset 3, so it is the people of hour
            // 1, counting hours from 0.
            const std::string missing =
                index < ScenarioFields.size()
                    ? std::string(ScenarioFields[index].Name)
                    : DemandValueName((index - ScenarioFields.size()) % 2 == 0 ? TOverrideKind::HourCars
                                                                               : TOverrideKind::HourPeople,
                                      static_cast<int>((index - ScenarioFields.size()) / 2));
            return TProblem{"values: " + missing + " is missing (every one of the 54 values is wanted)", list->Line};
        }
    // Every slot of `read` has been filled by now, so no value is left at a default.
    for (const TScenarioField& field : ScenarioFields)
        params.*field.Member = static_cast<int32_t>(read[ParameterValueIndex(field)]);
    for (size_t h = 0; h < HoursPerDay; ++h) {
        schedule[h].Cars = static_cast<int32_t>(read[CarsValueIndex(h)]);
        schedule[h].People = static_cast<int32_t>(read[PeopleValueIndex(h)]);
    }
    return {};
}
