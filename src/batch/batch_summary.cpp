/*
 * Gathers the figures of simulated days into running totals and writes the resulting summary as
 * text, JSON or CSV. Each day passes through TBatchTotals::Add, which reads its numbers by index
 * with DayFigure and feeds one accumulator per figure; Summary then condenses the accumulators
 * into a TBatchSummary, the input of the three writers. The index ties the parts together: a row
 * of the figure table, a case in DayFigure, an accumulator and a summary entry with the same
 * number mean the same figure. Numbers that are not finite are written as missing, in a form that
 * suits each format.
 */
#include "batch_summary.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "batch_runner.h"

// The position of a row is its index in DayFigure, so rows and cases must be moved or added
// together. Key names the figure in JSON and CSV, Label in the text table.
const std::array<TFigureInfo, FigureCount> Figures = {{
    {"total_vehicles", "Total Cars On The Road"},
    {"max_time_on_road", "Time For Cars On The Road (Max)"},
    {"avg_time_on_road", "Time For Cars On The Road (Avg)"},
    {"max_vehicles_on_road", "Number Of Cars On The Road (Max)"},
    {"avg_vehicles_on_road", "Number Of Cars On The Road (Avg)"},
    {"max_total_length", "Length Of Vehicles On The Road (Max)"},
    {"avg_total_length", "Length Of Vehicles On The Road (Avg)"},
    {"mean_vehicles_on_road", "Vehicles on the road, true mean"},
    {"mean_time_on_road", "Time on the road, true mean"},
    {"vehicles_left", "Vehicles that left"},
    {"people_crossed", "People who crossed"},
    {"longest_queue", "Longest queue of people"},
    {"turned_away_vehicles", "Vehicles turned away"},
}};

// Cases 0 to 6 come from the day's statistics, 7 to 12 from its minute sums. Any other index gives
// NaN, which the writers show as missing.
double DayFigure(const TDayFigures& day, size_t i) {
    const TSimStats& s = day.Stats;
    const TMinuteSums& d = day.Record.Day;
    switch (i) {
        case 0: return s.TotalVehicles;
        case 1: return s.MaxTimeOnRoad;
        case 2: return s.AvgTimeOnRoad;
        case 3: return s.MaxVehiclesOnRoad;
        case 4: return s.AvgVehiclesOnRoad;
        case 5: return s.MaxTotalLength;
        case 6: return s.AvgTotalLength;
        case 7: return MeanVehiclesOnRoad(d);
        case 8: return MeanTimeOnRoad(d);
        case 9: return static_cast<double>(d.VehiclesLeft);
        case 10: return static_cast<double>(d.PeopleCrossed);
        case 11: return d.LongestQueue;
        case 12: return static_cast<double>(d.VehiclesTurnedAway);
        default: return std::numeric_limits<double>::quiet_NaN();
    }
}

void TBatchTotals::Add(const TDayFigures& day) {
    ++Days;
    for (size_t i = 0; i < FigureCount; ++i) Accumulators[i].Add(DayFigure(day, i));
}

// Leaves the totals unchanged, so more days can be added afterwards. The file name and seed are
// only carried along for the heading.
TBatchSummary TBatchTotals::Summary(const std::string& scenarioFile, uint32_t firstSeed) const {
    TBatchSummary summary;
    summary.ScenarioFile = scenarioFile;
    summary.FirstSeed = firstSeed;
    summary.Days = Days;
    for (size_t i = 0; i < FigureCount; ++i) summary.Figures[i] = SummariseFigure(Accumulators[i]);
    return summary;
}

