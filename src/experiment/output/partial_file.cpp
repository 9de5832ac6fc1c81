// SPDX-License-Identifier: MIT
#include "output/partial_file.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <optional>

#include "output/json_text.h"

namespace {

constexpr const char* PartialFormat = "halvorne-batch partial";
constexpr size_t DayRowFront = 2;  // point, replication

size_t RowLength(bool byHour) {
    return DayRowFront + DailyFigureCount + (byHour ? HoursPerDay * HourlyFigureCount : 0);
}

// What each value of a day row (after point and replication) may be: a value may be missing only
// where a day or an hour can lack it (no vehicle left), and whole figures are written as integers.
struct TColumnRule {
    bool MayBeMissing;
    bool MustBeWhole;
};
const std::vector<TColumnRule>& ColumnRules() {
    static const std::vector<TColumnRule> rules = [] {
        std::vector<TColumnRule> r;
        for (const TDailyFigureInfo& f : DailyFigures) r.push_back({f.MayBeMissing, f.Whole});
        // An hour's values are held as whole numbers, every one of them.
        r.resize(r.size() + HoursPerDay * HourlyFigureCount, TColumnRule{false, true});
        return r;
    }();
    return rules;
}

// A check value of the rows' numbers, so that a figure changed by hand does not pass as a result.
struct TRowCheck {
    uint64_t State = 0x9e3779b97f4a7c15ULL;
    void Add(double v) {
        const uint64_t bits = std::isnan(v) ? 0x7ff8000000000001ULL : std::bit_cast<uint64_t>(v);
        State = (State ^ bits) * 0x100000001b3ULL;
        State ^= State >> 29;
    }
    void Add(uint64_t v) { Add(static_cast<double>(v)); }
    std::string Hex() const {
        static const char hex[] = "0123456789abcdef";
        std::string out;
        for (int shift = 60; shift >= 0; shift -= 4) out += hex[(State >> shift) & 15];
        return out;
    }
};

std::vector<std::string> DayColumns() {
    std::vector<std::string> names = {"point", "replication"};
    for (const TDailyFigureInfo& f : DailyFigures) names.push_back(f.Key);
    return names;
}
std::vector<std::string> HourColumns() {
    std::vector<std::string> names;
    for (const THourlyFigureInfo& f : HourlyFigures) names.push_back(f.HeldKey);
    return names;
}

void AppendValue(std::string& out, double v) { out += ExactNumber(v, "null"); }

// A whole figure in digits: shortest notation would write 100000 as 1e+05, which the reader
// takes for a fraction. -0 and what needs more digits than the reader takes as whole stay exact.
void AppendFigure(std::string& out, double v, bool whole) {
    if (!whole || v != std::trunc(v) || std::fabs(v) >= 1e18 || (v == 0 && std::signbit(v))) return AppendValue(out, v);
    out += std::to_string(static_cast<int64_t>(v));
}

// ---- reading ----------------------------------------------------------------------------------

using TJsonValue = rapidjson::Value;

class TPartError {
public:
    explicit TPartError(std::string message) : Message(std::move(message)) {}
    std::string Message;
};

// The shard number and count, read from the head of a file without parsing its rows.
struct THeadScan : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, THeadScan> {
    int Depth = 0;
    bool InPlan = false;
    std::string CurrentKey;
    std::optional<uint64_t> Shard;
    std::optional<uint64_t> Shards;
    bool Default() { return true; }
    bool Uint(unsigned v) { return Uint64(v); }
    bool Int(int v) { return v >= 0 ? Uint64(static_cast<uint64_t>(v)) : true; }
    bool Int64(int64_t v) { return v >= 0 ? Uint64(static_cast<uint64_t>(v)) : true; }
    bool Uint64(uint64_t v) {
        if (Depth == 1 && CurrentKey == "shard") Shard = v;
        if (Depth == 2 && InPlan && CurrentKey == "shards") Shards = v;
        return true;
    }
    bool AtDays = false;
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        CurrentKey.assign(s, n);
        AtDays = Depth == 1 && CurrentKey == "days";
        return !AtDays;  // the rows follow: enough read
    }
    bool StartObject() {
        ++Depth;
        if (Depth == 2) InPlan = CurrentKey == "plan";
        return true;
    }
    bool EndObject(rapidjson::SizeType) {
        if (Depth == 2) InPlan = false;
        --Depth;
        return true;
    }
    bool StartArray() {
        ++Depth;
        return true;
    }
    bool EndArray(rapidjson::SizeType) {
        --Depth;
        return true;
    }
};

