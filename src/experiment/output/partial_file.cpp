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
TExpected<std::string> ReadPartBytes(const std::string& name, size_t limit = SIZE_MAX) {
    const auto cannotRead = [&name] { return TProblem{name + ": cannot read: " + std::strerror(errno)}; };
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(name.c_str(), "rb"), std::fclose);
    if (!f) return cannotRead();
    std::string bytes;
    if (std::fseek(f.get(), 0, SEEK_END) == 0) {
        const long size = std::ftell(f.get());
        if (size > 0) bytes.reserve(std::min(limit, static_cast<size_t>(size)));
        std::rewind(f.get());
    }
    char buffer[1 << 16];
    for (size_t n; bytes.size() < limit && (n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0;) bytes.append(buffer, n);
    if (std::ferror(f.get())) return cannotRead();
    return bytes;
}

// The members of the parsed head, typed, each problem naming the file and the key. A key is
// the member's path ("plan.seed"); its last part names the member.
class TPartReader {
public:
    explicit TPartReader(std::string file) : File(std::move(file)) {}
    TProblem Fail(const std::string& key, const std::string& what) const { return {File + ": " + key + ": " + what}; }

    TExpected<const TJsonValue*> Member(const TJsonValue& object, const std::string& key) const {
        const size_t dot = key.rfind('.');
        const std::string name = dot == std::string::npos ? key : key.substr(dot + 1);
        const auto it = object.FindMember(name.c_str());
        if (it == object.MemberEnd()) return Fail(key, "missing");
        return &it->value;
    }
    TExpected<const TJsonValue*> Object(const TJsonValue& object, const std::string& key) const {
        const TExpected<const TJsonValue*> v = Member(object, key);
        if (v && !(*v)->IsObject()) return Fail(key, "needs an object");
        return v;
    }
    TExpected<uint64_t> Unsigned(const TJsonValue& object, const std::string& key, uint64_t lowest,
                                 uint64_t highest) const {
        const TExpected<const TJsonValue*> v = Member(object, key);
        if (!v) return v.Problem();
        if (!(*v)->IsUint64() || (*v)->GetUint64() < lowest || (*v)->GetUint64() > highest)
            return Fail(key, "needs a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
        return (*v)->GetUint64();
    }
    TExpected<int32_t> Integer(const TJsonValue& v, const std::string& key) const {
        if (!v.IsInt()) return Fail(key, "needs a whole number");
        return v.GetInt();
    }
    TExpected<std::string> String(const TJsonValue& object, const std::string& key) const {
        const TExpected<const TJsonValue*> v = Member(object, key);
        if (!v) return v.Problem();
        return Text(**v, key);
    }
    TExpected<std::vector<std::string>> Strings(const TJsonValue& object, const std::string& key) const {
        const TExpected<const TJsonValue*> v = Member(object, key);
        if (!v) return v.Problem();
        if (!(*v)->IsArray()) return Fail(key, "needs a list of texts");
        std::vector<std::string> out;
        for (rapidjson::SizeType i = 0; i < (*v)->Size(); ++i) {
            TExpected<std::string> item = Text((**v)[i], key + "[" + std::to_string(i) + "]");
            if (!item) return item.Problem();
            out.push_back(std::move(*item));
        }
        return out;
    }
    TExpected<bool> Boolean(const TJsonValue& object, const std::string& key) const {
        const TExpected<const TJsonValue*> v = Member(object, key);
        if (!v) return v.Problem();
        if (!(*v)->IsBool()) return Fail(key, "needs true or false");
        return (*v)->GetBool();
    }

    std::string File;

private:
    TExpected<std::string> Text(const TJsonValue& v, const std::string& key) const {
        if (!v.IsString()) return Fail(key, "needs a text");
        return std::string(v.GetString(), v.GetStringLength());
    }
};

// One part, read and checked on its own.
struct TPart {
    TPartialPlan Plan;
    TExperimentPlan Experiment;
};

// The plan's --set and --vary texts, each read as the options read it.
TExpected<void> ReadOverrides(const TPartReader& r, const std::vector<std::string>& texts, bool varied, TPart& part) {
    TRunDescription& run = part.Plan.Run;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::string where = std::string(varied ? "plan.vary" : "plan.set") + "[" + std::to_string(i) + "]";
        TExpected<TOverride> parsed = ParseOverride(varied, texts[i]);
        if (!parsed) return r.Fail(where, parsed.Problem().Message);
        (varied ? run.Varies : run.Sets).push_back(parsed->PlanText());
        if (const TExpected<void> added = part.Experiment.Add(std::move(*parsed)); !added)
            return r.Fail(where, added.Problem().Message);
    }
    return {};
}