namespace {

// The shortest text that reads back as the same double; `missing` for NaN and infinities.
std::string Exact(double v, const char* missing) {
    // JSON has no NaN or infinity, so its writer passes "null" here; the CSV writer passes an
    // empty text.
    if (!std::isfinite(v)) return missing;
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

// Fixed decimals, independent of the locale.
std::string Fixed(double v, int decimals) {
    if (!std::isfinite(v)) return "-";
    // The largest double has 309 digits before the point; with a sign, a point and the two
    // decimals used here that is 313 characters, so the buffer suffices.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    std::string s(buffer, r.ptr);
    // -0.004 at two decimals becomes "-0.00" and loses its sign; "-0.01" holds another digit and
    // keeps it.
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);  // no "-0.00"
    return s;
}

// The size test comes first because width - s.size() would wrap round for a longer text, which is
// returned uncut.
std::string PadLeft(const std::string& s, size_t width) { return s.size() >= width ? s : std::string(width - s.size(), ' ') + s; }
std::string PadRight(const std::string& s, size_t width) { return s.size() >= width ? s : s + std::string(width - s.size(), ' '); }

std::string JsonString(const std::string& s) {
    std::string out = "\"";
    for (const char c : s) {
        // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and
        // count as control characters. As it is, they are copied unchanged.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[u >> 4];
            out += hex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// Quotes only when needed: a,b becomes "a,b", and a quote inside a field is doubled.
std::string CsvField(const std::string& s) {
    if (s.find_first_of(",\"\r\n") == std::string::npos) return s;
    std::string out = "\"";
    for (const char c : s) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

}  // namespace

std::string SummaryText(const TBatchSummary& summary) {
    std::string out;
    out += "Scenario:  " + summary.ScenarioFile + "\n";
    out += "Seed:      " + std::to_string(summary.FirstSeed);
    // The last seed can be below the first: 3 days from seed 4294967295 end at seed 1.
    if (summary.Days > 1)
        out += " (days use seeds " + std::to_string(summary.FirstSeed) + " to " +
               std::to_string(DaySeed(summary.FirstSeed, summary.Days - 1)) + ", modulo 2^32)";
    out += "\n";
    out += "Days:      " + std::to_string(summary.Days) + "\n\n";

    constexpr size_t labelWidth = 38;
    constexpr size_t numberWidth = 13;
    // One day has no spread to show, so its values stand alone: 12 prints as "12", 12.5 as
    // "12.50".
    if (summary.Days == 1) {
        for (size_t i = 0; i < FigureCount; ++i) {
            const double v = summary.Figures[i].Mean;
            const bool whole = std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15;
            out += PadRight(Figures[i].Label, labelWidth) + PadLeft(whole ? Fixed(v, 0) : Fixed(v, 2), numberWidth) + "\n";
        }
        return out;
    }
    out += PadRight("", labelWidth) + PadLeft("Mean", numberWidth) + PadLeft("SD", numberWidth) +
           PadLeft("95% CI low", numberWidth) + PadLeft("95% CI high", numberWidth) + PadLeft("Days", 8) + "\n";
    for (size_t i = 0; i < FigureCount; ++i) {
        const TFigureSummary& f = summary.Figures[i];
        out += PadRight(Figures[i].Label, labelWidth) + PadLeft(Fixed(f.Mean, 2), numberWidth) +
               PadLeft(Fixed(f.Sd, 2), numberWidth) + PadLeft(Fixed(f.Low, 2), numberWidth) +
               PadLeft(Fixed(f.High, 2), numberWidth) + PadLeft(std::to_string(f.N), 8) + "\n";
    }
    return out;
}

std::string SummaryJson(const TBatchSummary& summary) {
    std::string out = "{\n";
    out += "  \"format\": \"halvorne-batch summary\",\n";
    out += "  \"format_version\": 1,\n";
    out += "  \"scenario\": " + JsonString(summary.ScenarioFile) + ",\n";
    out += "  \"seed\": " + std::to_string(summary.FirstSeed) + ",\n";
    out += "  \"days\": " + std::to_string(summary.Days) + ",\n";
    // Fixed text, like the ci95 names here and in the CSV heading; it does not follow a change in
    // how SummariseFigure builds the interval.
    out += "  \"confidence\": 0.95,\n";
    out += "  \"figures\": {\n";
    for (size_t i = 0; i < FigureCount; ++i) {
        const TFigureSummary& f = summary.Figures[i];
        out += "    " + JsonString(Figures[i].Key) + ": {\"n\": " + std::to_string(f.N) +
               ", \"mean\": " + Exact(f.Mean, "null") + ", \"sd\": " + Exact(f.Sd, "null") +
               ", \"ci95_low\": " + Exact(f.Low, "null") + ", \"ci95_high\": " + Exact(f.High, "null") + "}";
        // JSON allows no comma after the last entry.
        out += i + 1 < FigureCount ? ",\n" : "\n";
    }
    out += "  }\n}\n";
    return out;
}

std::string SummaryCsv(const TBatchSummary& summary) {
    std::string out = "scenario,seed,days,figure,n,mean,sd,ci95_low,ci95_high\n";
    // The same for every row, so built once. Only the scenario name can need quoting; the figure
    // keys hold no commas or quotes.
    const std::string front =
        CsvField(summary.ScenarioFile) + "," + std::to_string(summary.FirstSeed) + "," + std::to_string(summary.Days) + ",";
    for (size_t i = 0; i < FigureCount; ++i) {
        const TFigureSummary& f = summary.Figures[i];
        // A missing number leaves its field empty but keeps the comma, so each row has the
        // heading's nine columns.
        out += front + Figures[i].Key + "," + std::to_string(f.N) + "," + Exact(f.Mean, "") + "," + Exact(f.Sd, "") +
               "," + Exact(f.Low, "") + "," + Exact(f.High, "") + "\n";
    }
    return out;
}