int LineAt(const std::string& text, size_t offset) {
    return 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(offset, text.size())), '\n'));
}

// The file's bytes, or its first `limit` bytes.
std::string ReadFileBytes(const std::string& name, size_t limit = SIZE_MAX) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(name.c_str(), "rb"), std::fclose);
    if (!f) throw TPartError(name + ": cannot read: " + std::strerror(errno));
    std::string bytes;
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(f.get());
        if (size > 0) bytes.reserve(std::min(limit, static_cast<size_t>(size)));
        std::rewind(f.get());
    }
    char buffer[1 << 16];
    for (size_t n; bytes.size() < limit && (n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0;) bytes.append(buffer, n);
    if (std::ferror(f.get())) throw TPartError(name + ": cannot read: " + std::strerror(errno));
    return bytes;
}

// Typed members of the parsed document, each failure naming the file and the key.
class TPartReader {
public:
    TPartReader(std::string file) : File(std::move(file)) {}
    [[noreturn]] void Fail(const std::string& key, const std::string& what) const {
        throw TPartError(File + ": " + key + ": " + what);
    }
    const TJsonValue& Member(const TJsonValue& object, const char* name, const std::string& key) const {
        const auto it = object.FindMember(name);
        if (it == object.MemberEnd()) Fail(key, "missing");
        return it->value;
    }
    uint64_t Unsigned(const TJsonValue& v, const std::string& key, uint64_t lowest, uint64_t highest) const {
        if (!v.IsUint64() || v.GetUint64() < lowest || v.GetUint64() > highest)
            Fail(key, "needs a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
        return v.GetUint64();
    }
    int32_t Integer(const TJsonValue& v, const std::string& key) const {
        if (!v.IsInt()) Fail(key, "needs a whole number");
        return v.GetInt();
    }
    std::string String(const TJsonValue& v, const std::string& key) const {
        if (!v.IsString()) Fail(key, "needs a text");
        return std::string(v.GetString(), v.GetStringLength());
    }
    std::vector<std::string> Strings(const TJsonValue& v, const std::string& key) const {
        if (!v.IsArray()) Fail(key, "needs a list of texts");
        std::vector<std::string> out;
        for (rapidjson::SizeType i = 0; i < v.Size(); ++i) out.push_back(String(v[i], key + "[" + std::to_string(i) + "]"));
        return out;
    }
    bool Boolean(const TJsonValue& v, const std::string& key) const {
        if (!v.IsBool()) Fail(key, "needs true or false");
        return v.GetBool();
    }
    std::string File;
};

// One part, read and checked on its own.
struct TPart {
    TPartialPlan Plan;
    TExperimentPlan Experiment;
};

TPart ReadPartHead(const TPartReader& r, const TJsonValue& doc) {
    if (!doc.IsObject()) r.Fail("(top)", "not a halvorne-batch partial result");
    const TJsonValue* format = doc.HasMember("format") ? &doc["format"] : nullptr;
    if (!format || !format->IsString() || std::string(format->GetString()) != PartialFormat)
        throw TPartError(r.File + ": not a halvorne-batch partial result (format)");
    const TJsonValue& version = r.Member(doc, "format_version", "format_version");
    if (!version.IsInt() || version.GetInt() != PartialFormatVersion)
        r.Fail("format_version", "this program reads version " + std::to_string(PartialFormatVersion));

    TPart part;
    TPartialPlan& p = part.Plan;
    TRunDescription& run = p.Run;
    run.ProgramVersion = r.String(r.Member(doc, "program_version", "program_version"), "program_version");
    const TJsonValue& plan = r.Member(doc, "plan", "plan");
    if (!plan.IsObject()) r.Fail("plan", "needs an object");
    run.ScenarioFile = r.String(r.Member(plan, "scenario", "plan.scenario"), "plan.scenario");
    p.ScenarioSha256 = r.String(r.Member(plan, "scenario_sha256", "plan.scenario_sha256"), "plan.scenario_sha256");
    run.FirstSeed = static_cast<uint32_t>(r.Unsigned(r.Member(plan, "seed", "plan.seed"), "plan.seed", 0, UINT32_MAX));
    run.Replications = static_cast<uint32_t>(
        r.Unsigned(r.Member(plan, "replications", "plan.replications"), "plan.replications", 1, UINT32_MAX));
    const std::vector<std::string> sets = r.Strings(r.Member(plan, "set", "plan.set"), "plan.set");
    const std::vector<std::string> varies = r.Strings(r.Member(plan, "vary", "plan.vary"), "plan.vary");
    run.ByHour = r.Boolean(r.Member(plan, "by_hour", "plan.by_hour"), "plan.by_hour");
    p.Shards = static_cast<uint32_t>(r.Unsigned(r.Member(plan, "shards", "plan.shards"), "plan.shards", 1, MaxShards));
    p.Shard = static_cast<uint32_t>(r.Unsigned(r.Member(doc, "shard", "shard"), "shard", 1, p.Shards));

    for (const auto& [list, varied, key] : {std::tuple{&sets, false, "plan.set"}, std::tuple{&varies, true, "plan.vary"}})
        for (size_t i = 0; i < list->size(); ++i) {
            const std::string where = std::string(key) + "[" + std::to_string(i) + "]";
            TExpected<TOverride> parsed = ParseOverride(varied, (*list)[i]);
            if (!parsed) r.Fail(where, parsed.Problem().Message);
            (varied ? run.Varies : run.Sets).push_back(parsed->PlanText());
            if (const TExpected<void> added = part.Experiment.Add(std::move(*parsed)); !added)
                r.Fail(where, added.Problem().Message);
        }
    run.VariedNames = part.Experiment.VariedNames();

    const TJsonValue& params = r.Member(doc, "parameters", "parameters");
    if (!params.IsObject()) r.Fail("parameters", "needs an object");
    for (const TScenarioField& name : ScenarioFields) {
        const std::string key = std::string("parameters.") + name.Name;
        run.Params.*name.Member = r.Integer(r.Member(params, name.Name, key), key);
    }
    const TJsonValue& demand = r.Member(doc, "demand", "demand");
    if (!demand.IsObject()) r.Fail("demand", "needs an object");
    for (const char* which : {"cars", "people"}) {
        const std::string key = std::string("demand.") + which;
        const TJsonValue& list = r.Member(demand, which, key);
        if (!list.IsArray() || list.Size() != HoursPerDay) r.Fail(key, "needs a list of " + std::to_string(HoursPerDay) + " whole numbers");
        for (rapidjson::SizeType h = 0; h < HoursPerDay; ++h) {
            const int32_t v = r.Integer(list[h], key + "[" + std::to_string(h) + "]");
            (std::string(which) == "cars" ? run.Schedule[h].Cars : run.Schedule[h].People) = v;
        }
    }
    if (r.Strings(r.Member(doc, "day_columns", "day_columns"), "day_columns") != DayColumns())
        r.Fail("day_columns", "not the columns of this version");
    if (r.Strings(r.Member(doc, "hour_columns", "hour_columns"), "hour_columns") != HourColumns())
        r.Fail("hour_columns", "not the columns of this version");

    const TJsonValue& pairs = r.Member(doc, "pairs", "pairs");
    if (!pairs.IsObject()) r.Fail("pairs", "needs an object");
    p.Pairs.First = r.Unsigned(r.Member(pairs, "first", "pairs.first"), "pairs.first", 0, UINT64_MAX);
    p.Pairs.End = r.Unsigned(r.Member(pairs, "end", "pairs.end"), "pairs.end", 0, UINT64_MAX);
    const uint64_t total = part.Experiment.PointCount() * run.Replications;
    const TPairRange expected = ShardPairs(total, p.Shard, p.Shards);
    if (p.Pairs.First != expected.First || p.Pairs.End != expected.End)
        r.Fail("pairs", "not the pairs of shard " + std::to_string(p.Shard) + " of " + std::to_string(p.Shards) +
                            " (" + std::to_string(expected.First) + " to " + std::to_string(expected.End) + ")");
    return part;
}

// The first plan field in which `b` differs from `a`, with both values; nothing when none does.
std::optional<std::string> PlanDifference(const TPartialPlan& a, const TPartialPlan& b) {
    const auto text = [](const std::vector<std::string>& v) { return JsonStringList(v); };
    const std::pair<const char*, std::pair<std::string, std::string>> fields[] = {
        {"program_version", {a.Run.ProgramVersion, b.Run.ProgramVersion}},
        {"plan.scenario", {a.Run.ScenarioFile, b.Run.ScenarioFile}},
        {"plan.scenario_sha256", {a.ScenarioSha256, b.ScenarioSha256}},
        {"plan.seed", {std::to_string(a.Run.FirstSeed), std::to_string(b.Run.FirstSeed)}},
        {"plan.replications", {std::to_string(a.Run.Replications), std::to_string(b.Run.Replications)}},
        {"plan.set", {text(a.Run.Sets), text(b.Run.Sets)}},
        {"plan.vary", {text(a.Run.Varies), text(b.Run.Varies)}},
        {"plan.by_hour", {a.Run.ByHour ? "true" : "false", b.Run.ByHour ? "true" : "false"}},
        {"plan.shards", {std::to_string(a.Shards), std::to_string(b.Shards)}},
    };
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> scenario;
    for (const TScenarioField& n : ScenarioFields)
        scenario.push_back({std::string("parameters.") + n.Name,
                            {std::to_string(a.Run.Params.*n.Member), std::to_string(b.Run.Params.*n.Member)}});
    for (size_t h = 0; h < HoursPerDay; ++h) {
        scenario.push_back({"demand.cars[" + std::to_string(h) + "]",
                            {std::to_string(a.Run.Schedule[h].Cars), std::to_string(b.Run.Schedule[h].Cars)}});
        scenario.push_back({"demand.people[" + std::to_string(h) + "]",
                            {std::to_string(a.Run.Schedule[h].People), std::to_string(b.Run.Schedule[h].People)}});
    }
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> all(std::begin(fields), std::end(fields));
    all.insert(all.end(), scenario.begin(), scenario.end());
    for (const auto& [field, values] : all)
        if (values.first != values.second) {
            std::string first = values.first;
            std::string second = values.second;
            if (first.size() > 60) first = first.substr(0, 57) + "...";
            if (second.size() > 60) second = second.substr(0, 57) + "...";
            return field + " is " + second + " here but " + first + " in ";
        }
    return std::nullopt;
}

// The day rows and the tail of a part, read straight from its bytes: they are nearly all of a
// file, and a general JSON reader spends most of a merge on them. The grammar is JSON's.
class TRowScanner {
public:
    TRowScanner(const TPartReader& r, const std::string& bytes, size_t at) : R(r), Bytes(bytes), At(at) {
        Line = LineAt(bytes, at);
    }