// The scenario as run: its parameters and demand.
TExpected<void> ReadScenario(const TPartReader& r, const TJsonValue& doc, TRunDescription& run) {
    const TExpected<const TJsonValue*> params = r.Object(doc, "parameters");
    if (!params) return params.Problem();
    for (const TScenarioField& field : ScenarioFields) {
        const std::string key = std::string("parameters.") + field.Name;
        const TExpected<const TJsonValue*> v = r.Member(**params, key);
        if (!v) return v.Problem();
        const TExpected<int32_t> value = r.Integer(**v, key);
        if (!value) return value.Problem();
        run.Params.*field.Member = *value;
    }
    const TExpected<const TJsonValue*> demand = r.Object(doc, "demand");
    if (!demand) return demand.Problem();
    for (const bool cars : {true, false}) {
        const std::string key = cars ? "demand.cars" : "demand.people";
        const TExpected<const TJsonValue*> list = r.Member(**demand, key);
        if (!list) return list.Problem();
        if (!(*list)->IsArray() || (*list)->Size() != HoursPerDay)
            return r.Fail(key, "needs a list of " + std::to_string(HoursPerDay) + " whole numbers");
        for (rapidjson::SizeType h = 0; h < HoursPerDay; ++h) {
            const TExpected<int32_t> v = r.Integer((**list)[h], key + "[" + std::to_string(h) + "]");
            if (!v) return v.Problem();
            (cars ? run.Schedule[h].Cars : run.Schedule[h].People) = *v;
        }
    }
    return {};
}

TExpected<TPart> ReadPartHead(const TPartReader& r, const TJsonValue& doc) {
    if (!doc.IsObject()) return r.Fail("(top)", "not a halvorne-batch partial result");
    const TJsonValue* format = doc.HasMember("format") ? &doc["format"] : nullptr;
    if (!format || !format->IsString() || std::string(format->GetString()) != PartialFormat)
        return TProblem{r.File + ": not a halvorne-batch partial result (format)"};
    const TExpected<const TJsonValue*> version = r.Member(doc, "format_version");
    if (!version) return version.Problem();
    if (!(*version)->IsInt() || (*version)->GetInt() != PartialFormatVersion)
        return r.Fail("format_version", "this program reads version " + std::to_string(PartialFormatVersion));

    TPart part;
    TPartialPlan& p = part.Plan;
    TRunDescription& run = p.Run;
    const TExpected<std::string> programVersion = r.String(doc, "program_version");
    if (!programVersion) return programVersion.Problem();
    run.ProgramVersion = *programVersion;
    const TExpected<const TJsonValue*> planObject = r.Object(doc, "plan");
    if (!planObject) return planObject.Problem();
    const TJsonValue& plan = **planObject;
    const TExpected<std::string> scenario = r.String(plan, "plan.scenario");
    if (!scenario) return scenario.Problem();
    run.ScenarioFile = *scenario;
    const TExpected<std::string> sha = r.String(plan, "plan.scenario_sha256");
    if (!sha) return sha.Problem();
    p.ScenarioSha256 = *sha;
    const TExpected<uint64_t> seed = r.Unsigned(plan, "plan.seed", 0, UINT32_MAX);
    if (!seed) return seed.Problem();
    run.FirstSeed = static_cast<uint32_t>(*seed);
    const TExpected<uint64_t> replications = r.Unsigned(plan, "plan.replications", 1, UINT32_MAX);
    if (!replications) return replications.Problem();
    run.Replications = static_cast<uint32_t>(*replications);
    const TExpected<std::vector<std::string>> sets = r.Strings(plan, "plan.set");
    if (!sets) return sets.Problem();
    const TExpected<std::vector<std::string>> varies = r.Strings(plan, "plan.vary");
    if (!varies) return varies.Problem();
    const TExpected<bool> byHour = r.Boolean(plan, "plan.by_hour");
    if (!byHour) return byHour.Problem();
    run.ByHour = *byHour;
    const TExpected<uint64_t> shards = r.Unsigned(plan, "plan.shards", 1, MaxShards);
    if (!shards) return shards.Problem();
    p.Shards = static_cast<uint32_t>(*shards);
    const TExpected<uint64_t> shard = r.Unsigned(doc, "shard", 1, p.Shards);
    if (!shard) return shard.Problem();
    p.Shard = static_cast<uint32_t>(*shard);

    for (const bool varied : {false, true})
        if (const TExpected<void> read = ReadOverrides(r, varied ? *varies : *sets, varied, part); !read)
            return read.Problem();
    run.VariedNames = part.Experiment.VariedNames();
    if (const TExpected<void> read = ReadScenario(r, doc, run); !read) return read.Problem();

    for (const auto& [key, columns] :
         {std::pair{"day_columns", DayColumns()}, std::pair{"hour_columns", HourColumns()}}) {
        const TExpected<std::vector<std::string>> given = r.Strings(doc, key);
        if (!given) return given.Problem();
        if (*given != columns) return r.Fail(key, "not the columns of this version");
    }

    const TExpected<const TJsonValue*> pairs = r.Object(doc, "pairs");
    if (!pairs) return pairs.Problem();
    const TExpected<uint64_t> first = r.Unsigned(**pairs, "pairs.first", 0, UINT64_MAX);
    if (!first) return first.Problem();
    const TExpected<uint64_t> end = r.Unsigned(**pairs, "pairs.end", 0, UINT64_MAX);
    if (!end) return end.Problem();
    p.Pairs = {*first, *end};
    const uint64_t total = part.Experiment.PointCount() * run.Replications;
    const TPairRange expected = ShardPairs(total, p.Shard, p.Shards);
    if (p.Pairs.First != expected.First || p.Pairs.End != expected.End)
        return r.Fail("pairs", "not the pairs of shard " + std::to_string(p.Shard) + " of " + std::to_string(p.Shards) +
                                   " (" + std::to_string(expected.First) + " to " + std::to_string(expected.End) + ")");
    return part;
}

