// SPDX-License-Identifier: MIT
#include "output/day_tables.h"

#include <charconv>
#include <cmath>

#include "output/json_text.h"

namespace {

// Builds the CSV text of two tables, one row per day or one per hour. Header functions return
// their line without a line end, while row functions append complete lines ending in LF to the
// caller's string. Headers and rows are put together separately, so a column added or moved in one
// must change in the other.
template <class T>
void AppendNumber(std::string& out, T value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendValue(std::string& out, double v) {
    // NaN or infinity leaves the field empty; callers have already written its comma, so later
    // columns keep their place.
    if (!std::isfinite(v)) return;
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(buffer, r.ptr);
}

std::string TableHeader(const char* front, const std::vector<std::string>& variedNames, const char* middle) {
    std::string header = front;
    for (const std::string& name : variedNames) header += "," + CsvField(name);
    return header + middle;
}

}  // namespace

std::string DaysHeader(const std::vector<std::string>& variedNames) {
    std::string middle = ",replication,seed";
    for (const TDailyFigureInfo& f : DailyFigures) middle += std::string(",") + f.Key;
    return TableHeader("point", variedNames, middle.c_str());
}

void AppendDayRow(std::string& out, uint64_t point, const std::vector<std::string>& values, uint32_t replication,
                  uint32_t seed, const TDailyValues& day) {
    AppendNumber(out, point);
    // Unlike the header names, these texts bypass CsvField, so one containing a comma must arrive
    // already quoted.
    for (const std::string& v : values) out += "," + v;
    out += ',';
    AppendNumber(out, replication);
    out += ',';
    AppendNumber(out, seed);
    // Values carry no keys here: their order must match DailyFigures, which names the columns.
    for (const double v : day) {
        out += ',';
        AppendValue(out, v);
    }
    out += '\n';
}

std::string HoursHeader(const std::vector<std::string>& variedNames) {
    std::string middle = ",replication,hour";
    for (const THourlyFigureInfo& f : HourlyFigures) middle += std::string(",") + f.Key;
    return TableHeader("point", variedNames, middle.c_str());
}

void AppendHourRows(std::string& out, uint64_t point, const std::vector<std::string>& values, uint32_t replication,
                    const THourlyValues& hours) {
    // Built once for all the day's rows: point 3, replication 2 and no varied values give "3,2,",
    // so the first row starts "3,2,0".
    std::string front;
    AppendNumber(front, point);
    for (const std::string& v : values) front += "," + v;
    front += ',';
    AppendNumber(front, replication);
    front += ',';
    for (size_t h = 0; h < HoursPerDay; ++h) {
        out += front;
        AppendNumber(out, h);
        for (const THourlyFigureInfo& f : HourlyFigures) {
            out += ',';
            AppendValue(out, HourFigure(hours[h], f.Figure));
        }
        out += '\n';
    }
}