    [[noreturn]] void Fail(const std::string& what) const {
        throw TPartError(R.File + ":" + std::to_string(Line) + ": " +
                         (At >= Bytes.size() ? std::string("ends early (truncated?)") : what));
    }
    void SkipSpace() {
        while (At < Bytes.size()) {
            const char c = Bytes[At];
            if (c == '\n')
                ++Line;
            else if (c != ' ' && c != '\t' && c != '\r')
                break;
            ++At;
        }
    }
    void Expect(char c, const char* what) {
        SkipSpace();
        if (At >= Bytes.size() || Bytes[At] != c) Fail(std::string("expected ") + what);
        ++At;
    }
    // After a separator: true for ',' and false for `close`.
    bool Next(char close, const char* what) {
        SkipSpace();
        if (At < Bytes.size() && Bytes[At] == ',') return ++At, true;
        if (At < Bytes.size() && Bytes[At] == close) return ++At, false;
        Fail(std::string("expected ',' or ") + what);
    }
    bool Peek(char c) {
        SkipSpace();
        return At < Bytes.size() && Bytes[At] == c;
    }
    // A JSON number, or null as NaN; `whole` says whether it was written as an integer.
    double Value(bool& whole) {
        SkipSpace();
        const char* begin = Bytes.data() + At;
        const char* end = Bytes.data() + Bytes.size();
        if (end - begin >= 4 && begin[0] == 'n' && begin[1] == 'u' && begin[2] == 'l' && begin[3] == 'l') {
            At += 4;
            whole = false;
            return std::numeric_limits<double>::quiet_NaN();
        }
        if (begin == end || (*begin != '-' && (*begin < '0' || *begin > '9'))) Fail("expected a number or null");
        // Whole numbers, nearly every value, are read here; a fraction or exponent goes to from_chars.
        const bool negative = *begin == '-';
        const char* p = begin + negative;
        uint64_t digits = 0;
        const char* first = p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10 && p - first < 18) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
        if (p == first) Fail("expected a number or null");
        double v = 0;
        if (p < end && (*p == '.' || *p == 'e' || *p == 'E' || static_cast<unsigned char>(*p - '0') < 10)) {
            const auto [q, ec] = std::from_chars(begin, end, v);
            if (ec != std::errc()) Fail("not a number: " + std::string(begin, std::min<const char*>(q + 1, end)));
            p = q;
            whole = false;
        } else {
            v = negative ? -static_cast<double>(digits) : static_cast<double>(digits);
            whole = true;
        }
        At += static_cast<size_t>(p - begin);
        return v;
    }
    std::string String() {
        Expect('"', "a text");
        const size_t close = Bytes.find('"', At);
        if (close == std::string::npos) Fail("a text without its end");
        std::string text = Bytes.substr(At, close - At);
        At = close + 1;
        return text;
    }
    void End() {
        SkipSpace();
        if (At != Bytes.size()) Fail("something after the end of the partial result");
    }