// Whether `b` belongs to the plan of `a`: the first plan field in which it differs, with both
// values, names the problem.
TExpected<void> SamePlan(const TPartialPlan& a, const std::string& aName, const TPartialPlan& b,
                         const std::string& bName) {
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
    std::vector<std::pair<std::string, std::pair<std::string, std::string>>> all(std::begin(fields), std::end(fields));
    for (const TScenarioField& n : ScenarioFields)
        all.push_back({std::string("parameters.") + n.Name,
                       {std::to_string(a.Run.Params.*n.Member), std::to_string(b.Run.Params.*n.Member)}});
    for (size_t h = 0; h < HoursPerDay; ++h) {
        all.push_back({"demand.cars[" + std::to_string(h) + "]",
                       {std::to_string(a.Run.Schedule[h].Cars), std::to_string(b.Run.Schedule[h].Cars)}});
        all.push_back({"demand.people[" + std::to_string(h) + "]",
                       {std::to_string(a.Run.Schedule[h].People), std::to_string(b.Run.Schedule[h].People)}});
    }
    const auto shortened = [](const std::string& v) { return v.size() > 60 ? v.substr(0, 57) + "..." : v; };
    for (const auto& [field, values] : all)
        if (values.first != values.second)
            return TProblem{bName + ": " + field + " is " + shortened(values.second) + " here but " +
                            shortened(values.first) + " in " + aName};
    return {};
}

// The day rows and the tail of a part, read straight from its bytes: they are nearly all of a
// file, and a general JSON reader spends most of a merge on them. The grammar is JSON's.
class TRowScanner {
public:
    TRowScanner(const TPartReader& r, const std::string& bytes, size_t at) : R(r), Bytes(bytes), At(at) {
        Line = LineAt(bytes, at);
    }

