// SPDX-License-Identifier: MIT
#include "output/summary_forms.h"

#include <charconv>
#include <cmath>

#include "output/json_text.h"
#include "plan/experiment_plan.h"
#include "printable_text.h"

namespace {

// Fixed decimals, independent of the locale.
std::string Fixed(double v, int decimals) {
    if (!std::isfinite(v)) return "-";
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    std::string s(buffer, r.ptr);
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);  // no "-0.00"
    return s;
}

// Terminal columns of a UTF-8 text: one per character.
size_t Columns(const std::string& s) {
    size_t n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

std::string PadLeft(const std::string& s, size_t width) {
    const size_t c = Columns(s);
    return c >= width ? s : std::string(width - c, ' ') + s;
}
std::string PadRight(const std::string& s, size_t width) {
    const size_t c = Columns(s);
    return c >= width ? s : s + std::string(width - c, ' ');
}

std::string HalfWidthCell(const TFigureSummary& f) {
    if (f.N == 0) return "-";
    if (f.N < 2) return Fixed(f.Mean, 2);
    return Fixed(f.Mean, 2) + " \u00b1 " + Fixed((f.High - f.Low) / 2, 2);
}

std::string SeedLine(uint32_t seed) { return "Seed:      " + std::to_string(seed); }

std::string ScenarioLine(const TRunDescription& run) {
    return "Scenario:  " + PrintableText(run.ScenarioFile) +
           (run.ScenarioChanged ? " (changed since its plan was saved)" : "") + "\n";
}

// ---- version 1: a plain run -------------------------------------------------------------------

std::string PlainText(const TSweepSummary& summary) {
    const TPointSummary& p = summary.Points.front();
    const uint64_t days = p.Days;
    std::string out;
    out += ScenarioLine(summary.Run);
    out += SeedLine(summary.Run.FirstSeed);
    if (days > 1)
        out += " (days use seeds " + std::to_string(summary.Run.FirstSeed) + " to " +
               std::to_string(ReplicationSeed(summary.Run.FirstSeed, static_cast<uint32_t>(days - 1))) +
               ", modulo 2^32)";
    out += "\n";
    out += "Days:      " + std::to_string(days) + "\n\n";

    constexpr size_t labelWidth = 38;
    constexpr size_t numberWidth = 13;
    if (days == 1) {
        for (size_t i = 0; i < DailyFigureCount; ++i) {
            const double v = p.Daily[i].Mean;
            const bool whole = std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15;
            out += PadRight(DailyFigures[i].Label, labelWidth) +
                   PadLeft(whole ? Fixed(v, 0) : Fixed(v, 2), numberWidth) + "\n";
        }
    } else {
        out += PadRight("", labelWidth) + PadLeft("Mean", numberWidth) + PadLeft("SD", numberWidth) +
               PadLeft("95% CI low", numberWidth) + PadLeft("95% CI high", numberWidth) + PadLeft("Days", 8) + "\n";
        for (size_t i = 0; i < DailyFigureCount; ++i) {
            const TFigureSummary& f = p.Daily[i];
            out += PadRight(DailyFigures[i].Label, labelWidth) + PadLeft(Fixed(f.Mean, 2), numberWidth) +
                   PadLeft(Fixed(f.Sd, 2), numberWidth) + PadLeft(Fixed(f.Low, 2), numberWidth) +
                   PadLeft(Fixed(f.High, 2), numberWidth) + PadLeft(std::to_string(f.N), 8) + "\n";
        }
    }
    if (summary.Interrupted) out += InterruptedLine(summary) + "\n";
    return out;
}

std::string FigureJson(const TFigureSummary& f) {
    return "{\"n\": " + std::to_string(f.N) + ", \"mean\": " + ExactNumber(f.Mean, "null") +
           ", \"sd\": " + ExactNumber(f.Sd, "null") + ", \"ci95_low\": " + ExactNumber(f.Low, "null") +
           ", \"ci95_high\": " + ExactNumber(f.High, "null") + "}";
}

template <class TInfo, size_t N>
std::string FiguresJson(const std::array<TFigureSummary, N>& figures, const std::array<TInfo, N>& info,
                        const std::string& indent) {
    std::string out = "{\n";
    for (size_t i = 0; i < N; ++i)
        out += indent + "  " + JsonString(info[i].Key) + ": " + FigureJson(figures[i]) + (i + 1 < N ? ",\n" : "\n");
    return out + indent + "}";
}

// The keys that say what the result is of.
std::string ProvenanceJson(const TSweepSummary& summary) {
    const TRunDescription& run = summary.Run;
    std::string out;
    out += "  \"program_version\": " + JsonString(run.ProgramVersion) + ",\n";
    out += "  \"interrupted\": " + std::string(summary.Interrupted ? "true" : "false") + ",\n";
    if (summary.Interrupted) out += "  \"days_planned\": " + std::to_string(summary.DaysPlanned) + ",\n";
    if (run.ScenarioChanged)
        out += "  \"scenario_changed\": {\"planned_sha256\": " + JsonString(run.ScenarioChanged->PlannedSha256) +
               ", \"sha256\": " + JsonString(run.ScenarioChanged->Sha256) + "},\n";
    out += "  \"plan\": {\"seed\": " + std::to_string(run.FirstSeed) +
           ", \"replications\": " + std::to_string(run.Replications) + ", \"set\": " + JsonStringList(run.Sets) +
           ", \"vary\": " + JsonStringList(run.Varies);
    if (run.Design)
        out += ", \"points\": {\"file\": " + JsonString(run.Design->FileName) +
               ", \"sha256\": " + JsonString(run.Design->Sha256) + "}";
    out += ", \"by_hour\": " + std::string(run.ByHour ? "true" : "false") + "},\n";
    out += ScenarioJson(run.Params, run.Schedule, "  ");
    return out;
}

std::string PlainJson(const TSweepSummary& summary) {
    const TPointSummary& p = summary.Points.front();
    std::string out = "{\n";
    out += "  \"format\": \"halvorne-batch summary\",\n";
    out += "  \"format_version\": 1,\n";
    out += "  \"scenario\": " + JsonString(summary.Run.ScenarioFile) + ",\n";
    out += "  \"seed\": " + std::to_string(summary.Run.FirstSeed) + ",\n";
    out += "  \"days\": " + std::to_string(p.Days) + ",\n";
    out += "  \"confidence\": 0.95,\n";
    out += ProvenanceJson(summary);
    out += "  \"figures\": {\n";
    for (size_t i = 0; i < DailyFigureCount; ++i)
        out += "    " + JsonString(DailyFigures[i].Key) + ": " + FigureJson(p.Daily[i]) +
               (i + 1 < DailyFigureCount ? ",\n" : "\n");
    out += "  }\n}\n";
    return out;
}

std::string PlainCsv(const TSweepSummary& summary) {
    const TPointSummary& p = summary.Points.front();
    std::string out = "scenario,seed,days,figure,n,mean,sd,ci95_low,ci95_high\n";
    const std::string front = CsvField(summary.Run.ScenarioFile) + "," + std::to_string(summary.Run.FirstSeed) +
                              "," + std::to_string(p.Days) + ",";
    for (size_t i = 0; i < DailyFigureCount; ++i) {
        const TFigureSummary& f = p.Daily[i];
        out += front + DailyFigures[i].Key + "," + std::to_string(f.N) + "," + ExactNumber(f.Mean, "") + "," +
               ExactNumber(f.Sd, "") + "," + ExactNumber(f.Low, "") + "," + ExactNumber(f.High, "") + "\n";
    }
    return out;
}

// ---- version 2: sweeps and hours ---------------------------------------------------------------

std::string SweepJson(const TSweepSummary& summary) {
    const TRunDescription& run = summary.Run;
    std::string out = "{\n";
    out += "  \"format\": \"halvorne-batch summary\",\n";
    out += "  \"format_version\": 2,\n";
    out += "  \"scenario\": " + JsonString(run.ScenarioFile) + ",\n";
    out += "  \"seed\": " + std::to_string(run.FirstSeed) + ",\n";
    out += "  \"days\": " + std::to_string(run.Replications) + ",\n";
    out += "  \"confidence\": 0.95,\n";
    out += ProvenanceJson(summary);
    out += "  \"varied\": " + JsonStringList(run.VariedNames) + ",\n";
    out += "  \"points\": [";
    for (size_t k = 0; k < summary.Points.size(); ++k) {
        const TPointSummary& p = summary.Points[k];
        out += k ? ",\n    {\n" : "\n    {\n";
        out += "      \"point\": " + std::to_string(p.Point) + ",\n";
        out += "      \"values\": {";
        for (size_t i = 0; i < p.Values.size(); ++i)
            out += std::string(i ? ", " : "") + JsonString(run.VariedNames[i]) + ": " + p.Values[i];
        out += "},\n";
        out += "      \"days\": " + std::to_string(p.Days) + ",\n";
        out += "      \"figures\": " + FiguresJson(p.Daily, DailyFigures, "      ") + ",\n";
        out += "      \"difference\": " +
               (p.Point == 1 ? std::string("null") : FiguresJson(p.DailyDifference, DailyFigures, "      "));
        if (run.ByHour) {
            out += ",\n      \"hours\": [";
            for (size_t h = 0; h < p.Hours.size(); ++h) {
                out += h ? ",\n        {" : "\n        {";
                out += "\"hour\": " + std::to_string(h) + ",\n";
                out += "         \"figures\": " + FiguresJson(p.Hours[h], HourlyFigures, "         ") + ",\n";
                out += "         \"difference\": " +
                       (p.Point == 1 ? std::string("null")
                                     : FiguresJson(p.HourDifferences[h], HourlyFigures, "         ")) +
                       "}";
            }
            out += "\n      ]";
        }
        out += "\n    }";
    }
    out += summary.Points.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}

std::string SweepCsv(const TSweepSummary& summary) {
    const TRunDescription& run = summary.Run;
    std::string out = "scenario,seed,days,point,";
    for (const std::string& name : run.VariedNames) out += CsvField(name) + ",";
    out += "hour,figure,n,mean,sd,ci95_low,ci95_high,diff_n,diff_mean,diff_sd,diff_ci95_low,diff_ci95_high\n";
    const auto row = [&out](const std::string& front, const std::string& hour, const char* key,
                            const TFigureSummary& f, const TFigureSummary* d) {
        out += front + hour + "," + key + "," + std::to_string(f.N) + "," + ExactNumber(f.Mean, "") + "," +
               ExactNumber(f.Sd, "") + "," + ExactNumber(f.Low, "") + "," + ExactNumber(f.High, "") + ",";
        if (d)
            out += std::to_string(d->N) + "," + ExactNumber(d->Mean, "") + "," + ExactNumber(d->Sd, "") + "," +
                   ExactNumber(d->Low, "") + "," + ExactNumber(d->High, "") + "\n";
        else
            out += ",,,,\n";
    };
    const std::string scenario = CsvField(run.ScenarioFile) + "," + std::to_string(run.FirstSeed) + ",";
    for (const TPointSummary& p : summary.Points) {
        std::string front = scenario + std::to_string(p.Days) + "," + std::to_string(p.Point) + ",";
        for (const std::string& v : p.Values) front += v + ",";
        const bool differs = p.Point > 1;
        for (size_t i = 0; i < DailyFigureCount; ++i)
            row(front, "", DailyFigures[i].Key, p.Daily[i], differs ? &p.DailyDifference[i] : nullptr);
        for (size_t h = 0; h < p.Hours.size(); ++h)
            for (size_t c = 0; c < HourlyFigureCount; ++c)
                row(front, std::to_string(h), HourlyFigures[c].Key, p.Hours[h][c],
                    differs ? &p.HourDifferences[h][c] : nullptr);
    }
    return out;
}

// A table laid out for an 80-column terminal.
struct TTable {
    std::vector<std::string> Heading;
    std::vector<std::vector<std::string>> Rows;
    std::vector<bool> LeftAligned;

    size_t Width() const {
        size_t total = 0;
        for (const size_t w : ColumnWidths()) total += w + 2;
        return total == 0 ? 0 : total - 2;
    }
    std::vector<size_t> ColumnWidths() const {
        std::vector<size_t> widths(Heading.size());
        for (size_t c = 0; c < Heading.size(); ++c) {
            widths[c] = Columns(Heading[c]);
            for (const auto& r : Rows) widths[c] = std::max(widths[c], Columns(r[c]));
        }
        return widths;
    }
    std::string Text() const {
        const std::vector<size_t> widths = ColumnWidths();
        std::string out;
        const auto line = [&](const std::vector<std::string>& cells) {
            std::string l;
            for (size_t c = 0; c < cells.size(); ++c) {
                if (c) l += "  ";
                const bool left = c < LeftAligned.size() && LeftAligned[c];
                l += left ? PadRight(cells[c], widths[c]) : PadLeft(cells[c], widths[c]);
            }
            while (!l.empty() && l.back() == ' ') l.pop_back();
            out += l + "\n";
        };
        line(Heading);
        for (const auto& r : Rows) line(r);
        return out;
    }
};

constexpr size_t TerminalWidth = 80;

// The figures of the tables, with their headings, as many as fit from the first.
template <class TFigure>
struct TMainFigure {
    TFigure Figure;
    const char* Heading;
};
constexpr TMainFigure<TDailyFigure> MainDailyFigures[] = {{TDailyFigure::MeanTimeOnRoad, "Time on road"},
                                                          {TDailyFigure::MeanVehiclesOnRoad, "Vehicles on road"},
                                                          {TDailyFigure::LongestQueue, "Longest queue"},
                                                          {TDailyFigure::PeopleCrossed, "People crossed"}};
constexpr TMainFigure<THourlyFigure> MainHourlyFigures[] = {{THourlyFigure::VehiclesEntered, "Entered"},
                                                            {THourlyFigure::MeanTimeOnRoad, "Time on road"},
                                                            {THourlyFigure::MeanPeopleWaiting, "Waiting"},
                                                            {THourlyFigure::HeldMinutes, "Held min"}};
// A figure every day gives: its n is the number of days, of a difference the days paired.
constexpr TDailyFigure EveryDayFigure = TDailyFigure::TotalVehicles;

std::string SweepText(const TSweepSummary& summary) {
    const TRunDescription& run = summary.Run;
    const uint64_t points = summary.Points.empty() ? 0 : summary.Points.back().Point;
    std::string out;
    out += ScenarioLine(run);
    out += SeedLine(run.FirstSeed) + " (day r of every point uses seed " + std::to_string(run.FirstSeed) +
           " + r, modulo 2^32)\n";
    out += "Days:      " + std::to_string(run.Replications) + " per point\n";
    if (!run.Sets.empty()) {
        out += "Set:       ";
        for (size_t i = 0; i < run.Sets.size(); ++i) out += (i ? " " : "") + run.Sets[i];
        out += "\n";
    }
    if (run.Design) out += "Points:    " + PrintableText(run.Design->FileName) + "\n";
    if (!run.VariedNames.empty()) {
        out += "Varied:    ";
        for (size_t i = 0; i < run.VariedNames.size(); ++i) out += (i ? ", " : "") + run.VariedNames[i];
        out += "\n";
    }
    (void)points;
    out += "\nMean \u00b1 half-width of the 95% interval, across days:\n";

    // The points with their values, then the figures; the values move to a table of their own
    // when both would not fit the width of a terminal.
    TTable values;
    values.Heading.push_back("Point");
    for (const std::string& name : run.VariedNames) values.Heading.push_back(name);
    for (const TPointSummary& p : summary.Points) {
        std::vector<std::string> r = {std::to_string(p.Point)};
        r.insert(r.end(), p.Values.begin(), p.Values.end());
        values.Rows.push_back(std::move(r));
    }
    const auto figureTable = [&](bool difference, bool withValues, size_t figureCount) {
        TTable t = withValues ? values : TTable{{"Point"}, {}, {}};
        if (!withValues)
            for (const TPointSummary& p : summary.Points) t.Rows.push_back({std::to_string(p.Point)});
        for (size_t f = 0; f < figureCount; ++f) t.Heading.push_back(MainDailyFigures[f].Heading);
        t.Heading.push_back("Days");
        std::vector<std::vector<std::string>> kept;
        for (size_t k = 0; k < summary.Points.size(); ++k) {
            const TPointSummary& p = summary.Points[k];
            if (difference && p.Point == 1) continue;
            std::vector<std::string> r = t.Rows[k];
            for (size_t f = 0; f < figureCount; ++f) {
                const size_t i = IndexOf(MainDailyFigures[f].Figure);
                r.push_back(HalfWidthCell(difference ? p.DailyDifference[i] : p.Daily[i]));
            }
            r.push_back(std::to_string(difference ? p.DailyDifference[IndexOf(EveryDayFigure)].N : p.Days));
            kept.push_back(std::move(r));
        }
        t.Rows = std::move(kept);
        return t;
    };
    // As many of the main figures as fit beside the values; else the values in a table of their
    // own and as many figures as fit beside the point number.
    bool together = true;
    size_t shown = std::size(MainDailyFigures);
    while (shown > 2 && figureTable(false, true, shown).Width() > TerminalWidth) --shown;
    if (figureTable(false, true, shown).Width() > TerminalWidth) {
        together = false;
        shown = std::size(MainDailyFigures);
        while (shown > 1 && figureTable(false, false, shown).Width() > TerminalWidth) --shown;
        out += "\n" + values.Text();
    }
    out += "\n" + figureTable(false, together, shown).Text();
    if (summary.Points.size() > 1 || (!summary.Points.empty() && summary.Points.front().Point > 1)) {
        out += "\nDifference to point 1 on the same days (common random numbers):\n\n";
        size_t differences = shown;
        while (differences > 1 && figureTable(true, together, differences).Width() > TerminalWidth) --differences;
        out += figureTable(true, together, differences).Text();
    }

    if (run.ByHour) {
        for (const TPointSummary& p : summary.Points) {
            out += "\nPoint " + std::to_string(p.Point) + " by hour (the hour that begins at that o'clock):\n\n";
            const auto hourTable = [&](size_t columns) {
                TTable t;
                t.Heading.push_back("Hour");
                for (size_t f = 0; f < columns; ++f) t.Heading.push_back(MainHourlyFigures[f].Heading);
                for (size_t h = 0; h < p.Hours.size(); ++h) {
                    std::vector<std::string> r = {std::to_string(h)};
                    for (size_t f = 0; f < columns; ++f)
                        r.push_back(HalfWidthCell(p.Hours[h][IndexOf(MainHourlyFigures[f].Figure)]));
                    t.Rows.push_back(std::move(r));
                }
                return t;
            };
            size_t columns = std::size(MainHourlyFigures);
            while (columns > 1 && hourTable(columns).Width() > TerminalWidth) --columns;
            const TTable t = hourTable(columns);
            out += t.Text();
        }
    }
    if (summary.Interrupted) out += "\n" + InterruptedLine(summary) + "\n";
    return out;
}

}  // namespace

bool UsesSweepForms(const TRunDescription& run) { return !run.Varies.empty() || run.Design || run.ByHour; }

std::string SummaryText(const TSweepSummary& summary) {
    return UsesSweepForms(summary.Run) ? SweepText(summary) : PlainText(summary);
}

std::string SummaryJson(const TSweepSummary& summary, bool version2) {
    return version2 || UsesSweepForms(summary.Run) ? SweepJson(summary) : PlainJson(summary);
}

std::string SummaryCsv(const TSweepSummary& summary, bool version2) {
    return version2 || UsesSweepForms(summary.Run) ? SweepCsv(summary) : PlainCsv(summary);
}

std::string InterruptedLine(const TSweepSummary& summary) {
    return "interrupted after " + std::to_string(summary.DaysDone) + " of " + std::to_string(summary.DaysPlanned) +
           " days";
}