    const TPartReader& R;
    const std::string& Bytes;
    size_t At;
    int Line;
};

// Feeds the rows of one part, checked against the plan, into the totals; `at` is just past the
// key "days".
void ReadRows(const TPartReader& r, const std::string& bytes, size_t at, const TPart& part, TSweepTotals& totals) {
    const TPartialPlan& p = part.Plan;
    TRowScanner scan(r, bytes, at);
    scan.Expect(':', "':' after \"days\"");
    scan.Expect('[', "the list of day rows");
    const size_t length = RowLength(p.Run.ByHour);
    const uint32_t replications = p.Run.Replications;
    TRowCheck check;
    TDayValues values;
    const std::vector<TColumnRule>& rules = ColumnRules();
    uint64_t rows = 0;
    bool more = !scan.Peek(']');
    if (!more) scan.Expect(']', "']'");
    while (more) {
        const auto [point, replication] = PairAt(p.Pairs.First + rows, replications);
        scan.SkipSpace();  // so a message names the row's own line
        const std::string where = "days[" + std::to_string(rows) + "]: ";
        if (rows == p.Pairs.Count()) scan.Fail(where + "more rows than the shard's " + std::to_string(p.Pairs.Count()) + " days");
        scan.Expect('[', "a day row");
        for (size_t c = 0; c < length; ++c) {
            if (c > 0 && !scan.Next(']', "']'")) scan.Fail(where + "needs " + std::to_string(length) + " values");
            bool whole = false;
            const double x = scan.Value(whole);
            if (c < DayRowFront) {
                const uint64_t wanted = c == 0 ? point : replication;
                if (!whole || x != static_cast<double>(wanted))
                    scan.Fail(where + "expected point " + std::to_string(point) + " day " + std::to_string(replication));
                check.Add(wanted);
                continue;
            }
            const size_t f = c - DayRowFront;
            const TColumnRule rule = rules[f];
            if (std::isnan(x) && !rule.MayBeMissing) scan.Fail(where + "value " + std::to_string(c) + " is missing");
            if (!std::isnan(x) && rule.MustBeWhole && !whole)
                scan.Fail(where + "value " + std::to_string(c) + " needs a whole number");
            check.Add(x);
            if (f < DailyFigureCount)
                values.Daily[f] = x;
            else
                values.Hourly[(f - DailyFigureCount) / HourlyFigureCount][(f - DailyFigureCount) % HourlyFigureCount] =
                    static_cast<int64_t>(x);
        }
        if (scan.Next(']', "']'")) scan.Fail(where + "more than " + std::to_string(length) + " values");
        totals.Add(point, replication, values);
        ++rows;
        more = scan.Next(']', "']' after the day rows");
    }
    if (rows != p.Pairs.Count())
        throw TPartError(r.File + ": days: " + std::to_string(rows) + " rows, but the shard holds " +
                         std::to_string(p.Pairs.Count()) + " days");
    scan.Expect(',', "',' and \"check\" after the day rows");
    if (scan.String() != "check") scan.Fail("expected \"check\" after the day rows");
    scan.Expect(':', "':'");
    if (scan.String() != check.Hex()) r.Fail("check", "the rows do not match their check value (edited by hand?)");
    scan.Expect('}', "the end of the partial result");
    scan.End();
}

}  // namespace

