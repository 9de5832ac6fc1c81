// SPDX-License-Identifier: MIT
// The summary writers on a sweep built from the input: any scenario file name and program
// version (invalid UTF-8, control bytes, NUL), a plan of --set and --vary, and days whose
// figures range over what a day or a partial file can give (whole figures up to 18 digits,
// any finite fraction, a missing mean time, so that means and spreads overflow to infinity).
// In every form:
// - JSON (version 1 and 2, and the partial file) parses as JSON, is valid UTF-8, gives the
//   name back (invalid bytes as U+FFFD), and every figure's numbers to the last bit, null
//   exactly where one is not finite;
// - CSV (the plain and the long summary, --days and --hourly) is RFC 4180 with as many
//   fields in every row as in its header, and gives the name back byte for byte;
// - the text holds valid UTF-8 without control characters apart from its line ends.
// A run that was not interrupted, written as partial files of 1 to 3 shards and merged, gives
// the summary of the run itself.
//
// Input: a flags byte (bit 0: by hour; bit 1: interrupted; bits 2-3: shards - 1; bit 4: extreme
// figures; bits 5-6: replications - 1), the name and version texts (a length byte each), a pool
// of figure bytes (a length byte, then the bytes, taken in turn by every day's figures and hour
// seeds), up to 8 doubles as raw bits (a count byte first), the days done when interrupted, the
// order of the shard files, the first seed, the --set and --vary (a count byte each, then per
// option a name byte, a value count byte, and per value a word and a decimals byte), the six
// parameters and a demand, and the digest text. What a short input leaves out reads as 0.

#include <rapidjson/document.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "output/day_tables.h"
#include "output/json_text.h"
#include "output/partial_file.h"
#include "output/summary_forms.h"
#include "printable_text.h"
#include "results/totals.h"
#include "temp_file.h"

namespace {

[[noreturn]] void Fail(const char* form, const char* what) {
    std::fprintf(stderr, "summary forms, %s: %s\n", form, what);
    std::abort();
}

// ---- UTF-8, RFC 3629, restated ------------------------------------------------------------

// Length of the well-formed sequence at `at`, or 0.
size_t SequenceAt(std::string_view s, size_t at) {
    const auto b = [&](size_t i) { return at + i < s.size() ? static_cast<unsigned char>(s[at + i]) : 0u; };
    const auto tail = [&](size_t i, unsigned lo = 0x80, unsigned hi = 0xBF) { return b(i) >= lo && b(i) <= hi; };
    const unsigned c = b(0);
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) return tail(1) ? 2 : 0;
    if (c == 0xE0) return tail(1, 0xA0) && tail(2) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return tail(1) && tail(2) ? 3 : 0;
    if (c == 0xED) return tail(1, 0x80, 0x9F) && tail(2) ? 3 : 0;
    if (c == 0xF0) return tail(1, 0x90) && tail(2) && tail(3) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return tail(1) && tail(2) && tail(3) ? 4 : 0;
    if (c == 0xF4) return tail(1, 0x80, 0x8F) && tail(2) && tail(3) ? 4 : 0;
    return 0;
}

