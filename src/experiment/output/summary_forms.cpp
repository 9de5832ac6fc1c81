// SPDX-License-Identifier: MIT
#include "output/summary_forms.h"

#include <algorithm>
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

// ---- version 1: a plain run -------------------------------------------------------------------

std::string PlainText(const TSweepSummary& summary) {
    const TPointSummary& p = summary.Points.front();
    const uint64_t days = p.Days;
    const std::string& percent = summary.Options.Confidence.Percent;
    std::string out;
    out += "Scenario:  " + PrintableText(summary.Run.ScenarioFile) + "\n";
    out += SeedLine(summary.Run.FirstSeed);
    // A shard's summary tells the days it holds, which need not start at day 0.
    if (days > 1)
        out += " (days use seeds " + std::to_string(ReplicationSeed(summary.Run.FirstSeed, p.FirstDay)) + " to " +
               std::to_string(ReplicationSeed(summary.Run.FirstSeed, static_cast<uint32_t>(p.FirstDay + days - 1))) +
               ", modulo 2^32)";
    out += "\n";
    out += "Days:      " + std::to_string(days);
    if (days > 0 && days < summary.Run.Replications && !summary.Interrupted)
        out += " (days " + std::to_string(p.FirstDay) + " to " + std::to_string(p.FirstDay + days - 1) + " of " +
               std::to_string(summary.Run.Replications) + ")";
    out += "\n\n";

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
               PadLeft(percent + "% CI low", numberWidth) + PadLeft(percent + "% CI high", numberWidth) +
               PadLeft("Days", 8) + "\n";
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

// The keys and columns of an interval at the summary's level: "ci95_low".
std::string IntervalKey(const TSweepSummary& s, const char* side) {
    return "ci" + s.Options.Confidence.Percent + "_" + side;
}

std::string FigureJson(const TSweepSummary& s, const TFigureSummary& f) {
    return "{\"n\": " + std::to_string(f.N) + ", \"mean\": " + ExactNumber(f.Mean, "null") +
           ", \"sd\": " + ExactNumber(f.Sd, "null") + ", \"" + IntervalKey(s, "low") +
           "\": " + ExactNumber(f.Low, "null") + ", \"" + IntervalKey(s, "high") +
           "\": " + ExactNumber(f.High, "null") + "}";
}

template <class TInfo, size_t N>
std::string FiguresJson(const TSweepSummary& s, const std::array<TFigureSummary, N>& figures,
                        const std::array<TInfo, N>& info, const std::string& indent) {
    std::string out = "{\n";
    for (size_t i = 0; i < N; ++i)
        out += indent + "  " + JsonString(info[i].Key) + ": " + FigureJson(s, figures[i]) + (i + 1 < N ? ",\n" : "\n");
    return out + indent + "}";
}

// The keys that say what the result is of.
std::string ProvenanceJson(const TSweepSummary& summary) {
    const TRunDescription& run = summary.Run;
    std::string out;
    out += "  \"program_version\": " + JsonString(run.ProgramVersion) + ",\n";
    out += "  \"interrupted\": " + std::string(summary.Interrupted ? "true" : "false") + ",\n";
    if (summary.Interrupted) out += "  \"days_planned\": " + std::to_string(summary.DaysPlanned) + ",\n";
    out += "  \"plan\": {\"seed\": " + std::to_string(run.FirstSeed) +
           ", \"replications\": " + std::to_string(run.Replications) + ", \"set\": " + JsonStringList(run.Sets) +
           ", \"vary\": " + JsonStringList(run.Varies) + ", \"by_hour\": " + (run.ByHour ? "true" : "false") + "},\n";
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
    out += "  \"confidence\": " + ExactNumber(summary.Options.Confidence.Level, "null") + ",\n";
    out += ProvenanceJson(summary);
    out += "  \"figures\": {\n";
    for (size_t i = 0; i < DailyFigureCount; ++i)
        out += "    " + JsonString(DailyFigures[i].Key) + ": " + FigureJson(summary, p.Daily[i]) +
               (i + 1 < DailyFigureCount ? ",\n" : "\n");
    out += "  }\n}\n";
    return out;
}

std::string PlainCsv(const TSweepSummary& summary) {
    const TPointSummary& p = summary.Points.front();
    std::string out = "scenario,seed,days,figure,n,mean,sd," + IntervalKey(summary, "low") + "," +
                      IntervalKey(summary, "high") + "\n";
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
    out += "  \"confidence\": " + ExactNumber(summary.Options.Confidence.Level, "null") + ",\n";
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
        out += "      \"figures\": " + FiguresJson(summary, p.Daily, DailyFigures, "      ") + ",\n";
        out += "      \"difference\": " +
               (p.Point == 1 ? std::string("null") : FiguresJson(summary, p.DailyDifference, DailyFigures, "      "));
        if (run.ByHour) {
            out += ",\n      \"hours\": [";
            for (size_t h = 0; h < p.Hours.size(); ++h) {
                out += h ? ",\n        {" : "\n        {";
                out += "\"hour\": " + std::to_string(h) + ",\n";
                out += "         \"figures\": " + FiguresJson(summary, p.Hours[h], HourlyFigures, "         ") + ",\n";
                out += "         \"difference\": " +
                       (p.Point == 1 ? std::string("null")
                                     : FiguresJson(summary, p.HourDifferences[h], HourlyFigures, "         ")) +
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
    out += "hour,figure,n,mean,sd," + IntervalKey(summary, "low") + "," + IntervalKey(summary, "high") +
           ",diff_n,diff_mean,diff_sd,diff_" + IntervalKey(summary, "low") + ",diff_" + IntervalKey(summary, "high") +
           "\n";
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
    out += "Scenario:  " + PrintableText(run.ScenarioFile) + "\n";
    out += SeedLine(run.FirstSeed) + " (day r of every point uses seed " + std::to_string(run.FirstSeed) +
           " + r, modulo 2^32)\n";
    out += "Days:      " + std::to_string(run.Replications) + " per point";
    // A shard holds part of the pairs: from a day of its first point to a day of its last.
    const bool part = std::any_of(summary.Points.begin(), summary.Points.end(),
                                  [&](const TPointSummary& p) { return p.Days != run.Replications; });
    if (part && !summary.Interrupted && !summary.Points.empty()) {
        const TPointSummary& first = summary.Points.front();
        const TPointSummary& last = summary.Points.back();
        uint64_t held = 0;
        for (const TPointSummary& p : summary.Points) held += p.Days;
        out += "; this part holds " + std::to_string(held) + " days, from day " + std::to_string(first.FirstDay) +
               " of point " + std::to_string(first.Point) + " to day " + std::to_string(last.FirstDay + last.Days - 1) +
               " of point " + std::to_string(last.Point);
    }
    out += "\n";
    if (!run.Sets.empty()) {
        out += "Set:       ";
        for (size_t i = 0; i < run.Sets.size(); ++i) out += (i ? " " : "") + run.Sets[i];
        out += "\n";
    }
    if (!run.VariedNames.empty()) {
        out += "Varied:    ";
        for (size_t i = 0; i < run.VariedNames.size(); ++i) out += (i ? ", " : "") + run.VariedNames[i];
        out += "\n";
    }
    (void)points;
    out += "\nMean \u00b1 half-width of the " + summary.Options.Confidence.Percent + "% interval, across days:\n";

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

bool UsesSweepForms(const TRunDescription& run) { return !run.Varies.empty() || run.ByHour; }

std::string SummaryText(const TSweepSummary& summary) {
    return UsesSweepForms(summary.Run) ? SweepText(summary) : PlainText(summary);
}

std::string SummaryJson(const TSweepSummary& summary) {
    return UsesSweepForms(summary.Run) ? SweepJson(summary) : PlainJson(summary);
}

std::string SummaryCsv(const TSweepSummary& summary) {
    return UsesSweepForms(summary.Run) ? SweepCsv(summary) : PlainCsv(summary);
}

std::string InterruptedLine(const TSweepSummary& summary) {
    return "interrupted after " + std::to_string(summary.DaysDone) + " of " + std::to_string(summary.DaysPlanned) +
           " days";
}