struct TPartialWriter::TCheck : TRowCheck {};

TPartialWriter::TPartialWriter(const TPartialPlan& plan) : Plan(plan), Check(std::make_unique<TCheck>()) {}
TPartialWriter::~TPartialWriter() = default;

std::string TPartialWriter::Head() const {
    const TRunDescription& run = Plan.Run;
    const TPartialPlan& plan = Plan;
    std::string out = "{\n";
    out += "\"format\": \"" + std::string(PartialFormat) + "\",\n";
    out += "\"format_version\": " + std::to_string(PartialFormatVersion) + ",\n";
    out += "\"program_version\": " + JsonString(run.ProgramVersion) + ",\n";
    out += "\"plan\": {\"scenario\": " + JsonString(run.ScenarioFile) +
           ", \"scenario_sha256\": " + JsonString(plan.ScenarioSha256) +
           ", \"seed\": " + std::to_string(run.FirstSeed) + ", \"replications\": " + std::to_string(run.Replications) +
           ", \"set\": " + JsonStringList(run.Sets) + ", \"vary\": " + JsonStringList(run.Varies) +
           ", \"by_hour\": " + (run.ByHour ? "true" : "false") + ", \"shards\": " + std::to_string(plan.Shards) +
           "},\n";
    out += "\"shard\": " + std::to_string(plan.Shard) + ",\n";
    out += "\"pairs\": {\"first\": " + std::to_string(plan.Pairs.First) + ", \"end\": " + std::to_string(plan.Pairs.End) + "},\n";
    out += ScenarioJson(run.Params, run.Schedule, "");
    out += "\"day_columns\": " + JsonStringList(DayColumns()) + ",\n";
    out += "\"hour_columns\": " + JsonStringList(HourColumns()) + ",\n";
    out += "\"days\": [";
    return out;
}