bool ValidUtf8(std::string_view s) {
    for (size_t at = 0; at < s.size();) {
        const size_t n = SequenceAt(s, at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

// `s` with each byte that is no part of a well-formed sequence replaced by U+FFFD.
std::string Replaced(std::string_view s) {
    std::string out;
    for (size_t at = 0; at < s.size();) {
        const size_t n = SequenceAt(s, at);
        out += n ? s.substr(at, n) : std::string_view("\xEF\xBF\xBD");
        at += n ? n : 1;
    }
    return out;
}

// ---- the forms --------------------------------------------------------------------------------

rapidjson::Document ParsedJson(const std::string& text, const char* form) {
    if (!ValidUtf8(text)) Fail(form, "not valid UTF-8");
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseFullPrecisionFlag>(text.data(), text.size());
    if (doc.HasParseError() || !doc.IsObject()) Fail(form, "does not parse as a JSON object");
    return doc;
}

std::string StringMember(const rapidjson::Value& object, const char* key, const char* form) {
    const auto it = object.FindMember(key);
    if (it == object.MemberEnd() || !it->value.IsString()) Fail(form, "a text member is missing");
    return std::string(it->value.GetString(), it->value.GetStringLength());
}

// Every figure object gives each number to its last bit, and null exactly where it is not finite.
template <class TInfo, size_t N>
void CheckFigures(const rapidjson::Value& figures, const std::array<TFigureSummary, N>& want,
                  const std::array<TInfo, N>& info, const char* form) {
    if (!figures.IsObject() || figures.MemberCount() != N) Fail(form, "a figures object without every figure");
    for (size_t i = 0; i < N; ++i) {
        const auto it = figures.FindMember(info[i].Key);
        if (it == figures.MemberEnd() || !it->value.IsObject()) Fail(form, "a figure is missing");
        const rapidjson::Value& f = it->value;
        if (!f.HasMember("n") || !f["n"].IsUint64() || f["n"].GetUint64() != want[i].N) Fail(form, "a figure's n is not its count");
        const std::pair<const char*, double> numbers[] = {
            {"mean", want[i].Mean}, {"sd", want[i].Sd}, {"ci95_low", want[i].Low}, {"ci95_high", want[i].High}};
        for (const auto& [key, value] : numbers) {
            const auto member = f.FindMember(key);
            if (member == f.MemberEnd()) Fail(form, "a figure without one of its numbers");
            if (member->value.IsNull() == std::isfinite(value)) Fail(form, "null for a finite number or a number for another");
            if (std::isfinite(value) && (!member->value.IsNumber() || member->value.GetDouble() != value))
                Fail(form, "a number that does not read back as the figure");
        }
    }
}

void CheckSummaryJson(const TSweepSummary& s, const std::string& text) {
    const char* form = "JSON";
    const rapidjson::Document doc = ParsedJson(text, form);
    if (StringMember(doc, "scenario", form) != Replaced(s.Run.ScenarioFile)) Fail(form, "the scenario is not the name given");
    if (StringMember(doc, "program_version", form) != Replaced(s.Run.ProgramVersion)) Fail(form, "the version is not the one given");
    if (!UsesSweepForms(s.Run)) {
        CheckFigures(doc["figures"], s.Points.front().Daily, DailyFigures, form);
        return;
    }
    const rapidjson::Value& points = doc["points"];
    if (!points.IsArray() || points.Size() != s.Points.size()) Fail(form, "not every point");
    for (rapidjson::SizeType k = 0; k < points.Size(); ++k) {
        const TPointSummary& p = s.Points[k];
        CheckFigures(points[k]["figures"], p.Daily, DailyFigures, form);
        if (p.Point > 1) CheckFigures(points[k]["difference"], p.DailyDifference, DailyFigures, form);
        if (!s.Run.ByHour) continue;
        const rapidjson::Value& hours = points[k]["hours"];
        if (!hours.IsArray() || hours.Size() != p.Hours.size()) Fail(form, "not every hour");
        for (rapidjson::SizeType h = 0; h < hours.Size(); ++h) CheckFigures(hours[h]["figures"], p.Hours[h], HourlyFigures, form);
    }
}

// RFC 4180 records, each ended by a line end (LF or CR LF); nothing when the text is not that.
std::optional<std::vector<std::vector<std::string>>> CsvRecords(std::string_view t) {
    std::vector<std::vector<std::string>> records;
    std::vector<std::string> fields;
    size_t i = 0;
    while (i < t.size()) {
        std::string field;
        if (t[i] == '"') {
            for (++i;; ++i) {
                if (i >= t.size()) return std::nullopt;
                if (t[i] == '"') {
                    if (i + 1 < t.size() && t[i + 1] == '"') {
                        field += '"';
                        ++i;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += t[i];
            }
        } else {
            while (i < t.size() && t[i] != ',' && t[i] != '\n' && t[i] != '\r') {
                if (t[i] == '"') return std::nullopt;
                field += t[i++];
            }
        }
        fields.push_back(std::move(field));
        if (i < t.size() && t[i] == ',') {
            ++i;
            continue;
        }
        if (i < t.size() && t[i] == '\r') ++i;
        if (i >= t.size() || t[i] != '\n') return std::nullopt;
        ++i;
        records.push_back(std::move(fields));
        fields.clear();
    }
    return records;
}

// Every row has the header's fields; `first`, when given, is the first field of every row.
void CheckCsv(const std::string& text, const char* form, size_t rows, const std::string* first) {
    const auto records = CsvRecords(text);
    if (!records) Fail(form, "not RFC 4180 CSV");
    if (records->size() != rows + 1) Fail(form, "not a row for each figure or day");
    for (const std::vector<std::string>& r : *records) {
        if (r.size() != records->front().size()) Fail(form, "a row with another number of fields than its header");
        if (first && &r != &records->front() && r.front() != *first) Fail(form, "a row does not give the name back");
    }
}

void CheckText(const std::string& text) {
    const char* form = "text";
    if (!ValidUtf8(text)) Fail(form, "not valid UTF-8");
    if (text.empty() || text.back() != '\n') Fail(form, "does not end with a line end");
    for (size_t at = 0; at < text.size();) {
        const auto c = static_cast<unsigned char>(text[at]);
        if ((c < 0x20 && c != '\n') || c == 0x7F) Fail(form, "a control byte");
        // C1 controls, U+0080 to U+009F: C2 80 to C2 9F.
        if (c == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0) Fail(form, "a C1 control character");
        at += SequenceAt(text, at);
    }
}

// ---- the sweep --------------------------------------------------------------------------------

// The names a plan can set or vary, with the hours as the grid's columns.
std::string OverrideName(uint8_t b) {
    static const char* const names[] = {"RoadLength",   "BusPercent", "LorryPercent", "CrossingTime",
                                        "MoveForward",  "MoveVariation", "Cars",      "People",
                                        "CarsScale",    "PeopleScale"};
    const size_t n = std::size(names);
    if (b % 16 < n) return names[b % 16];
    return std::string(b & 1 ? "People" : "Cars") + std::to_string(1 + (b >> 3) % 24);
}

std::string ValueText(TFuzzInput& in, bool scale) {
    const uint32_t w = in.Word();
    const int decimals = scale ? in.Byte() % (MaxFactorDecimals + 1) : 0;
    const int64_t units = scale ? static_cast<int64_t>(w % 11000001) : static_cast<int64_t>(w % 6001) - 1000;
    return DecimalText(units, decimals);
}

// At most `most` options of at most `values` values each.
void AddOverrides(TFuzzInput& in, TExperimentPlan& plan, bool varied, int most, int mostValues) {
    const int count = in.Byte() % (most + 1);
    for (int o = 0; o < count; ++o) {
        const std::string name = OverrideName(in.Byte());
        const bool scale = name.ends_with("Scale");
        const int values = varied ? 1 + in.Byte() % mostValues : 1;
        std::string argument = name + "=";
        for (int v = 0; v < values; ++v) argument += (v ? "," : "") + ValueText(in, scale);
        TExpected<TOverride> parsed = ParseOverride(varied, argument);
        if (parsed) (void)plan.Add(std::move(*parsed));  // a name given twice is left out
    }
}

std::string Text(TFuzzInput& in) {
    std::string s(in.Byte() % 48, '\0');
    for (char& c : s) c = static_cast<char>(in.Byte());
    return s;
}

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Whole figures: what a day gives, and (extreme) up to the 18 digits a partial file may hold.
constexpr double DayWhole[] = {100000, 200000, 1000000, 10000, 24000, 1439, 65536, 99999};
constexpr double ExtremeWhole[] = {999999999999999872.0, 0, 9007199254740992.0,
                                   4503599627370497.0,   1, 123456789012345680.0};
// Fractions: small and huge, subnormal, negative zero, and the raw doubles of the input.
constexpr double Fractions[] = {0.1,   1.0 / 3,  -0.0,  1e-300, std::numeric_limits<double>::denorm_min(),
                                2.5e-5, 1e16,    1e21, 123456.789, std::numeric_limits<double>::max(),
                                -std::numeric_limits<double>::max(), std::numeric_limits<double>::min()};

struct TFigureSource {
    bool Extreme = false;
    std::vector<double> Raw;  // finite doubles from the input

    double Daily(size_t figure, uint8_t b) const {
        const bool mayBeMissing = DailyFigures[figure].MayBeMissing;
        if (DailyFigures[figure].Whole) {
            if (b < 0xC0) return b;
            const size_t k = b - 0xC0u;
            if (Extreme && k % 2) return ExtremeWhole[k / 2 % std::size(ExtremeWhole)];
            return DayWhole[k / 2 % std::size(DayWhole)];
        }
        if (b == 0xFF) return mayBeMissing ? NaN : 0;
        if (b < 0x80) return b / 8.0;
        if (b < 0xC0 || Raw.empty()) return Fractions[b % std::size(Fractions)];
        return Raw[b % Raw.size()];
    }

    // An hour's held values from a seed: mostly small counts, now and then an hour no vehicle
    // left (no mean time) or, extreme, 18 digits.
    THourlyValues Hours(uint32_t seed) const {
        uint64_t x = seed;
        const auto next = [&x] {
            x += 0x9e3779b97f4a7c15ULL;
            uint64_t z = x;
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
            return z ^ (z >> 31);
        };
        THourlyValues hours{};
        for (THourValues& hour : hours)
            for (int64_t& v : hour) {
                const uint64_t r = next();
                if (r % 8 == 0) v = 0;
                // Counts and sums of counts: never negative, as a merge requires.
                else if (Extreme && r % 16 == 1)
                    v = 999999999999999872LL;
                else v = static_cast<int64_t>(r % 100000);
            }
        return hours;
    }
};

TSweepSummary Summary(const TRunDescription& run, const TExperimentPlan& plan, const std::vector<TDayValues>& days,
                      uint64_t done, uint64_t planned) {
    TSweepTotals totals(plan.PointCount(), run.ByHour);
    for (uint64_t pair = 0; pair < done; ++pair)
        if (!totals.Add(pair / run.Replications + 1, static_cast<uint32_t>(pair % run.Replications), days[pair]))
            Fail("totals", "the days of point 1 could not be kept");
    TExpected<TSweepSummary> s = Summarise(run, plan, totals, planned, done < planned);
    if (!s) Fail("totals", "no summary of the days");
    return std::move(*s);
}

// What a JSON string of `s` reads back as.
std::string ThroughJson(const std::string& s) {
    rapidjson::Document doc;
    const std::string literal = JsonString(s);
    doc.Parse(literal.data(), literal.size());
    if (doc.HasParseError() || !doc.IsString()) Fail("JSON", "a string that does not parse");
    return std::string(doc.GetString(), doc.GetStringLength());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static TFuzzTempFile shardFiles[3] = {TFuzzTempFile("part1.json"), TFuzzTempFile("part2.json"),
                                          TFuzzTempFile("part3.json")};
    TFuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    const bool byHour = flags & 1;
    const bool interrupted = flags & 2;
    const uint32_t shards = 1 + ((flags >> 2) & 3) % 3;
    TFigureSource figures;
    figures.Extreme = flags & 16;
    const uint32_t replications = 1 + (flags >> 5) % 4;

    TBaseScenario base;
    base.FileName = Text(in);
    const std::string version = Text(in);
    std::string pool(in.Byte(), '\0');
    for (char& c : pool) c = static_cast<char>(in.Byte());
    for (int r = in.Byte() % 9; r > 0; --r) {
        uint64_t bits = in.Word();
        bits |= static_cast<uint64_t>(in.Word()) << 32;
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (std::isfinite(v)) figures.Raw.push_back(v);
    }
    const uint8_t doneByte = in.Byte();
    const uint8_t order = in.Byte();
    const uint32_t seed = in.Word();

    TExperimentPlan plan;
    // Up to 9 points, or 2 with the hours (each point then has 277 figures and differences).
    AddOverrides(in, plan, false, 2, 1);
    AddOverrides(in, plan, true, byHour ? 1 : 2, byHour ? 2 : 3);
    for (const TScenarioField& f : ScenarioFields) base.Params.*f.Member = in.Int();
    const int32_t cars = in.Int();
    const int32_t people = in.Int();
    for (size_t h = 0; h < HoursPerDay; ++h)
        base.Schedule[h] = {cars ^ static_cast<int32_t>(h), static_cast<int32_t>(static_cast<uint32_t>(people) - h)};
    const std::string digest = Text(in);

    const TRunDescription run = DescribeRun(version, plan, base, seed, replications, byHour);
    const uint64_t total = plan.PointCount() * replications;
    std::vector<TDayValues> days(total);
    size_t taken = 0;
    const auto next = [&]() -> uint8_t { return pool.empty() ? 0 : static_cast<uint8_t>(pool[taken++ % pool.size()]); };
    for (TDayValues& day : days) {
        for (size_t i = 0; i < DailyFigureCount; ++i) day.Daily[i] = figures.Daily(i, next());
        if (!byHour) continue;
        uint32_t hourSeed = static_cast<uint32_t>(&day - days.data());
        for (int b = 0; b < 4; ++b) hourSeed ^= static_cast<uint32_t>(next()) << (8 * b);
        day.Hourly = figures.Hours(hourSeed);
    }
    const uint64_t done = interrupted ? doneByte % (total + 1) : total;
    const TSweepSummary summary = Summary(run, plan, days, done, total);

    CheckText(SummaryText(summary));
    const std::string json = SummaryJson(summary);
    CheckSummaryJson(summary, json);
    const size_t points = summary.Points.size();
    // Each figure's row, then the pooled time on the road's (of each hour too).
    const size_t rows = UsesSweepForms(run)
                            ? points * (DailyFigureCount + 1 + (byHour ? HoursPerDay * (HourlyFigureCount + 1) : 0))
                            : DailyFigureCount + 1;
    CheckCsv(SummaryCsv(summary), "CSV", rows, &summary.Run.ScenarioFile);

    std::string dayTable = DaysHeader(run.VariedNames) + "\n";
    std::string hourTable = HoursHeader(run.VariedNames) + "\n";
    for (uint64_t pair = 0; pair < done; ++pair) {
        const uint64_t point = pair / replications + 1;
        const auto r = static_cast<uint32_t>(pair % replications);
        AppendDayRow(dayTable, point, plan.VariedTexts(point), r, ReplicationSeed(seed, r), days[pair].Daily);
        AppendHourRows(hourTable, point, plan.VariedTexts(point), r, days[pair].Hourly);
    }
    CheckCsv(dayTable, "--days", done, nullptr);
    CheckCsv(hourTable, "--hourly", done * HoursPerDay, nullptr);
    if (interrupted) return 0;  // an interrupted run writes no partial file

    std::vector<std::string> names;
    for (uint32_t k = 1; k <= shards; ++k) {
        TPartialPlan part;
        part.Run = run;
        part.ScenarioSha256 = digest;
        part.Shards = shards;
        part.Shard = k;
        part.Pairs = ShardPairs(total, k, shards);
        TPartialWriter writer(part);
        std::string text = writer.Head();
        for (uint64_t pair = part.Pairs.First; pair < part.Pairs.End; ++pair)
            writer.AppendRow(text, pair / replications + 1, static_cast<uint32_t>(pair % replications), days[pair]);
        text += writer.Tail();
        const rapidjson::Document doc = ParsedJson(text, "partial file");
        if (StringMember(doc["plan"], "scenario", "partial file") != Replaced(base.FileName))
            Fail("partial file", "the scenario is not the name given");
        const TFuzzTempFile& file = shardFiles[k - 1];
        file.Write(reinterpret_cast<const uint8_t*>(text.data()), text.size());
        names.push_back(file.Name());
    }
    // The files in the order the input gives.
    for (size_t i = names.size(); i > 1; --i) std::swap(names[i - 1], names[(order >> (2 * i)) % i]);
    const TExpected<TSweepSummary> merged = MergePartials(names);
    if (!merged) {
        std::fprintf(stderr, "%s\n", PrintableText(merged.Problem().Message).c_str());
        Fail("merge", "the partial files of a run are refused");
    }
    // A merge knows the names as the partial files hold them, invalid bytes replaced.
    TSweepSummary want = summary;
    want.Run.ScenarioFile = ThroughJson(want.Run.ScenarioFile);
    want.Run.ProgramVersion = ThroughJson(want.Run.ProgramVersion);
    const bool namesKept = want.Run.ScenarioFile == summary.Run.ScenarioFile &&
                           want.Run.ProgramVersion == summary.Run.ProgramVersion;
    const TSweepSummary& got = *merged;
    // The JSON holds every figure to its last bit and everything the run describes, so the
    // other forms, made from the same summary, agree when it does.
    if (SummaryJson(got) != (namesKept ? json : SummaryJson(want))) Fail("merge", "the summary differs from the run's own");
    return 0;
}
