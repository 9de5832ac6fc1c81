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
    // NaN and infinity become a dash, so a mean, interval or ratio that could not be computed
    // still fills its cell in a text table.
    if (!std::isfinite(v)) return "-";
    // The longest finite double has 309 digits before the point; with a sign, the point and the at
    // most 4 decimals asked for here that is 315 characters, so 400 bytes hold any value.
    char buffer[400];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
    std::string s(buffer, r.ptr);
    // Works on the rounded text, not on the value: -0.001 at 2 decimals is first "-0.00" and then
    // "0.00", while "-0.01" contains a 1 and keeps its sign. It also turns "-0" into "0" when no
    // decimals are asked for.
    if (s.front() == '-' && s.find_first_not_of("-0.") == std::string::npos) s.erase(0, 1);  // no "-0.00"
    return s;
}

// Terminal columns of a UTF-8 text: one per character.
size_t Columns(const std::string& s) {
    // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx). The plus-minus
    // sign is two bytes, C2 B1, and counts once; padding by s.size() would shift each column that
    // follows such a cell by one.
    size_t n = 0;
    for (const char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

// Right-aligns a cell. A text at or over the width is returned whole, so a long number pushes its
// line out rather than losing digits. The test before the subtraction also keeps the unsigned
// width - c from wrapping round.
std::string PadLeft(const std::string& s, size_t width) {
    const size_t c = Columns(s);
    return c >= width ? s : std::string(width - c, ' ') + s;
}
// The left-aligned counterpart, with the same rule that nothing is cut. It is used for the labels
// of the plain form and for the columns that TTable marks as left-aligned.
std::string PadRight(const std::string& s, size_t width) {
    const size_t c = Columns(s);
    return c >= width ? s : s + std::string(width - c, ' ');
}

std::string HalfWidthCell(const TFigureSummary& f) {
    if (f.N == 0) return "-";
    if (f.N < 2) return Fixed(f.Mean, 2);
    return Fixed(f.Mean, 2) + " \u00b1 " + Fixed((f.High - f.Low) / 2, 2);
}

// Leaves the line open, without a line break, because both text forms go on to tell on the same
// line how days map to seeds.
std::string SeedLine(uint32_t seed) { return "Seed:      " + std::to_string(seed); }

// Unlike SeedLine this ends its own line. The file name comes from outside the program, so it
// passes through PrintableText before it reaches a terminal.
std::string ScenarioLine(const TRunDescription& run) {
    return "Scenario:  " + PrintableText(run.ScenarioFile) +
           (run.ScenarioChanged ? " (changed since its plan was saved)" : "") + "\n";
}

// The pooled ratio is not an entry of DailyFigures, so its label and key are kept here. The label
// serves the plain text form; the key names its rows in both CSV forms, which keeps them the same
// for a reader of either.
constexpr const char* PooledLabel = "Time on the road, pooled";
constexpr const char* PooledKey = "pooled_time_on_road";

// Compares the point's own number, not its index in Points. The two can differ when a summary
// holds a part of the points, and then possibly no point is the baseline.
bool IsBaseline(const TSweepSummary& s, const TPointSummary& p) { return p.Point == s.Options.Baseline; }

// ---- version 1: a plain run -------------------------------------------------------------------

// With --until: the targets, and which points reached the most days before meeting them.
std::string UntilLines(const TSweepSummary& summary) {
    // Shared by the plain and the sweep text. Without targets it returns an empty string, so
    // callers can append it unconditionally.
    const TRunDescription& run = summary.Run;
    if (run.Until.empty()) return "";
    std::string out = "Until:     ";
    for (size_t i = 0; i < run.Until.size(); ++i) out += (i ? " " : "") + run.Until[i];
    out += "\n";
    // After an interruption an unmet target does not mean that --max-days was reached, so the
    // verdict is left out and just the targets are shown.
    if (summary.Interrupted) return out;
    // Collects the numbers of the points that fell short, such as "2, 5". An empty list means that
    // all targets were met, and a comma in it means more than one point, which picks "points" over
    // "point" below. A run of a single point gets a sentence without a number.
    std::string short_;
    for (const TPointSummary& p : summary.Points)
        if (!p.TargetsMet) short_ += (short_.empty() ? "" : ", ") + std::to_string(p.Point);
    if (short_.empty())
        out += "           every target met\n";
    else if (summary.Points.size() == 1)
        out += "           --max-days " + std::to_string(run.MaxDays) + " reached before every target was met\n";
    else
        out += "           --max-days " + std::to_string(run.MaxDays) + " reached before every target was met: point" +
               (short_.find(',') == std::string::npos ? " " : "s ") + short_ + "\n";
    return out;
}

// Text of a run with one point. It reads Points.front(), so the summary must hold at least one
// point; further points would not be shown, which is why SummaryText sends varied runs to
// SweepText.
std::string PlainText(const TSweepSummary& summary) {
    const TPointSummary& p = summary.Points.front();
    // The days this point really has, not the days planned. The value chooses the layout: exactly
    // one day gives a list of values, any other number, zero included, gives the table with means
    // and intervals.
    const uint64_t days = p.Days;
    const std::string& percent = summary.Options.Confidence.Percent;
    std::string out;
    out += ScenarioLine(summary.Run);
    out += SeedLine(summary.Run.FirstSeed);
    // A shard's summary tells the days it holds, which need not start at day 0.
    if (days > 1)
        out += " (days use seeds " + std::to_string(ReplicationSeed(summary.Run.FirstSeed, p.FirstDay)) + " to " +
               std::to_string(ReplicationSeed(summary.Run.FirstSeed, static_cast<uint32_t>(p.FirstDay + days - 1))) +
               ", modulo 2^32)";
    out += "\n";
    out += "Days:      " + std::to_string(days);
    // Tells the range when the summary holds part of the plan: FirstDay 10 with 5 days of 20 reads
    // "(days 10 to 14 of 20)". An interrupted run has its own closing line, and with --until the
    // number of days is not fixed beforehand, so neither gets this text. The test for days > 0
    // keeps days - 1 from wrapping.
    if (days > 0 && days < summary.Run.Replications && !summary.Interrupted && summary.Run.Until.empty())
        out += " (days " + std::to_string(p.FirstDay) + " to " + std::to_string(p.FirstDay + days - 1) + " of " +
               std::to_string(summary.Run.Replications) + ")";
    out += "\n" + UntilLines(summary) + "\n";

    // The widths are shared by the one-day list, the table and the pooled line, so the pooled
    // value lines up under the figures in both layouts.
    constexpr size_t labelWidth = 38;
    constexpr size_t numberWidth = 13;
    if (days == 1) {
        for (size_t i = 0; i < DailyFigureCount; ++i) {
            const double v = p.Daily[i].Mean;
            // With one day the mean is the day's own value, so counts can be shown without
            // decimals: 1234 prints as "1234" and 12.5 as "12.50". The isfinite test comes first,
            // and a value that fails it ends as a dash in Fixed.
            const bool whole = std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15;
            out += PadRight(DailyFigures[i].Label, labelWidth) +
                   PadLeft(whole ? Fixed(v, 0) : Fixed(v, 2), numberWidth) + "\n";
        }
    } else {
        out += PadRight("", labelWidth) + PadLeft("Mean", numberWidth) + PadLeft("SD", numberWidth) +
               PadLeft(percent + "% CI low", numberWidth) + PadLeft(percent + "% CI high", numberWidth) +
               PadLeft("Days", 8) + "\n";
        for (size_t i = 0; i < DailyFigureCount; ++i) {
            // A figure's N can be below the point's days when some days give no value for it,
            // hence a Days column on each row instead of one number for the table.
            const TFigureSummary& f = p.Daily[i];
            out += PadRight(DailyFigures[i].Label, labelWidth) + PadLeft(Fixed(f.Mean, 2), numberWidth) +
                   PadLeft(Fixed(f.Sd, 2), numberWidth) + PadLeft(Fixed(f.Low, 2), numberWidth) +
                   PadLeft(Fixed(f.High, 2), numberWidth) + PadLeft(std::to_string(f.N), 8) + "\n";
        }
    }
    // The pooled time on the road, with its interval, after today's lines.
    const TRatioSummary& pooled = p.Pooled;
    // The pooled estimate has no SD across days, so its SD cell is a dash in the table. That cell
    // must stay, or the interval and the days would slide one column to the left.
    if (days == 1)
        out += PadRight(PooledLabel, labelWidth) + PadLeft(Fixed(pooled.Estimate, 2), numberWidth) + "\n";
    else
        out += PadRight(PooledLabel, labelWidth) + PadLeft(Fixed(pooled.Estimate, 2), numberWidth) +
               PadLeft("-", numberWidth) + PadLeft(Fixed(pooled.Low, 2), numberWidth) +
               PadLeft(Fixed(pooled.High, 2), numberWidth) + PadLeft(std::to_string(pooled.Days), 8) + "\n";
    // Both tests are needed: the first says that quantiles were asked for, the second that the
    // point carries them. A list that is not empty is indexed for each daily figure below, so it
    // must have DailyFigureCount entries.
    if (!summary.Options.Quantiles.empty() && !p.DailyQuantiles.empty()) {
        out += "\nQuantiles across days (type 7, as numpy and R give them):\n\n" + PadRight("", labelWidth);
        for (const TQuantileLevel& l : summary.Options.Quantiles) out += PadLeft(l.Text, numberWidth);
        out += "\n";
        for (size_t i = 0; i < DailyFigureCount; ++i) {
            out += PadRight(DailyFigures[i].Label, labelWidth);
            for (const double q : p.DailyQuantiles[i]) out += PadLeft(Fixed(q, 2), numberWidth);
            out += "\n";
        }
    }
    // InterruptedLine adds no line break of its own, so each caller supplies one.
    if (summary.Interrupted) out += InterruptedLine(summary) + "\n";
    return out;
}

// The keys and columns of an interval at the summary's level: "ci95_low".
std::string IntervalKey(const TSweepSummary& s, const char* side) {
    // Uses the level's text as it was given and not the number, so no rounding can creep into a
    // key. JSON keys and CSV headings both come from here and therefore agree.
    return "ci" + s.Options.Confidence.Percent + "_" + side;
}

// What a figure's object has beyond today's keys, each after them: its quantiles, the common
// random numbers' variance ratio of a difference, the p-values of a comparison.
struct TFigureExtra {
    // All four are borrowed pointers into the summary, and null means that the key is left out.
    // The members are filled by position at the places of use, so changing their order would
    // silently swap same-typed values such as Crn and P.
    const TQuantiles* Quantiles = nullptr;
    const double* Crn = nullptr;
    const double* P = nullptr;
    // Goes together with P: FigureJson tests P alone and then reads both, so a caller that sets
    // one must set the other.
    const double* PHolm = nullptr;
};

// Writes one figure's object on a single line. The first keys are written whatever `extra` holds,
// with null for a number that does not exist, so a reader can count on them; the optional keys
// follow.
std::string FigureJson(const TSweepSummary& s, const TFigureSummary& f, const TFigureExtra& extra = {}) {
    std::string out = "{\"n\": " + std::to_string(f.N) + ", \"mean\": " + ExactNumber(f.Mean, "null") +
                      ", \"sd\": " + ExactNumber(f.Sd, "null") + ", \"" + IntervalKey(s, "low") +
                      "\": " + ExactNumber(f.Low, "null") + ", \"" + IntervalKey(s, "high") +
                      "\": " + ExactNumber(f.High, "null");
    if (extra.Quantiles) {
        out += ", \"quantiles\": {";
        // Walks the levels that were asked for, not the values at hand. A level past the end of
        // the list gets NAN, which is written as null, so each object has the same quantile keys.
        // The level's own text is the key.
        for (size_t k = 0; k < s.Options.Quantiles.size(); ++k)
            out += std::string(k ? ", " : "") + JsonString(s.Options.Quantiles[k].Text) + ": " +
                   ExactNumber(k < extra.Quantiles->size() ? (*extra.Quantiles)[k] : NAN, "null");
        out += "}";
    }
    if (extra.Crn) out += ", \"crn_factor\": " + ExactNumber(*extra.Crn, "null");
    if (extra.P)
        out += ", \"p\": " + ExactNumber(*extra.P, "null") + ", \"p_holm\": " + ExactNumber(*extra.PHolm, "null");
    return out + "}";
}

// The figures of a list, each with `extra(i)`.
template <class TInfo, size_t N, class TExtra>
std::string FiguresJson(const TSweepSummary& s, const std::array<TFigureSummary, N>& figures,
                        const std::array<TInfo, N>& info, const std::string& indent, TExtra&& extra) {
    // `indent` is that of the line holding the object's key: the opening brace continues that
    // line, members go two spaces deeper and the closing brace returns to `indent`. No line break
    // follows it, because the caller decides whether a comma comes next.
    std::string out = "{\n";
    // N is taken from both arrays, so a list of hourly figures paired with the daily names does
    // not compile. `extra` is called once per figure; the struct it returns is a temporary, but
    // its pointers lead into the summary, which outlives the call.
    for (size_t i = 0; i < N; ++i)
        out += indent + "  " + JsonString(info[i].Key) + ": " + FigureJson(s, figures[i], extra(i)) +
               (i + 1 < N ? ",\n" : "\n");
    return out + indent + "}";
}
template <class TInfo, size_t N>
std::string FiguresJson(const TSweepSummary& s, const std::array<TFigureSummary, N>& figures,
                        const std::array<TInfo, N>& info, const std::string& indent) {
    return FiguresJson(s, figures, info, indent, [](size_t) { return TFigureExtra{}; });
}

// A quantile list when the summary has quantiles.
const TQuantiles* QuantilesOf(const TSweepSummary& s, const std::vector<TQuantiles>& list, size_t i) {
    // Returns null both when no quantiles were asked for and when the list is too short for `i`.
    // The JSON then leaves the key out, whereas the CSV writes empty cells to keep its columns.
    return s.Options.Quantiles.empty() || i >= list.size() ? nullptr : &list[i];
}

// The pooled ratio in the shape of a figure's object, with two differences: "vehicles" gives the
// denominator it was divided by, and the spread is a standard error, "se", where a daily figure
// has "sd".
std::string RatioJson(const TSweepSummary& s, const TRatioSummary& r) {
    return "{\"time_on_road\": {\"n\": " + std::to_string(r.Days) +
           ", \"vehicles\": " + ExactNumber(r.Denominator, "null") + ", \"mean\": " + ExactNumber(r.Estimate, "null") +
           ", \"se\": " + ExactNumber(r.Se, "null") + ", \"" + IntervalKey(s, "low") +
           "\": " + ExactNumber(r.Low, "null") + ", \"" + IntervalKey(s, "high") +
           "\": " + ExactNumber(r.High, "null") + "}}";
}

// The keys that say what the result is of.
std::string ProvenanceJson(const TSweepSummary& summary) {
    // Builds a run of members in the middle of the top-level object, shared by both JSON versions.
    // Each caller appends its next key directly, so the text must end with a comma and a line
    // break; its last piece comes from ScenarioJson, which therefore has to provide them.
    const TRunDescription& run = summary.Run;
    std::string out;
    out += "  \"program_version\": " + JsonString(run.ProgramVersion) + ",\n";
    out += "  \"interrupted\": " + std::string(summary.Interrupted ? "true" : "false") + ",\n";
    // The planned days are needed just when fewer were done, so a complete run's summary carries
    // no such key.
    if (summary.Interrupted) out += "  \"days_planned\": " + std::to_string(summary.DaysPlanned) + ",\n";
    if (run.ScenarioChanged)
        out += "  \"scenario_changed\": {\"planned_sha256\": " + JsonString(run.ScenarioChanged->PlannedSha256) +
               ", \"sha256\": " + JsonString(run.ScenarioChanged->Sha256) + "},\n";
    // The plan stays on one line, and its optional parts each bring their own leading comma. The
    // closing brace can thus follow whichever part came last.
    out += "  \"plan\": {\"seed\": " + std::to_string(run.FirstSeed) +
           ", \"replications\": " + std::to_string(run.Replications) + ", \"set\": " + JsonStringList(run.Sets) +
           ", \"vary\": " + JsonStringList(run.Varies);
    if (run.Design)
        out += ", \"points\": {\"file\": " + JsonString(run.Design->FileName) +
               ", \"sha256\": " + JsonString(run.Design->Sha256) + "}";
    out += ", \"by_hour\": " + std::string(run.ByHour ? "true" : "false");
    // The two keys travel together, since --max-days has a meaning only as the limit of a run with
    // targets.
    if (!run.Until.empty())
        out += ", \"until\": " + JsonStringList(run.Until) + ", \"max_days\": " + std::to_string(run.MaxDays);
    out += "},\n";
    out += ScenarioJson(run.Params, run.Schedule, "  ");
    return out;
}

// Version 1 of the JSON, for one point; like PlainText it needs Points to be non-empty. Its "days"
// are those the point really has, while SweepJson gives the planned number at the top and the real
// one per point.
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
    // The braces around QuantilesOf below build a TFigureExtra with just the quantiles set, so
    // version 1 figures have no variance ratio or p-values.
    out += "  \"figures\": {\n";
    for (size_t i = 0; i < DailyFigureCount; ++i)
        out += "    " + JsonString(DailyFigures[i].Key) + ": " +
               FigureJson(summary, p.Daily[i], {QuantilesOf(summary, p.DailyQuantiles, i)}) +
               (i + 1 < DailyFigureCount ? ",\n" : "\n");
    out += "  },\n";
    out += "  \"pooled\": " + RatioJson(summary, p.Pooled);
    // "pooled" leaves its line open, so this key brings the comma and line break in front of it.
    // Without targets the object closes straight after "pooled" and no trailing comma remains.
    if (!summary.Run.Until.empty()) out += ",\n  \"targets_met\": " + std::string(p.TargetsMet ? "true" : "false");
    out += "\n}\n";
    return out;
}

// One row per figure, with the run's scenario, seed and days repeated on each, so a row can be
// understood alone.
std::string PlainCsv(const TSweepSummary& summary) {
    const TPointSummary& p = summary.Points.front();
    std::string out =
        "scenario,seed,days,figure,n,mean,sd," + IntervalKey(summary, "low") + "," + IntervalKey(summary, "high");
    for (const TQuantileLevel& l : summary.Options.Quantiles) out += ",q" + l.Text;
    out += "\n";
    const std::string front = CsvField(summary.Run.ScenarioFile) + "," + std::to_string(summary.Run.FirstSeed) +
                              "," + std::to_string(p.Days) + ",";
    // Each cell writes its comma first and there is one per level even when `q` is null. The
    // number of fields in a row therefore matches the heading, whether the quantiles exist or not.
    const auto quantiles = [&](const TQuantiles* q) {
        for (size_t k = 0; k < summary.Options.Quantiles.size(); ++k)
            out += "," + (q && k < q->size() ? ExactNumber((*q)[k], "") : std::string());
    };
    for (size_t i = 0; i < DailyFigureCount; ++i) {
        const TFigureSummary& f = p.Daily[i];
        out += front + DailyFigures[i].Key + "," + std::to_string(f.N) + "," + ExactNumber(f.Mean, "") + "," +
               ExactNumber(f.Sd, "") + "," + ExactNumber(f.Low, "") + "," + ExactNumber(f.High, "");
        quantiles(QuantilesOf(summary, p.DailyQuantiles, i));
        out += "\n";
    }
    // The pooled time on the road after today's rows: its sd has no meaning, its se is in JSON.
    const TRatioSummary& r = p.Pooled;
    // The two commas in a row after the estimate are the empty sd field. With an estimate of 4.5
    // and limits 4 and 5 the fields read 4.5, nothing, 4, 5.
    out += front + PooledKey + "," + std::to_string(r.Days) + "," + ExactNumber(r.Estimate, "") + ",," +
           ExactNumber(r.Low, "") + "," + ExactNumber(r.High, "");
    quantiles(nullptr);
    out += "\n";
    return out;
}

// ---- version 2: sweeps and hours ---------------------------------------------------------------

std::string SweepJson(const TSweepSummary& summary) {
    // Version 2 of the JSON, for any number of points, with or without hours. List elements write
    // their separator before themselves, so no look-ahead for the last element is needed.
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
    // The key appears just when the baseline is not point 1, so a reader has to take a missing
    // "baseline" as 1.
    if (summary.Options.Baseline != 1) out += "  \"baseline\": " + std::to_string(summary.Options.Baseline) + ",\n";
    out += "  \"points\": [";
    for (size_t k = 0; k < summary.Points.size(); ++k) {
        const TPointSummary& p = summary.Points[k];
        out += k ? ",\n    {\n" : "\n    {\n";
        out += "      \"point\": " + std::to_string(p.Point) + ",\n";
        out += "      \"values\": {";
        // Values[i] belongs to VariedNames[i], so both lists must have the same order and length.
        // The name is quoted but the value is put in as it stands, so its text must already be
        // valid JSON.
        for (size_t i = 0; i < p.Values.size(); ++i)
            out += std::string(i ? ", " : "") + JsonString(run.VariedNames[i]) + ": " + p.Values[i];
        out += "},\n";
        out += "      \"days\": " + std::to_string(p.Days) + ",\n";
        // A difference of the baseline to itself tells nothing, so "difference" is null for it, at
        // the day level and in each hour. The key stays, and the points all have the same shape.
        const bool baseline = IsBaseline(summary, p);
        out += "      \"figures\": " +
               FiguresJson(summary, p.Daily, DailyFigures, "      ",
                           [&](size_t i) { return TFigureExtra{QuantilesOf(summary, p.DailyQuantiles, i)}; }) +
               ",\n";
        out += "      \"difference\": " +
               (baseline ? std::string("null")
                         : FiguresJson(summary, p.DailyDifference, DailyFigures, "      ", [&](size_t i) {
                               return TFigureExtra{QuantilesOf(summary, p.DailyDifferenceQuantiles, i), &p.DailyCrn[i]};
                           }));
        if (run.ByHour) {
            out += ",\n      \"hours\": [";
            // The index is the hour written out. For a point other than the baseline,
            // HourDifferences is read at the same index and must be as long as Hours; the
            // quantiles, variance ratios and pooled ratios are checked for length instead and may
            // be missing.
            for (size_t h = 0; h < p.Hours.size(); ++h) {
                out += h ? ",\n        {" : "\n        {";
                out += "\"hour\": " + std::to_string(h) + ",\n";
                const auto hourQuantiles = [&](const std::vector<std::vector<TQuantiles>>& list, size_t f) {
                    return h < list.size() ? QuantilesOf(summary, list[h], f) : nullptr;
                };
                out += "         \"figures\": " +
                       FiguresJson(summary, p.Hours[h], HourlyFigures, "         ",
                                   [&](size_t f) { return TFigureExtra{hourQuantiles(p.HourQuantiles, f)}; }) +
                       ",\n";
                out +=
                    "         \"difference\": " +
                    (baseline ? std::string("null")
                              : FiguresJson(summary, p.HourDifferences[h], HourlyFigures, "         ", [&](size_t f) {
                                    return TFigureExtra{hourQuantiles(p.HourDifferenceQuantiles, f),
                                                        h < p.HourCrn.size() ? &p.HourCrn[h][f] : nullptr};
                                }));
                if (h < p.HourPooled.size()) out += ",\n         \"pooled\": " + RatioJson(summary, p.HourPooled[h]);
                out += "}";
            }
            out += "\n      ]";
        }
        out += ",\n      \"pooled\": " + RatioJson(summary, p.Pooled);
        if (!run.Until.empty()) out += ",\n      \"targets_met\": " + std::string(p.TargetsMet ? "true" : "false");
        out += "\n    }";
    }
    // Keeps an empty list as "[]" on one line, since no element has opened a new line by then.
    out += summary.Points.empty() ? "]" : "\n  ]";
    // Depends on the option and not on the list: a summary that was asked for comparisons but has
    // no pairs gets an empty list, which differs from one where none were asked for.
    if (summary.Options.CompareAll) {
        out += ",\n  \"comparisons\": [";
        for (size_t k = 0; k < summary.Comparisons.size(); ++k) {
            // A pair holds its figures and, in arrays of the same index, the raw p-values and
            // those adjusted by Holm's method. The two nulls in the braces below skip Quantiles
            // and Crn, so the p-values land in the right members.
            const TComparison& c = summary.Comparisons[k];
            out += k ? ",\n    {" : "\n    {";
            out += "\"points\": [" + std::to_string(c.First) + ", " + std::to_string(c.Second) + "],\n";
            out += "     \"figures\": " + FiguresJson(summary, c.Daily, DailyFigures, "     ", [&](size_t i) {
                       return TFigureExtra{nullptr, nullptr, &c.P[i], &c.PHolm[i]};
                   });
            if (run.ByHour) {
                out += ",\n     \"hours\": [";
                // Hours, HourP and HourPHolm are read with the same hour and figure index, so they
                // must be of equal shape.
                for (size_t h = 0; h < c.Hours.size(); ++h) {
                    out += h ? ",\n       {" : "\n       {";
                    out += "\"hour\": " + std::to_string(h) + ", \"figures\": " +
                           FiguresJson(summary, c.Hours[h], HourlyFigures, "        ",
                                       [&](size_t f) {
                                           return TFigureExtra{nullptr, nullptr, &c.HourP[h][f], &c.HourPHolm[h][f]};
                                       }) +
                           "}";
                }
                out += "\n     ]";
            }
            out += "}";
        }
        out += summary.Comparisons.empty() ? "]" : "\n  ]";
    }
    out += "\n}\n";
    return out;
}

// All kinds of row share one heading: figures of a day, figures of an hour, pooled ratios and
// compared pairs. A kind without a value for some column leaves it empty, so whoever adds a column
// must extend each of the row writers below.
std::string SweepCsv(const TSweepSummary& summary) {
    const TRunDescription& run = summary.Run;
    std::string out = "scenario,seed,days,point,";
    for (const std::string& name : run.VariedNames) out += CsvField(name) + ",";
    out += "hour,figure,n,mean,sd," + IntervalKey(summary, "low") + "," + IntervalKey(summary, "high") +
           ",diff_n,diff_mean,diff_sd,diff_" + IntervalKey(summary, "low") + ",diff_" + IntervalKey(summary, "high");
    // What later versions added, after today's columns.
    out += ",diff_crn_factor";
    const std::vector<TQuantileLevel>& levels = summary.Options.Quantiles;
    // The quantiles of all levels come first and those of the differences after them, not in
    // turns. The order in which `row` calls quantileFields must match this.
    for (const TQuantileLevel& l : levels) out += ",q" + l.Text;
    for (const TQuantileLevel& l : levels) out += ",diff_q" + l.Text;
    if (summary.Options.CompareAll) out += ",compared_to,p,p_holm";
    out += "\n";
    // Writes five fields with four commas between them and none at the ends. The null case writes
    // just the four commas, which are five empty fields, so the caller handles separators the same
    // way in both cases.
    const auto summaryFields = [&out](const TFigureSummary* f) {
        if (f)
            out += std::to_string(f->N) + "," + ExactNumber(f->Mean, "") + "," + ExactNumber(f->Sd, "") + "," +
                   ExactNumber(f->Low, "") + "," + ExactNumber(f->High, "");
        else
            out += ",,,,";
    };
    const auto quantileFields = [&](const TQuantiles* q) {
        for (size_t k = 0; k < levels.size(); ++k)
            out += "," + (q && k < q->size() ? ExactNumber((*q)[k], "") : std::string());
    };
    // Writes a row for one figure of one point. `d`, `crn`, `q` and `dq` may each be null and then
    // leave their columns empty.
    const auto row = [&](const std::string& front, const std::string& hour, const char* key, const TFigureSummary& f,
                         const TFigureSummary* d, const double* crn, const TQuantiles* q, const TQuantiles* dq) {
        out += front + hour + "," + key + ",";
        summaryFields(&f);
        out += ",";
        summaryFields(d);
        // The ratio needs a difference to belong to. The daily call passes a pointer to it for the
        // baseline too, and it is the null `d` that keeps that cell empty.
        out += "," + (d && crn ? ExactNumber(*crn, "") : std::string());
        quantileFields(q);
        quantileFields(dq);
        // Three empty fields for compared_to, p and p_holm, which are filled by the rows of pairs
        // alone.
        if (summary.Options.CompareAll) out += ",,,";
        out += "\n";
    };
    const std::string scenario = CsvField(run.ScenarioFile) + "," + std::to_string(run.FirstSeed) + ",";
    // The leading columns of a point up to and including the comma before "hour". Scenario and
    // seed are the same for the whole summary and are therefore built once, outside. Values has to
    // follow the order of VariedNames, as the heading lists those.
    const auto frontOf = [&](const TPointSummary& p) {
        std::string front = scenario + std::to_string(p.Days) + "," + std::to_string(p.Point) + ",";
        for (const std::string& v : p.Values) front += v + ",";
        return front;
    };
    const auto hourQuantiles = [&](const std::vector<std::vector<TQuantiles>>& list, size_t h, size_t c) {
        return h < list.size() ? QuantilesOf(summary, list[h], c) : nullptr;
    };
    // A point's daily rows come first, with an empty hour, then its rows by hour. Hours decides
    // how many there are, so a run without hours adds none.
    for (const TPointSummary& p : summary.Points) {
        const std::string front = frontOf(p);
        const bool differs = !IsBaseline(summary, p);
        for (size_t i = 0; i < DailyFigureCount; ++i)
            row(front, "", DailyFigures[i].Key, p.Daily[i], differs ? &p.DailyDifference[i] : nullptr, &p.DailyCrn[i],
                QuantilesOf(summary, p.DailyQuantiles, i), QuantilesOf(summary, p.DailyDifferenceQuantiles, i));
        for (size_t h = 0; h < p.Hours.size(); ++h)
            for (size_t c = 0; c < HourlyFigureCount; ++c)
                row(front, std::to_string(h), HourlyFigures[c].Key, p.Hours[h][c],
                    differs ? &p.HourDifferences[h][c] : nullptr, h < p.HourCrn.size() ? &p.HourCrn[h][c] : nullptr,
                    hourQuantiles(p.HourQuantiles, h, c), hourQuantiles(p.HourDifferenceQuantiles, h, c));
    }
    // New rows after today's: the pooled time on the road of each point (and hour), its sd
    // empty (its se is in JSON), then every pair compared, the difference in the diff columns.
    const auto pooledRow = [&](const std::string& front, const std::string& hour, const TRatioSummary& r) {
        // After the high limit, the six commas open six empty fields: five for the difference and
        // one for diff_crn_factor. The quantile fields then bring their own commas.
        out += front + hour + "," + PooledKey + "," + std::to_string(r.Days) + "," + ExactNumber(r.Estimate, "") +
               ",," + ExactNumber(r.Low, "") + "," + ExactNumber(r.High, "") + ",,,,,,";
        quantileFields(nullptr);
        quantileFields(nullptr);
        if (summary.Options.CompareAll) out += ",,,";
        out += "\n";
    };
    for (const TPointSummary& p : summary.Points) {
        pooledRow(frontOf(p), "", p.Pooled);
        for (size_t h = 0; h < p.HourPooled.size(); ++h) pooledRow(frontOf(p), std::to_string(h), p.HourPooled[h]);
    }
    for (const TComparison& c : summary.Comparisons) {
        // A pair is filed under its second point: pair 1 and 3 gives rows with point 3, the values
        // of point 3 and compared_to 1. The point is searched by number because its place in
        // Points need not follow from it, and a pair whose second point is not in the summary gets
        // no rows.
        const auto second = std::find_if(summary.Points.begin(), summary.Points.end(),
                                         [&](const TPointSummary& p) { return p.Point == c.Second; });
        if (second == summary.Points.end()) continue;
        const std::string front = frontOf(*second);
        const auto compared = [&](const std::string& hour, const char* key, const TFigureSummary& d, double p,
                                  double holm) {
            // Of the six commas after the key, the first opens n, the next four open mean, sd, low
            // and high, and the sixth opens diff_n, where summaryFields goes on. The point's own
            // figures stay empty, as an earlier row already has them.
            out += front + hour + "," + key + ",,,,,,";
            summaryFields(&d);
            // Opens the diff_crn_factor field and leaves it empty.
            out += ",";
            quantileFields(nullptr);
            quantileFields(nullptr);
            out += "," + std::to_string(c.First) + "," + ExactNumber(p, "") + "," + ExactNumber(holm, "") + "\n";
        };
        for (size_t i = 0; i < DailyFigureCount; ++i) compared("", DailyFigures[i].Key, c.Daily[i], c.P[i], c.PHolm[i]);
        for (size_t h = 0; h < c.Hours.size(); ++h)
            for (size_t f = 0; f < HourlyFigureCount; ++f)
                compared(std::to_string(h), HourlyFigures[f].Key, c.Hours[h][f], c.HourP[h][f], c.HourPHolm[h][f]);
    }
    return out;
}

// A table laid out for an 80-column terminal.
struct TTable {
    // Its length sets the number of columns. Each row must have at least as many cells, since
    // ColumnWidths reads r[c] for each heading, and no more, since Text looks up a width for each
    // cell.
    std::vector<std::string> Heading;
    std::vector<std::vector<std::string>> Rows;
    // May be shorter than Heading: a column without an entry is right-aligned. The tables built
    // here leave it empty, so all their columns are right-aligned.
    std::vector<bool> LeftAligned;

    // Width of the widest possible line: the columns plus two spaces between them. Widths 5, 12
    // and 4 give 7 + 14 + 6 = 27, less the last gap 25. A table without columns gives 0 instead of
    // letting the unsigned subtraction wrap.
    size_t Width() const {
        size_t total = 0;
        for (const size_t w : ColumnWidths()) total += w + 2;
        return total == 0 ? 0 : total - 2;
    }
    std::vector<size_t> ColumnWidths() const {
        std::vector<size_t> widths(Heading.size());
        for (size_t c = 0; c < Heading.size(); ++c) {
            // Starts from the heading, so a column is at least as wide as its title even when
            // there are no rows.
            widths[c] = Columns(Heading[c]);
            for (const auto& r : Rows) widths[c] = std::max(widths[c], Columns(r[c]));
        }
        return widths;
    }
    std::string Text() const {
        const std::vector<size_t> widths = ColumnWidths();
        std::string out;
        const auto line = [&](const std::vector<std::string>& cells) {
            // Builds one line with two spaces between cells, the gap that Width counts. Spaces at
            // the end, left by a left-aligned or empty last cell, are removed before the line is
            // added.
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

// A limit for choosing the number of columns, not a hard cut: each search stops at a minimum
// number of figures, and a table still wider than this is printed as it is.
constexpr size_t TerminalWidth = 80;

// The figures of the tables, with their headings, as many as fit from the first.
template <class TFigure>
struct TMainFigure {
    // Pairs a figure with a short heading for tables, since the labels of the plain form are made
    // for a column of 38 characters.
    TFigure Figure;
    const char* Heading;
};
// The order is a ranking: when the width is short, figures are dropped from the end. The first
// entry is also the one figure shown in the quantile and pair tables, and the quantile table's
// title names the time on the road, so a new first entry would need a new title.
constexpr TMainFigure<TDailyFigure> MainDailyFigures[] = {{TDailyFigure::MeanTimeOnRoad, "Time on road"},
                                                          {TDailyFigure::MeanVehiclesOnRoad, "Vehicles on road"},
                                                          {TDailyFigure::LongestQueue, "Longest queue"},
                                                          {TDailyFigure::PeopleCrossed, "People crossed"}};
// Ranked in the same way: the hourly tables drop columns from the end until they fit.
constexpr TMainFigure<THourlyFigure> MainHourlyFigures[] = {{THourlyFigure::VehiclesEntered, "Entered"},
                                                            {THourlyFigure::MeanTimeOnRoad, "Time on road"},
                                                            {THourlyFigure::MeanPeopleWaiting, "Waiting"},
                                                            {THourlyFigure::HeldMinutes, "Held min"}};
// A figure every day gives: its n is the number of days, of a difference the days paired.
constexpr TDailyFigure EveryDayFigure = TDailyFigure::TotalVehicles;

// The readable form of a sweep: a head that describes the run, then tables of means, differences,
// hours, pooled ratios, variance ratios, quantiles and pairs. A table is left out when the run has
// nothing for it. It shows a selection of the figures; the JSON and CSV forms carry all of them.
std::string SweepText(const TSweepSummary& summary) {
    const TRunDescription& run = summary.Run;
    const uint64_t points = summary.Points.empty() ? 0 : summary.Points.back().Point;
    std::string out;
    out += ScenarioLine(run);
    out += SeedLine(run.FirstSeed) + " (day r of every point uses seed " + std::to_string(run.FirstSeed) +
           " + r, modulo 2^32)\n";
    if (run.Until.empty())
        out += "Days:      " + std::to_string(run.Replications) + " per point";
    else
        out += "Days:      in blocks of " + std::to_string(run.Replications) + ", at most " +
               std::to_string(run.MaxDays) + " per point (see the Days column)";
    // A shard holds part of the pairs: from a day of its first point to a day of its last.
    const bool part =
        run.Until.empty() && std::any_of(summary.Points.begin(), summary.Points.end(),
                                         [&](const TPointSummary& p) { return p.Days != run.Replications; });
    // Days differing from the plan can come from an interruption too, which has its own line at
    // the end, so this text is for a shard. The sentence relies on Points being in pair order.
    // With 10 days per point, days 6 to 9 of point 1 and days 0 to 4 of point 2 read as 9 days,
    // from day 6 of point 1 to day 4 of point 2.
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
    if (run.Design) out += "Points:    " + PrintableText(run.Design->FileName) + "\n";
    if (!run.VariedNames.empty()) {
        out += "Varied:    ";
        for (size_t i = 0; i < run.VariedNames.size(); ++i) out += (i ? ", " : "") + run.VariedNames[i];
        out += "\n";
    }
    (void)points;
    out += UntilLines(summary);
    out += "\nMean \u00b1 half-width of the " + summary.Options.Confidence.Percent + "% interval, across days:\n";

    // The points with their values, then the figures; the values move to a table of their own
    // when both would not fit the width of a terminal.
    TTable values;
    // Built once and used in two ways: copied as the left part of the figure table, or printed
    // alone when both do not fit. Its rows follow summary.Points, and figureTable depends on that
    // index.
    values.Heading.push_back("Point");
    for (const std::string& name : run.VariedNames) values.Heading.push_back(name);
    for (const TPointSummary& p : summary.Points) {
        std::vector<std::string> r = {std::to_string(p.Point)};
        r.insert(r.end(), p.Values.begin(), p.Values.end());
        values.Rows.push_back(std::move(r));
    }
    // Builds the table of figures or of differences with a given number of figures. The searches
    // for a fitting width call it repeatedly and measure the result, so the true cell widths count
    // and not an estimate.
    const auto figureTable = [&](bool difference, bool withValues, size_t figureCount) {
        TTable t = withValues ? values : TTable{{"Point"}, {}, {}};
        if (!withValues)
            for (const TPointSummary& p : summary.Points) t.Rows.push_back({std::to_string(p.Point)});
        for (size_t f = 0; f < figureCount; ++f) t.Heading.push_back(MainDailyFigures[f].Heading);
        t.Heading.push_back("Days");
        // Finished rows go to a list of their own because the baseline is skipped in a table of
        // differences. Erasing it from t.Rows while looping would break the match between row k
        // and point k.
        std::vector<std::vector<std::string>> kept;
        for (size_t k = 0; k < summary.Points.size(); ++k) {
            const TPointSummary& p = summary.Points[k];
            if (difference && IsBaseline(summary, p)) continue;
            std::vector<std::string> r = t.Rows[k];
            for (size_t f = 0; f < figureCount; ++f) {
                const size_t i = IndexOf(MainDailyFigures[f].Figure);
                r.push_back(HalfWidthCell(difference ? p.DailyDifference[i] : p.Daily[i]));
            }
            // A difference rests on the days that both points have, so its count is that of the
            // paired days, taken from a figure that no day lacks. The other table shows the
            // point's own days.
            r.push_back(std::to_string(difference ? p.DailyDifference[IndexOf(EveryDayFigure)].N : p.Days));
            kept.push_back(std::move(r));
        }
        t.Rows = std::move(kept);
        return t;
    };
    // As many of the main figures as fit beside the values; else the values in a table of their
    // own and as many figures as fit beside the point number.
    bool together = true;
    // Tries 4, 3 and then 2 figures beside the values. If even 2 are too wide, the values get
    // their own table and the search starts again from 4 with the point number alone, this time
    // down to 1.
    size_t shown = std::size(MainDailyFigures);
    while (shown > 2 && figureTable(false, true, shown).Width() > TerminalWidth) --shown;
    if (figureTable(false, true, shown).Width() > TerminalWidth) {
        together = false;
        shown = std::size(MainDailyFigures);
        while (shown > 1 && figureTable(false, false, shown).Width() > TerminalWidth) --shown;
        out += "\n" + values.Text();
    }
    out += "\n" + figureTable(false, together, shown).Text();
    // False when the baseline is the only point, as in a run that asks for hours without varying
    // anything. The two sections on differences are then skipped.
    const bool differences = std::any_of(summary.Points.begin(), summary.Points.end(),
                                         [&](const TPointSummary& p) { return !IsBaseline(summary, p); });
    const std::string baseline = std::to_string(summary.Options.Baseline);
    if (differences) {
        out += "\nDifference to point " + baseline + " on the same days (common random numbers):\n\n";
        // Starts from the number chosen above, so this table has no figure that the first one
        // lacks. It is measured again because minus signs and other half-widths can make its cells
        // wider.
        size_t shownDifferences = shown;
        while (shownDifferences > 1 && figureTable(true, together, shownDifferences).Width() > TerminalWidth)
            --shownDifferences;
        out += figureTable(true, together, shownDifferences).Text();
    }
    if (run.ByHour) {
        for (const TPointSummary& p : summary.Points) {
            out += "\nPoint " + std::to_string(p.Point) + " by hour (the hour that begins at that o'clock):\n\n";
            // One table per point, each with its own search for the width, so points with long
            // numbers may show fewer columns than others. Differences by hour are not printed
            // here; the JSON and CSV forms give them.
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
    // What later versions added, after today's tables.
    {
        // The same rule as in HalfWidthCell, a half-width from two days on, written out because
        // the pooled ratio has a type of its own. The number of vehicles is the ratio's
        // denominator.
        TTable t{{"Point", "Pooled", "Vehicles"}, {}, {}};
        for (const TPointSummary& p : summary.Points) {
            const TRatioSummary& r = p.Pooled;
            t.Rows.push_back(
                {std::to_string(p.Point),
                 r.Days < 2 ? Fixed(r.Estimate, 2) : Fixed(r.Estimate, 2) + " \u00b1 " + Fixed((r.High - r.Low) / 2, 2),
                 ExactNumber(r.Denominator, "-")});
        }
        out += "\nTime on the road of every vehicle that left, pooled across days:\n\n" + t.Text();
    }
    if (differences) {
        // A ratio above 1 means that using the same days helped: 4.00 says that independent days
        // would have given the difference four times the variance. The baseline has no difference
        // and no row, and a ratio that is not finite prints as a dash.
        TTable t{{"Point"}, {}, {}};
        for (const TMainFigure<TDailyFigure>& f : MainDailyFigures) t.Heading.push_back(f.Heading);
        for (const TPointSummary& p : summary.Points) {
            if (IsBaseline(summary, p)) continue;
            std::vector<std::string> r = {std::to_string(p.Point)};
            for (const TMainFigure<TDailyFigure>& f : MainDailyFigures)
                r.push_back(Fixed(p.DailyCrn[IndexOf(f.Figure)], 2));
            t.Rows.push_back(std::move(r));
        }
        out +=
            "\nWhat the pairing bought: the variance of the difference from independent days\n"
            "over that of the paired days:\n\n" +
            t.Text();
    }
    if (!summary.Options.Quantiles.empty()) {
        TTable t{{"Point"}, {}, {}};
        for (const TQuantileLevel& l : summary.Options.Quantiles) t.Heading.push_back(l.Text);
        // Quantiles are shown for the first main figure alone, with one column per level. Both
        // lengths are checked because a point may lack the list or some levels; its cell is then a
        // dash and the row keeps its width.
        const size_t i = IndexOf(MainDailyFigures[0].Figure);
        for (const TPointSummary& p : summary.Points) {
            std::vector<std::string> r = {std::to_string(p.Point)};
            for (size_t k = 0; k < summary.Options.Quantiles.size(); ++k)
                r.push_back(i < p.DailyQuantiles.size() && k < p.DailyQuantiles[i].size()
                                ? Fixed(p.DailyQuantiles[i][k], 2)
                                : "-");
            t.Rows.push_back(std::move(r));
        }
        out += "\nQuantiles of the time on the road across days (type 7, as numpy and R give them):\n\n" + t.Text();
    }
    // Unlike the JSON form, which writes an empty list, the text has no section when there are no
    // pairs.
    if (summary.Options.CompareAll && !summary.Comparisons.empty()) {
        TTable t{{"Pair", MainDailyFigures[0].Heading, "p (Holm)"}, {}, {}};
        const size_t i = IndexOf(MainDailyFigures[0].Figure);
        // The pair is written as second minus first, the direction of the difference beside it:
        // First 1 and Second 3 give "3 - 1". The p-value gets 4 decimals since 2 would hide small
        // ones; one below 0.00005 still prints as 0.0000, and the JSON and CSV forms have it in
        // full.
        for (const TComparison& c : summary.Comparisons)
            t.Rows.push_back({std::to_string(c.Second) + " - " + std::to_string(c.First), HalfWidthCell(c.Daily[i]),
                              Fixed(c.PHolm[i], 4)});
        out += "\nEvery pair of points on the same days: intervals that hold together at " +
               summary.Options.Confidence.Percent +
               "% (Bonferroni),\np-values of the paired t-test adjusted by Holm's method:\n\n" + t.Text();
    }

    if (summary.Interrupted) out += "\n" + InterruptedLine(summary) + "\n";
    return out;
}

}  // namespace

// Decides between the one-point forms and the sweep forms. Fixed settings from Sets do not count,
// since they leave a single point. Anything that can give several points or hours must be listed
// here, because the plain forms show just the first point and no hours.
bool UsesSweepForms(const TRunDescription& run) { return !run.Varies.empty() || run.Design || run.ByHour; }

// There is no version switch as for JSON and CSV: the text is for reading, and its layout follows
// from the run alone.
std::string SummaryText(const TSweepSummary& summary) {
    return UsesSweepForms(summary.Run) ? SweepText(summary) : PlainText(summary);
}

// `version2` lets a caller have the sweep form for a plain run as well, for instance to read all
// summaries in one way. It cannot force version 1 on a sweep, which that form could not hold.
std::string SummaryJson(const TSweepSummary& summary, bool version2) {
    return version2 || UsesSweepForms(summary.Run) ? SweepJson(summary) : PlainJson(summary);
}

// Follows the same rule as SummaryJson, so with equal arguments the two formats are of the same
// version.
std::string SummaryCsv(const TSweepSummary& summary, bool version2) {
    return version2 || UsesSweepForms(summary.Run) ? SweepCsv(summary) : PlainCsv(summary);
}

// Counts days over all points of the summary's plan, not per point. The text has no line break, so
// it can stand within a report or be used as a message by itself.
std::string InterruptedLine(const TSweepSummary& summary) {
    return "interrupted after " + std::to_string(summary.DaysDone) + " of " + std::to_string(summary.DaysPlanned) +
           " days";
}