void TPartialWriter::AppendRow(std::string& out, uint64_t point, uint32_t replication, const TDayValues& day) {
    out += Rows++ == 0 ? "\n[" : ",\n[";
    out += std::to_string(point) + "," + std::to_string(replication);
    Check->Add(point);
    Check->Add(static_cast<uint64_t>(replication));
    for (size_t i = 0; i < DailyFigureCount; ++i) {
        out += ',';
        AppendFigure(out, day.Daily[i], DailyFigures[i].Whole);
        Check->Add(day.Daily[i]);
    }
    if (Plan.Run.ByHour)
        for (const THourValues& hour : day.Hourly)
            for (const int64_t v : hour) {
                out += ',';
                out += std::to_string(v);
                Check->Add(static_cast<double>(v));
            }
    out += ']';
}

std::string TPartialWriter::Tail() const { return (Rows ? "\n],\n" : "],\n") + std::string("\"check\": \"") + Check->Hex() + "\"\n}\n"; }

std::variant<TSweepSummary, std::string> MergePartials(const std::vector<std::string>& files) {
    try {
        if (files.empty()) return std::string("merge: no partial files given");
        // The shard of each file, from its head; then the parts in shard order.
        struct TFile {
            std::string Name;
            uint64_t Shard;
            uint64_t Shards;
        };
        std::vector<TFile> parts;
        for (const std::string& name : files) {
            // The head is the first few hundred bytes of a file this program wrote.
            std::string bytes = ReadFileBytes(name, 1 << 16);
            THeadScan scan;
            rapidjson::Reader reader;
            rapidjson::StringStream stream(bytes.c_str());
            reader.Parse(stream, scan);
            if (!scan.Shard || !scan.Shards) {
                // Not in the order this program writes: read it whole to say what is wrong.
                bytes = ReadFileBytes(name);
                rapidjson::Document doc;
                doc.Parse<rapidjson::kParseFullPrecisionFlag>(bytes.c_str(), bytes.size());
                if (doc.HasParseError())
                    return name + ":" + std::to_string(LineAt(bytes, doc.GetErrorOffset())) + ": " +
                           (doc.GetErrorOffset() >= bytes.size() ? "ends early (truncated?)"
                                                                 : std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()));
                const TPartReader r(name);
                (void)ReadPartHead(r, doc);
                return name + ": shard: missing";
            }
            parts.push_back({name, *scan.Shard, *scan.Shards});
        }
        for (const TFile& f : parts)
            if (f.Shards != parts.front().Shards)
                return f.Name + ": plan.shards is " + std::to_string(f.Shards) + " here but " +
                       std::to_string(parts.front().Shards) + " in " + parts.front().Name;
        const uint64_t n = parts.front().Shards;
        std::map<uint64_t, const TFile*> byShard;
        for (const TFile& f : parts) {
            if (f.Shard < 1 || f.Shard > n)
                return f.Name + ": shard: " + std::to_string(f.Shard) + " is not a shard of " + std::to_string(n);
            if (const auto [it, added] = byShard.emplace(f.Shard, &f); !added)
                return f.Name + ": shard " + std::to_string(f.Shard) + " of " + std::to_string(n) +
                       " is given twice (also " + it->second->Name + ")";
        }
        for (uint64_t k = 1; k <= n; ++k)
            if (!byShard.count(k)) return "merge: shard " + std::to_string(k) + " of " + std::to_string(n) + " is missing";

        std::optional<TPart> reference;
        std::string referenceName;
        std::optional<TSweepTotals> totals;
        for (const auto& [k, f] : byShard) {
            const std::string bytes = ReadFileBytes(f->Name);
            // The head is every key before "days": read it as JSON of its own.
            THeadScan scan;
            rapidjson::Reader reader;
            rapidjson::StringStream stream(bytes.c_str());
            reader.Parse(stream, scan);
            if (!scan.AtDays) {
                if (reader.HasParseError() && reader.GetParseErrorCode() != rapidjson::kParseErrorTermination)
                    return f->Name + ":" + std::to_string(LineAt(bytes, reader.GetErrorOffset())) + ": " +
                           (reader.GetErrorOffset() >= bytes.size()
                                ? "ends early (truncated?)"
                                : std::string("not JSON: ") + rapidjson::GetParseError_En(reader.GetParseErrorCode()));
                return f->Name + ": days: missing";
            }
            const size_t afterKey = reader.GetErrorOffset();
            const size_t keyStart = bytes.rfind("\"days\"", afterKey);
            std::string head = bytes.substr(0, keyStart);
            while (!head.empty() && (head.back() == ' ' || head.back() == '\n' || head.back() == '\r' || head.back() == '\t'))
                head.pop_back();
            if (!head.empty() && head.back() == ',') head.pop_back();
            head += "}";
            rapidjson::Document doc;
            doc.Parse<rapidjson::kParseFullPrecisionFlag>(head.c_str(), head.size());
            if (doc.HasParseError())
                return f->Name + ":" + std::to_string(LineAt(bytes, doc.GetErrorOffset())) + ": not JSON: " +
                       rapidjson::GetParseError_En(doc.GetParseError());
            const TPartReader r(f->Name);
            TPart part = ReadPartHead(r, doc);
            if (!reference) {
                reference = part;
                referenceName = f->Name;
                totals.emplace(part.Experiment.PointCount(), part.Plan.Run.ByHour);
            } else if (const auto difference = PlanDifference(reference->Plan, part.Plan)) {
                return f->Name + ": " + *difference + referenceName;
            }
            ReadRows(r, bytes, afterKey, part, *totals);
        }

        const TRunDescription& run = reference->Plan.Run;
        return Summarise(run, reference->Experiment, *totals, reference->Experiment.PointCount() * run.Replications,
                         false);
    } catch (const TPartError& e) {
        return e.Message;
    }
}