    // The problem at the place reached: the file and its line.
    TProblem Fail(const std::string& what) const {
        return {R.File + ":" + std::to_string(Line) + ": " +
                (At >= Bytes.size() ? std::string("ends early (truncated?)") : what)};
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
    TExpected<void> Expect(char c, const char* what) {
        SkipSpace();
        if (At >= Bytes.size() || Bytes[At] != c) return Fail(std::string("expected ") + what);
        ++At;
        return {};
    }
    // After a separator: true for ',' and false for `close`.
    TExpected<bool> Next(char close, const char* what) {
        SkipSpace();
        if (At < Bytes.size() && Bytes[At] == ',') return ++At, true;
        if (At < Bytes.size() && Bytes[At] == close) return ++At, false;
        return Fail(std::string("expected ',' or ") + what);
    }
    bool Peek(char c) {
        SkipSpace();
        return At < Bytes.size() && Bytes[At] == c;
    }
    // A JSON number, or null as NaN.
    struct TNumber {
        double Value = 0;
        bool Whole = false;  // written as an integer
    };
    TExpected<TNumber> Value() {
        SkipSpace();
        const char* begin = Bytes.data() + At;
        const char* end = Bytes.data() + Bytes.size();
        if (end - begin >= 4 && begin[0] == 'n' && begin[1] == 'u' && begin[2] == 'l' && begin[3] == 'l') {
            At += 4;
            return TNumber{std::numeric_limits<double>::quiet_NaN(), false};
        }
        if (begin == end || (*begin != '-' && (*begin < '0' || *begin > '9'))) return Fail("expected a number or null");
        // Whole numbers, nearly every value, are read here; a fraction or exponent goes to from_chars.
        const bool negative = *begin == '-';
        const char* p = begin + negative;
        uint64_t digits = 0;
        const char* first = p;
        while (p < end && static_cast<unsigned char>(*p - '0') < 10 && p - first < 18) digits = digits * 10 + static_cast<uint64_t>(*p++ - '0');
        if (p == first) return Fail("expected a number or null");
        TNumber number;
        if (p < end && (*p == '.' || *p == 'e' || *p == 'E' || static_cast<unsigned char>(*p - '0') < 10)) {
            const auto [q, ec] = std::from_chars(begin, end, number.Value);
            if (ec != std::errc())
                return Fail("not a number: " + std::string(begin, std::min<const char*>(q + 1, end)));
            p = q;
        } else {
            number.Value = negative ? -static_cast<double>(digits) : static_cast<double>(digits);
            number.Whole = true;
        }
        At += static_cast<size_t>(p - begin);
        return number;
    }
    TExpected<std::string> String() {
        if (const TExpected<void> quote = Expect('"', "a text"); !quote) return quote.Problem();
        const size_t close = Bytes.find('"', At);
        if (close == std::string::npos) return Fail("a text without its end");
        std::string text = Bytes.substr(At, close - At);
        At = close + 1;
        return text;
    }
    TExpected<void> End() {
        SkipSpace();
        if (At != Bytes.size()) return Fail("something after the end of the partial result");
        return {};
    }

private:
    const TPartReader& R;
    const std::string& Bytes;
    size_t At;
    int Line;
};

// One day row, checked against the plan, into `values`.
TExpected<void> ReadRow(TRowScanner& scan, const std::string& where, TSweepPair pair, size_t length, TRowCheck& check,
                        TDayValues& values) {
    static const std::vector<TColumnRule>& rules = ColumnRules();
    if (const TExpected<void> open = scan.Expect('[', "a day row"); !open) return open.Problem();
    for (size_t c = 0; c < length; ++c) {
        if (c > 0) {
            const TExpected<bool> more = scan.Next(']', "']'");
            if (!more) return more.Problem();
            if (!*more) return scan.Fail(where + "needs " + std::to_string(length) + " values");
        }
        const TExpected<TRowScanner::TNumber> number = scan.Value();
        if (!number) return number.Problem();
        const double x = number->Value;
        if (c < DayRowFront) {
            const uint64_t wanted = c == 0 ? pair.Point : pair.Replication;
            if (!number->Whole || x != static_cast<double>(wanted))
                return scan.Fail(where + "expected point " + std::to_string(pair.Point) + " day " +
                                 std::to_string(pair.Replication));
            check.Add(wanted);
            continue;
        }
        const size_t f = c - DayRowFront;
        const TColumnRule rule = rules[f];
        if (std::isnan(x) && !rule.MayBeMissing) return scan.Fail(where + "value " + std::to_string(c) + " is missing");
        if (!std::isnan(x) && rule.MustBeWhole && !number->Whole)
            return scan.Fail(where + "value " + std::to_string(c) + " needs a whole number");
        check.Add(x);
        if (f < DailyFigureCount)
            values.Daily[f] = x;
        else
            values.Hourly[(f - DailyFigureCount) / HourlyFigureCount][(f - DailyFigureCount) % HourlyFigureCount] =
                static_cast<int64_t>(x);
    }
    const TExpected<bool> more = scan.Next(']', "']'");
    if (!more) return more.Problem();
    if (*more) return scan.Fail(where + "more than " + std::to_string(length) + " values");
    return {};
}

// Feeds the rows of one part, checked against the plan, into the totals; `at` is just past the
// key "days".
TExpected<void> ReadRows(const TPartReader& r, const std::string& bytes, size_t at, const TPart& part,
                         TSweepTotals& totals) {
    const TPartialPlan& p = part.Plan;
    TRowScanner scan(r, bytes, at);
    if (const TExpected<void> e = scan.Expect(':', "':' after \"days\""); !e) return e.Problem();
    if (const TExpected<void> e = scan.Expect('[', "the list of day rows"); !e) return e.Problem();
    const size_t length = RowLength(p.Run.ByHour);
    TRowCheck check;
    TDayValues values;
    uint64_t rows = 0;
    bool more = !scan.Peek(']');
    if (!more)
        if (const TExpected<void> e = scan.Expect(']', "']'"); !e) return e.Problem();
    while (more) {
        const TSweepPair pair = PairAt(p.Pairs.First + rows, p.Run.Replications);
        scan.SkipSpace();  // so a message names the row's own line
        const std::string where = "days[" + std::to_string(rows) + "]: ";
        if (rows == p.Pairs.Count())
            return scan.Fail(where + "more rows than the shard's " + std::to_string(p.Pairs.Count()) + " days");
        if (const TExpected<void> row = ReadRow(scan, where, pair, length, check, values); !row) return row.Problem();
        totals.Add(pair.Point, pair.Replication, values);
        ++rows;
        const TExpected<bool> next = scan.Next(']', "']' after the day rows");
        if (!next) return next.Problem();
        more = *next;
    }
    if (rows != p.Pairs.Count())
        return TProblem{r.File + ": days: " + std::to_string(rows) + " rows, but the shard holds " +
                        std::to_string(p.Pairs.Count()) + " days"};
    if (const TExpected<void> e = scan.Expect(',', "',' and \"check\" after the day rows"); !e) return e.Problem();
    const TExpected<std::string> key = scan.String();
    if (!key) return key.Problem();
    if (*key != "check") return scan.Fail("expected \"check\" after the day rows");
    if (const TExpected<void> e = scan.Expect(':', "':'"); !e) return e.Problem();
    const TExpected<std::string> value = scan.String();
    if (!value) return value.Problem();
    if (*value != check.Hex()) return r.Fail("check", "the rows do not match their check value (edited by hand?)");
    if (const TExpected<void> e = scan.Expect('}', "the end of the partial result"); !e) return e.Problem();
    return scan.End();
}

// The shard of a part and the number of shards, from the head of its file.
struct TPartFile {
    std::string Name;
    uint64_t Shard;
    uint64_t Shards;
};
TExpected<TPartFile> ReadShardOf(const std::string& name) {
    // The head is the first few hundred bytes of a file this program wrote.
    TExpected<std::string> bytes = ReadPartBytes(name, 1 << 16);
    if (!bytes) return bytes.Problem();
    THeadScan scan;
    rapidjson::Reader reader;
    rapidjson::StringStream stream(bytes->c_str());
    reader.Parse(stream, scan);
    if (scan.Shard && scan.Shards) return TPartFile{name, *scan.Shard, *scan.Shards};
    // Not in the order this program writes: read it whole to say what is wrong.
    bytes = ReadPartBytes(name);
    if (!bytes) return bytes.Problem();
    rapidjson::Document doc;
    doc.Parse<rapidjson::kParseFullPrecisionFlag>(bytes->c_str(), bytes->size());
    if (doc.HasParseError())
        return TProblem{name + ":" + std::to_string(LineAt(*bytes, doc.GetErrorOffset())) + ": " +
                        (doc.GetErrorOffset() >= bytes->size()
                             ? "ends early (truncated?)"
                             : std::string("not JSON: ") + rapidjson::GetParseError_En(doc.GetParseError()))};
    if (const TExpected<TPart> head = ReadPartHead(TPartReader(name), doc); !head) return head.Problem();
    return TProblem{name + ": shard: missing"};
}

// One part whole: its head checked on its own and against the plan of the first part read,
// then its rows into the totals.
TExpected<TPart> ReadPart(const TPartFile& f, const std::optional<TPart>& reference, const std::string& referenceName,
                          std::optional<TSweepTotals>& totals) {
    const TExpected<std::string> read = ReadPartBytes(f.Name);
    if (!read) return read.Problem();
    const std::string& bytes = *read;
    // The head is every key before "days": read it as JSON of its own.
    THeadScan scan;
    rapidjson::Reader reader;
    rapidjson::StringStream stream(bytes.c_str());
    reader.Parse(stream, scan);
    if (!scan.AtDays) {
        if (reader.HasParseError() && reader.GetParseErrorCode() != rapidjson::kParseErrorTermination)
            return TProblem{
                f.Name + ":" + std::to_string(LineAt(bytes, reader.GetErrorOffset())) + ": " +
                (reader.GetErrorOffset() >= bytes.size()
                     ? "ends early (truncated?)"
                     : std::string("not JSON: ") + rapidjson::GetParseError_En(reader.GetParseErrorCode()))};
        return TProblem{f.Name + ": days: missing"};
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
        return TProblem{f.Name + ":" + std::to_string(LineAt(bytes, doc.GetErrorOffset())) +
                        ": not JSON: " + rapidjson::GetParseError_En(doc.GetParseError())};
    const TPartReader r(f.Name);
    TExpected<TPart> part = ReadPartHead(r, doc);
    if (!part) return part.Problem();
    if (!reference)
        totals.emplace(part->Experiment.PointCount(), part->Plan.Run.ByHour);
    else if (const TExpected<void> same = SamePlan(reference->Plan, referenceName, part->Plan, f.Name); !same)
        return same.Problem();
    if (const TExpected<void> rows = ReadRows(r, bytes, afterKey, *part, *totals); !rows) return rows.Problem();
    return part;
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

TExpected<TSweepSummary> MergePartials(const std::vector<std::string>& files) {
    if (files.empty()) return TProblem{"merge: no partial files given"};
    // The shard of each file, from its head; then the parts in shard order.
    std::vector<TPartFile> parts;
    for (const std::string& name : files) {
        TExpected<TPartFile> part = ReadShardOf(name);
        if (!part) return part.Problem();
        parts.push_back(std::move(*part));
    }
    for (const TPartFile& f : parts)
        if (f.Shards != parts.front().Shards)
            return TProblem{f.Name + ": plan.shards is " + std::to_string(f.Shards) + " here but " +
                            std::to_string(parts.front().Shards) + " in " + parts.front().Name};
    const uint64_t n = parts.front().Shards;
    std::map<uint64_t, const TPartFile*> byShard;
    for (const TPartFile& f : parts) {
        if (f.Shard < 1 || f.Shard > n)
            return TProblem{f.Name + ": shard: " + std::to_string(f.Shard) + " is not a shard of " + std::to_string(n)};
        if (const auto [it, added] = byShard.emplace(f.Shard, &f); !added)
            return TProblem{f.Name + ": shard " + std::to_string(f.Shard) + " of " + std::to_string(n) +
                            " is given twice (also " + it->second->Name + ")"};
    }
    for (uint64_t k = 1; k <= n; ++k)
        if (!byShard.count(k))
            return TProblem{"merge: shard " + std::to_string(k) + " of " + std::to_string(n) + " is missing"};

    std::optional<TPart> reference;
    std::string referenceName;
    std::optional<TSweepTotals> totals;
    for (const auto& [k, f] : byShard) {
        TExpected<TPart> part = ReadPart(*f, reference, referenceName, totals);
        if (!part) return part.Problem();
        if (!reference) {
            reference = std::move(*part);
            referenceName = f->Name;
        }
    }
    const TRunDescription& run = reference->Plan.Run;
    return Summarise(run, reference->Experiment, *totals, reference->Experiment.PointCount() * run.Replications, false);
}
