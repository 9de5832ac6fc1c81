// SPDX-License-Identifier: MIT
#include "output/partial_file.h"

#include <fcntl.h>
#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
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
// where a day or an hour can lack it (no vehicle left), and whole figures are counts written as
// integers.
struct TColumnRule {
    const char* Key;
    int Hour;  // -1 for a daily figure
    bool MayBeMissing;
    bool MustBeWhole;
};
const std::vector<TColumnRule>& ColumnRules() {
    static const std::vector<TColumnRule> rules = [] {
        std::vector<TColumnRule> r;
        for (const TDailyFigureInfo& f : DailyFigures) r.push_back({f.Key, -1, f.MayBeMissing, f.Whole});
        // An hour's values are held as whole numbers, every one of them.
        for (int h = 0; h < static_cast<int>(HoursPerDay); ++h)
            for (const THourlyFigureInfo& f : HourlyFigures) r.push_back({f.HeldKey, h, false, true});
        return r;
    }();
    return rules;
}

// A check value of the numbers of the rows and, from format version 2, of every byte of the head,
// so that a figure or a key changed by hand does not pass as a result.
struct TRowCheck {
    uint64_t State = 0x9e3779b97f4a7c15ULL;
    void Mix(uint64_t bits) {
        State = (State ^ bits) * 0x100000001b3ULL;
        State ^= State >> 29;
    }
    void Add(double v) { Mix(std::isnan(v) ? 0x7ff8000000000001ULL : std::bit_cast<uint64_t>(v)); }
    void Add(uint64_t v) { Add(static_cast<double>(v)); }
    void AddText(std::string_view text) {
        for (size_t at = 0; at < text.size(); at += 8) {
            uint64_t word = 0;
            std::memcpy(&word, text.data() + at, std::min<size_t>(8, text.size() - at));
            Mix(word);
        }
        Mix(text.size());
    }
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

// ---- the bytes of a partial file --------------------------------------------------------------

bool IsStandardInput(const std::string& name) { return name == "-" || name == "/dev/stdin"; }

// The stop flag of the merge under way on this thread, if it has one.
thread_local const std::atomic<bool>* MergeStop = nullptr;
bool Stopped() { return MergeStop && MergeStop->load(std::memory_order_relaxed); }
const TProblem Interrupted{"merge: interrupted"};

// Reads what `fd` holds, up to `limit` bytes; false with errno set on a failure.
bool ReadAll(int fd, uint64_t limit, std::string& bytes) {
    char buffer[1 << 16];
    while (bytes.size() < limit) {
        const ssize_t n =
            read(fd, buffer, static_cast<size_t>(std::min<uint64_t>(sizeof buffer, limit - bytes.size())));
        if (n < 0 && errno == EINTR && !Stopped()) continue;
        if (n < 0) return false;
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// Standard input, read once for every pass and name that asks for it.
TExpected<const std::string*> StandardInput() {
    static std::optional<std::string> kept;
    static int failure = 0;
    if (!kept && failure == 0) {
        std::string bytes;
        if (ReadAll(STDIN_FILENO, MaxPartialBytes + 1, bytes))
            kept = std::move(bytes);
        else
            failure = errno;
    }
    if (!kept) {
        const TProblem problem{std::string("cannot read: ") + std::strerror(failure)};
        if (failure == EINTR) failure = 0;  // a stop: another merge may read it
        return problem;
    }
    return &*kept;
}

// The first `limit` bytes of a partial file (all of it when it is shorter): a regular file or a
// link to one, or standard input for "-" and /dev/stdin. A FIFO or a device could hold the merge
// for ever or without end, so they are refused without reading from them.
TExpected<std::string> ReadPartBytes(const std::string& name, uint64_t limit) {
    const auto tooLarge = [&name] {
        return TProblem{name + ": larger than the " + std::to_string(MaxPartialBytes) +
                        " bytes a partial file may have (a run this large takes more shards)"};
    };
    if (IsStandardInput(name)) {
        const TExpected<const std::string*> input = StandardInput();
        if (!input) return TProblem{name + ": " + input.Problem().Message};
        if ((*input)->size() > MaxPartialBytes) return tooLarge();
        return (*input)->substr(0, static_cast<size_t>(std::min<uint64_t>(limit, (*input)->size())));
    }
    const auto cannotRead = [&name] { return TProblem{name + ": cannot read: " + std::strerror(errno)}; };
    const int fd = open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return cannotRead();
    const std::unique_ptr<int, void (*)(int*)> closer(new int(fd), [](int* f) {
        close(*f);
        delete f;
    });
    struct stat st {};
    if (fstat(fd, &st) != 0) return cannotRead();
    if (S_ISDIR(st.st_mode)) return TProblem{name + ": '" + name + "' is a folder."};
    if (!S_ISREG(st.st_mode)) return TProblem{name + ": '" + name + "' is not a regular file."};
    if (static_cast<uint64_t>(st.st_size) > MaxPartialBytes) return tooLarge();
    std::string bytes;
    bytes.reserve(static_cast<size_t>(std::min<uint64_t>(limit, static_cast<uint64_t>(st.st_size))));
    if (!ReadAll(fd, std::min(limit, MaxPartialBytes + 1), bytes)) return cannotRead();
    if (bytes.size() > MaxPartialBytes) return tooLarge();  // it grew while being read
    return bytes;
}

int LineAt(std::string_view text, size_t offset) {
    return 1 + static_cast<int>(std::count(
                   text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(offset, text.size())), '\n'));
}

// ---- the head: every key before "days" --------------------------------------------------------

// A JSON value of a head. Numbers keep their text, read by the format's rules (whole numbers
// only), never by a general number parser.
struct THeadValue {
    enum class TKind { Null, Bool, Number, String, Array, Object } Kind = TKind::Null;
    bool Flag = false;
    std::string Text;
    std::vector<THeadValue> Items;
    std::vector<std::string> Keys;  // of an object, in order; Members[i] stands under Keys[i]
    std::vector<THeadValue> Members;

    const THeadValue* Find(std::string_view name) const;
};

const THeadValue* THeadValue::Find(std::string_view name) const {
    for (size_t i = 0; i < Keys.size(); ++i)
        if (Keys[i] == name) return &Members[i];
    return nullptr;
}

// A head has a few dozen values, nested three deep at most.
constexpr size_t MaxHeadDepth = 8;
constexpr size_t MaxHeadValues = 100000;

// Builds the head from a parse that stops at the top-level key "days". Refuses, by stopping the
// parse, a key given twice in one object, nesting deeper than a head can be, and more values than
// a head holds.
class THeadBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, THeadBuilder> {
public:
    THeadValue Root;
    bool AtDays = false;
    std::string Refusal;  // why the builder stopped the parse, when it did

    bool Null() { return Put(THeadValue{}); }
    bool Bool(bool b) {
        THeadValue v;
        v.Kind = THeadValue::TKind::Bool;
        v.Flag = b;
        return Put(std::move(v));
    }
    bool RawNumber(const char* s, rapidjson::SizeType n, bool) { return Put(Texted(THeadValue::TKind::Number, s, n)); }
    bool String(const char* s, rapidjson::SizeType n, bool) { return Put(Texted(THeadValue::TKind::String, s, n)); }
    bool StartObject() { return Open(THeadValue::TKind::Object); }
    bool StartArray() { return Open(THeadValue::TKind::Array); }
    bool EndObject(rapidjson::SizeType) { return Close(); }
    bool EndArray(rapidjson::SizeType) { return Close(); }
    bool Key(const char* s, rapidjson::SizeType n, bool) {
        const std::string key(s, n);
        if (Open_.size() == 1 && key == "days") {
            AtDays = true;
            return false;  // the rows follow: the head is whole
        }
        THeadValue& object = *Open_.back();
        if (object.Find(key)) return Refuse(KeyPath(key) + ": given twice");
        PendingKey = key;
        return true;
    }

private:
    static THeadValue Texted(THeadValue::TKind kind, const char* s, rapidjson::SizeType n) {
        THeadValue v;
        v.Kind = kind;
        v.Text.assign(s, n);
        return v;
    }
    bool Refuse(std::string why) {
        Refusal = std::move(why);
        return false;
    }
    std::string KeyPath(const std::string& key) const {
        std::string path;
        for (size_t i = 1; i < Open_.size(); ++i) {
            const THeadValue& parent = *Open_[i - 1];
            if (parent.Kind == THeadValue::TKind::Object) path += (path.empty() ? "" : ".") + parent.Keys.back();
        }
        return path.empty() ? key : path + "." + key;
    }
    // The value goes into the open array or object; the first one is the root.
    THeadValue* Place(THeadValue v) {
        if (++Values > MaxHeadValues) return nullptr;
        if (Open_.empty()) {
            Root = std::move(v);
            return &Root;
        }
        THeadValue& parent = *Open_.back();
        if (parent.Kind == THeadValue::TKind::Array) {
            parent.Items.push_back(std::move(v));
            return &parent.Items.back();
        }
        parent.Keys.push_back(std::move(PendingKey));
        parent.Members.push_back(std::move(v));
        return &parent.Members.back();
    }
    bool Put(THeadValue v) {
        if (!Place(std::move(v))) return Refuse("more values than the head of a partial file has");
        return true;
    }
    bool Open(THeadValue::TKind kind) {
        if (Open_.size() == MaxHeadDepth) return Refuse("nested deeper than the head of a partial file is");
        THeadValue v;
        v.Kind = kind;
        THeadValue* placed = Place(std::move(v));
        if (!placed) return Refuse("more values than the head of a partial file has");
        Open_.push_back(placed);
        return true;
    }
    bool Close() {
        Open_.pop_back();
        return true;
    }

    // The arrays and objects not closed yet, the root first. Each is the last value of the one
    // before it, which grows no more while it is open, so the pointers stay good.
    std::vector<THeadValue*> Open_;
    std::string PendingKey;
    size_t Values = 0;
};

// A head as read: its values, and where the rows begin.
struct THead {
    THeadValue Root;
    size_t AfterDaysKey = std::string::npos;  // just past the key "days"; npos when it has none
};

// The head of a partial file from its first bytes. `whole` says whether `bytes` is the whole
// file; a head that goes on beyond them gives nothing, so that more may be read.
TExpected<std::optional<THead>> ParseHead(const std::string& name, const std::string& bytes, bool whole) {
    THeadBuilder builder;
    rapidjson::Reader reader;
    rapidjson::StringStream stream(bytes.c_str());
    // Iterative, so that no nesting deepens the stack; numbers as text, read by our own rules.
    reader.Parse<rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag |
                 rapidjson::kParseStopWhenDoneFlag>(stream, builder);
    const size_t at = reader.GetErrorOffset();
    if (builder.AtDays) return std::optional<THead>(THead{std::move(builder.Root), at});
    if (!builder.Refusal.empty())
        return TProblem{name + ":" + std::to_string(LineAt(bytes, at)) + ": " + builder.Refusal};
    if (!reader.HasParseError()) return std::optional<THead>(THead{std::move(builder.Root)});
    if (at >= bytes.size() && !whole) return std::optional<THead>();
    return TProblem{name + ":" + std::to_string(LineAt(bytes, at)) + ": " +
                    (at >= bytes.size()
                         ? std::string("ends early (truncated?)")
                         : std::string("not JSON: ") + rapidjson::GetParseError_En(reader.GetParseErrorCode()))};
}

// Typed members of a head, each problem naming the file and the key. A key is the member's path
// ("plan.seed"); its last part names the member.
class TPartReader {
public:
    explicit TPartReader(std::string file) : File(std::move(file)) {}
    TProblem Fail(const std::string& key, const std::string& what) const { return {File + ": " + key + ": " + what}; }

    TExpected<const THeadValue*> Member(const THeadValue& object, const std::string& key) const {
        const size_t dot = key.rfind('.');
        const THeadValue* v = object.Find(dot == std::string::npos ? key : key.substr(dot + 1));
        if (!v) return Fail(key, "missing");
        return v;
    }
    TExpected<const THeadValue*> Object(const THeadValue& object, const std::string& key) const {
        TExpected<const THeadValue*> v = Member(object, key);
        if (v && (*v)->Kind != THeadValue::TKind::Object) return Fail(key, "needs an object");
        return v;
    }
    TExpected<uint64_t> Unsigned(const THeadValue& object, const std::string& key, uint64_t lowest,
                                 uint64_t highest) const {
        TExpected<const THeadValue*> v = Member(object, key);
        if (!v) return v.Problem();
        const std::optional<int64_t> whole = Whole(**v, false);
        if (!whole || static_cast<uint64_t>(*whole) < lowest || static_cast<uint64_t>(*whole) > highest)
            return Fail(key, "needs a whole number from " + std::to_string(lowest) + " to " + std::to_string(highest));
        return static_cast<uint64_t>(*whole);
    }
    TExpected<int32_t> Integer(const THeadValue& v, const std::string& key) const {
        const std::optional<int64_t> whole = Whole(v, true);
        if (!whole || *whole < INT32_MIN || *whole > INT32_MAX) return Fail(key, "needs a whole number");
        return static_cast<int32_t>(*whole);
    }
    TExpected<std::string> String(const THeadValue& object, const std::string& key) const {
        TExpected<const THeadValue*> v = Member(object, key);
        if (!v) return v.Problem();
        return Text(**v, key);
    }
    TExpected<std::vector<std::string>> Strings(const THeadValue& object, const std::string& key) const {
        TExpected<const THeadValue*> v = Member(object, key);
        if (!v) return v.Problem();
        if ((*v)->Kind != THeadValue::TKind::Array) return Fail(key, "needs a list of texts");
        std::vector<std::string> out;
        for (size_t i = 0; i < (*v)->Items.size(); ++i) {
            TExpected<std::string> item = Text((*v)->Items[i], key + "[" + std::to_string(i) + "]");
            if (!item) return item.Problem();
            out.push_back(std::move(*item));
        }
        return out;
    }
    TExpected<bool> Boolean(const THeadValue& object, const std::string& key) const {
        TExpected<const THeadValue*> v = Member(object, key);
        if (!v) return v.Problem();
        if ((*v)->Kind != THeadValue::TKind::Bool) return Fail(key, "needs true or false");
        return (*v)->Flag;
    }

    std::string File;

private:
    // A number written as a plain integer that fits 63 bits (and a sign when `signedWhole`).
    static std::optional<int64_t> Whole(const THeadValue& v, bool signedWhole) {
        if (v.Kind != THeadValue::TKind::Number) return std::nullopt;
        const std::string& t = v.Text;
        const bool negative = !t.empty() && t.front() == '-';
        if (negative && !signedWhole) return std::nullopt;
        if (t.size() == static_cast<size_t>(negative) ||
            t.find_first_not_of("0123456789", negative) != std::string::npos)
            return std::nullopt;
        int64_t value = 0;
        const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
        if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
        return value;
    }
    TExpected<std::string> Text(const THeadValue& v, const std::string& key) const {
        if (v.Kind != THeadValue::TKind::String) return Fail(key, "needs a text");
        return v.Text;
    }
};

// One part, read and checked on its own.
struct TPart {
    int Version = PartialFormatVersion;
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

// The design table a run's points came from: its file, SHA-256 and columns, each read as
// --vary reads a list.
TExpected<void> ReadDesign(const TPartReader& r, const THeadValue& points, TPart& part) {
    if (points.Kind != THeadValue::TKind::Object) return r.Fail("plan.points", "needs an object");
    const TExpected<std::string> file = r.String(points, "plan.points.file");
    if (!file) return file.Problem();
    const TExpected<std::string> sha = r.String(points, "plan.points.sha256");
    if (!sha) return sha.Problem();
    const TExpected<std::vector<std::string>> columns = r.Strings(points, "plan.points.columns");
    if (!columns) return columns.Problem();
    TDesignTable table;
    table.FileName = *file;
    table.Sha256 = *sha;
    TRunDescription::TDesign design{*file, *sha, {}};
    for (size_t i = 0; i < columns->size(); ++i) {
        const std::string where = "plan.points.columns[" + std::to_string(i) + "]";
        TExpected<TOverride> parsed = ParseOverride(true, (*columns)[i]);
        if (!parsed) return r.Fail(where, parsed.Problem().Message);
        if (i > 0 && parsed->Values.size() != table.Columns.front().Values.size())
            return r.Fail(where, "has " + std::to_string(parsed->Values.size()) + " values, the first column " +
                                     std::to_string(table.Columns.front().Values.size()));
        for (const TOverride& before : table.Columns)
            if (before.Name.Canonical == parsed->Name.Canonical) return r.Fail(where, "names a column twice");
        design.Columns.push_back(parsed->PlanText());
        table.Columns.push_back(std::move(*parsed));
    }
    if (table.Columns.empty()) return r.Fail("plan.points.columns", "needs at least one column");
    if (table.Rows() > MaxPoints)
        return r.Fail("plan.points.columns", "more than the " + std::to_string(MaxPoints) + " points a plan may have");
    if (const TExpected<void> set = part.Experiment.SetDesign(std::move(table)); !set)
        return r.Fail("plan.points", set.Problem().Message);
    part.Plan.Run.Design = std::move(design);
    return {};
}

// The scenario as run: its parameters and demand.
TExpected<void> ReadScenario(const TPartReader& r, const THeadValue& head, TRunDescription& run) {
    const TExpected<const THeadValue*> params = r.Object(head, "parameters");
    if (!params) return params.Problem();
    for (const TScenarioField& field : ScenarioFields) {
        const std::string key = std::string("parameters.") + field.Name;
        const TExpected<const THeadValue*> v = r.Member(**params, key);
        if (!v) return v.Problem();
        const TExpected<int32_t> value = r.Integer(**v, key);
        if (!value) return value.Problem();
        run.Params.*field.Member = *value;
    }
    const TExpected<const THeadValue*> demand = r.Object(head, "demand");
    if (!demand) return demand.Problem();
    for (const bool cars : {true, false}) {
        const std::string key = cars ? "demand.cars" : "demand.people";
        const TExpected<const THeadValue*> list = r.Member(**demand, key);
        if (!list) return list.Problem();
        if ((*list)->Kind != THeadValue::TKind::Array || (*list)->Items.size() != HoursPerDay)
            return r.Fail(key, "needs a list of " + std::to_string(HoursPerDay) + " whole numbers");
        for (size_t h = 0; h < HoursPerDay; ++h) {
            const TExpected<int32_t> v = r.Integer((*list)->Items[h], key + "[" + std::to_string(h) + "]");
            if (!v) return v.Problem();
            (cars ? run.Schedule[h].Cars : run.Schedule[h].People) = *v;
        }
    }
    return {};
}

TExpected<TPart> ReadPartHead(const TPartReader& r, const THeadValue& head) {
    if (head.Kind != THeadValue::TKind::Object) return r.Fail("(top)", "not a halvorne-batch partial result");
    const THeadValue* format = head.Find("format");
    if (!format || format->Kind != THeadValue::TKind::String || format->Text != PartialFormat)
        return TProblem{r.File + ": not a halvorne-batch partial result (format)"};
    TPart part;
    // Version 1 has no check of its head; it is still read, so that older runs merge.
    const TExpected<uint64_t> version = r.Unsigned(head, "format_version", 1, PartialFormatVersion);
    if (!version)
        return r.Fail("format_version", "this program reads versions 1 and " + std::to_string(PartialFormatVersion));
    part.Version = static_cast<int>(*version);

    TPartialPlan& p = part.Plan;
    TRunDescription& run = p.Run;
    const TExpected<std::string> programVersion = r.String(head, "program_version");
    if (!programVersion) return programVersion.Problem();
    run.ProgramVersion = *programVersion;
    const TExpected<const THeadValue*> planObject = r.Object(head, "plan");
    if (!planObject) return planObject.Problem();
    const THeadValue& plan = **planObject;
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
    const TExpected<uint64_t> shard = r.Unsigned(head, "shard", 1, p.Shards);
    if (!shard) return shard.Problem();
    p.Shard = static_cast<uint32_t>(*shard);

    for (const bool varied : {false, true})
        if (const TExpected<void> read = ReadOverrides(r, varied ? *varies : *sets, varied, part); !read)
            return read.Problem();
    if (const THeadValue* points = plan.Find("points"))
        if (const TExpected<void> read = ReadDesign(r, *points, part); !read) return read.Problem();
    if (plan.Find("planned_scenario_sha256")) {
        const TExpected<std::string> planned = r.String(plan, "plan.planned_scenario_sha256");
        if (!planned) return planned.Problem();
        run.ScenarioChanged = TRunDescription::TScenarioChange{*planned, p.ScenarioSha256};
    }
    run.VariedNames = part.Experiment.VariedNames();
    if (const TExpected<void> read = ReadScenario(r, head, run); !read) return read.Problem();

    for (const auto& [key, columns] :
         {std::pair{"day_columns", DayColumns()}, std::pair{"hour_columns", HourColumns()}}) {
        const TExpected<std::vector<std::string>> given = r.Strings(head, key);
        if (!given) return given.Problem();
        if (*given != columns) return r.Fail(key, "not the columns of this version");
    }

    const TExpected<const THeadValue*> pairs = r.Object(head, "pairs");
    if (!pairs) return pairs.Problem();
    const TExpected<uint64_t> first = r.Unsigned(**pairs, "pairs.first", 0, UINT64_MAX >> 1);
    if (!first) return first.Problem();
    const TExpected<uint64_t> end = r.Unsigned(**pairs, "pairs.end", 0, UINT64_MAX >> 1);
    if (!end) return end.Problem();
    p.Pairs = {*first, *end};
    const uint64_t total = part.Experiment.PointCount() * run.Replications;
    const TPairRange expected = ShardPairs(total, p.Shard, p.Shards);
    if (p.Pairs.First != expected.First || p.Pairs.End != expected.End)
        return r.Fail("pairs", "not the pairs of shard " + std::to_string(p.Shard) + " of " + std::to_string(p.Shards) +
                                   " (" + std::to_string(expected.First) + " to " + std::to_string(expected.End) + ")");
    return part;
}

// A design table as a plan field is compared: nothing, or its file, SHA-256 and columns.
std::string DesignText(const std::optional<TRunDescription::TDesign>& design) {
    if (!design) return "none";
    return JsonString(design->FileName) + " " + design->Sha256 + " " + JsonStringList(design->Columns);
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
        {"plan.points", {DesignText(a.Run.Design), DesignText(b.Run.Design)}},
        {"plan.planned_scenario_sha256",
         {a.Run.ScenarioChanged ? a.Run.ScenarioChanged->PlannedSha256 : "",
          b.Run.ScenarioChanged ? b.Run.ScenarioChanged->PlannedSha256 : ""}},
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
    TRowScanner(const TPartReader& r, std::string_view bytes, size_t at) : R(r), Bytes(bytes), At(at) {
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
        bool Whole = false;  // written as an integer of at most 18 digits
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
        if (close == std::string_view::npos) return Fail("a text without its end");
        std::string text(Bytes.substr(At, close - At));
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
    std::string_view Bytes;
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
        const TColumnRule& rule = rules[f];
        if (std::isnan(x) && !rule.MayBeMissing) return scan.Fail(where + "value " + std::to_string(c) + " is missing");
        if (!std::isnan(x) && rule.MustBeWhole) {
            if (!number->Whole) return scan.Fail(where + "value " + std::to_string(c) + " needs a whole number");
            // The whole figures of a day and its hours are counts and maxima of counts.
            if (x < 0)
                return scan.Fail(where + "value " + std::to_string(c) + " (" +
                                 (rule.Hour < 0 ? "" : "hour " + std::to_string(rule.Hour) + " ") + rule.Key +
                                 ") is negative, which no count is");
        }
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
// key "days", and the bytes before it are the head the check value covers from version 2.
TExpected<void> ReadRows(const TPartReader& r, std::string_view bytes, size_t at, const TPart& part,
                         TSweepTotals& totals) {
    const TPartialPlan& p = part.Plan;
    TRowScanner scan(r, bytes, at);
    if (const TExpected<void> e = scan.Expect(':', "':' after \"days\""); !e) return e.Problem();
    if (const TExpected<void> e = scan.Expect('[', "the list of day rows"); !e) return e.Problem();
    const size_t length = RowLength(p.Run.ByHour);
    TRowCheck check;
    if (part.Version >= 2) check.AddText(bytes.substr(0, at));
    TDayValues values;
    uint64_t rows = 0;
    bool more = !scan.Peek(']');
    if (!more)
        if (const TExpected<void> e = scan.Expect(']', "']'"); !e) return e.Problem();
    while (more) {
        if (Stopped()) return Interrupted;
        const TSweepPair pair = PairAt(p.Pairs.First + rows, p.Run.Replications);
        scan.SkipSpace();  // so a message names the row's own line
        const std::string where = "days[" + std::to_string(rows) + "]: ";
        if (rows == p.Pairs.Count())
            return scan.Fail(where + "more rows than the shard's " + std::to_string(p.Pairs.Count()) + " days");
        if (const TExpected<void> row = ReadRow(scan, where, pair, length, check, values); !row) return row.Problem();
        if (const TExpected<void> added = totals.Add(pair.Point, pair.Replication, values); !added)
            return TProblem{"merge: " + added.Problem().Message};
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
    if (*value != check.Hex())
        return r.Fail("check", part.Version >= 2 ? "the file does not match its check value (edited by hand?)"
                                                 : "the rows do not match their check value (edited by hand?)");
    if (const TExpected<void> e = scan.Expect('}', "the end of the partial result"); !e) return e.Problem();
    return scan.End();
}

// A part as the first pass sees it: its shard and the number of shards, from its head.
struct TPartFile {
    std::string Name;
    uint64_t Shard;
    uint64_t Shards;
};

// The head of a file, read from as few of its first bytes as hold it.
TExpected<TPartFile> ReadShardOf(const std::string& name) {
    for (uint64_t limit = uint64_t{1} << 20;; limit *= 4) {
        const TExpected<std::string> bytes = ReadPartBytes(name, limit);
        if (!bytes) return bytes.Problem();
        const bool whole = bytes->size() < limit;
        const TExpected<std::optional<THead>> head = ParseHead(name, *bytes, whole);
        if (!head) return head.Problem();
        if (!*head) continue;  // the head goes on beyond what was read
        const TExpected<TPart> part = ReadPartHead(TPartReader(name), (*head)->Root);
        if (!part) return part.Problem();
        return TPartFile{name, part->Plan.Shard, part->Plan.Shards};
    }
}

// One part whole: its head checked on its own and against the plan of the first part read,
// then its rows into the totals.
TExpected<TPart> ReadPart(const TPartFile& f, const std::optional<TPart>& reference, const std::string& referenceName,
                          const TSummaryOptions& options, std::optional<TSweepTotals>& totals) {
    const TExpected<std::string> bytes = ReadPartBytes(f.Name, MaxPartialBytes + 1);
    if (!bytes) return bytes.Problem();
    const TExpected<std::optional<THead>> head = ParseHead(f.Name, *bytes, true);
    if (!head) return head.Problem();
    if ((*head)->AfterDaysKey == std::string::npos) return TProblem{f.Name + ": days: missing"};
    const TPartReader r(f.Name);
    TExpected<TPart> part = ReadPartHead(r, (*head)->Root);
    if (!part) return part.Problem();
    if (!reference) {
        const uint64_t points = part->Experiment.PointCount();
        const TRunDescription& run = part->Plan.Run;
        if (options.Baseline > points)
            return TProblem{"merge: --baseline " + std::to_string(options.Baseline) + ": the plan has " +
                            std::to_string(points) + " point" + (points == 1 ? "" : "s")};
        if (const TExpected<void> fits = CheckKeptDays(options, points, run.Replications, run.ByHour); !fits)
            return TProblem{"merge: " + fits.Problem().Message};
        totals.emplace(points, run.ByHour, TValueStore::DefaultBudget, options.KeepsDays());
    } else if (const TExpected<void> same = SamePlan(reference->Plan, referenceName, part->Plan, f.Name); !same)
        return same.Problem();
    if (const TExpected<void> rows = ReadRows(r, *bytes, (*head)->AfterDaysKey, *part, *totals); !rows)
        return rows.Problem();
    return part;
}

}  // namespace

struct TPartialWriter::TCheck : TRowCheck {};

TPartialWriter::TPartialWriter(const TPartialPlan& plan) : Plan(plan), Check(std::make_unique<TCheck>()) {
    const TRunDescription& run = Plan.Run;
    std::string& out = HeadText;
    out = "{\n";
    out += "\"format\": \"" + std::string(PartialFormat) + "\",\n";
    out += "\"format_version\": " + std::to_string(PartialFormatVersion) + ",\n";
    out += "\"program_version\": " + JsonString(run.ProgramVersion) + ",\n";
    out += "\"plan\": {\"scenario\": " + JsonString(run.ScenarioFile) +
           ", \"scenario_sha256\": " + JsonString(Plan.ScenarioSha256);
    if (run.ScenarioChanged) out += ", \"planned_scenario_sha256\": " + JsonString(run.ScenarioChanged->PlannedSha256);
    out += ", \"seed\": " + std::to_string(run.FirstSeed) + ", \"replications\": " + std::to_string(run.Replications) +
           ", \"set\": " + JsonStringList(run.Sets) + ", \"vary\": " + JsonStringList(run.Varies);
    if (run.Design)
        out += ", \"points\": {\"file\": " + JsonString(run.Design->FileName) +
               ", \"sha256\": " + JsonString(run.Design->Sha256) +
               ", \"columns\": " + JsonStringList(run.Design->Columns) + "}";
    out += ", \"by_hour\": " + std::string(run.ByHour ? "true" : "false") +
           ", \"shards\": " + std::to_string(Plan.Shards) + "},\n";
    out += "\"shard\": " + std::to_string(Plan.Shard) + ",\n";
    out += "\"pairs\": {\"first\": " + std::to_string(Plan.Pairs.First) +
           ", \"end\": " + std::to_string(Plan.Pairs.End) + "},\n";
    out += ScenarioJson(run.Params, run.Schedule, "");
    out += "\"day_columns\": " + JsonStringList(DayColumns()) + ",\n";
    out += "\"hour_columns\": " + JsonStringList(HourColumns()) + ",\n";
    out += "\"days\"";
    // The check value covers the head up to and with the key of the rows.
    Check->AddText(out);
    out += ": [";
}

TPartialWriter::~TPartialWriter() = default;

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

TExpected<TSweepSummary> MergePartials(const std::vector<std::string>& files, const TSummaryOptions& options,
                                       const std::atomic<bool>* stop) {
    struct TStopGuard {
        explicit TStopGuard(const std::atomic<bool>* flag) { MergeStop = flag; }
        ~TStopGuard() { MergeStop = nullptr; }
        TStopGuard(const TStopGuard&) = delete;
        TStopGuard& operator=(const TStopGuard&) = delete;
    } guard(stop);
    if (files.empty()) return TProblem{"merge: no partial files given"};
    // The shard of each file, from its head; then the parts in shard order.
    std::vector<TPartFile> parts;
    for (const std::string& name : files) {
        TExpected<TPartFile> part = ReadShardOf(name);
        if (Stopped()) return Interrupted;
        if (!part) return part.Problem();
        parts.push_back(std::move(*part));
    }
    for (const TPartFile& f : parts)
        if (f.Shards != parts.front().Shards)
            return TProblem{f.Name + ": plan.shards is " + std::to_string(f.Shards) + " here but " +
                            std::to_string(parts.front().Shards) + " in " + parts.front().Name};
    const uint64_t n = parts.front().Shards;
    std::map<uint64_t, const TPartFile*> byShard;
    for (const TPartFile& f : parts)
        if (const auto [it, added] = byShard.emplace(f.Shard, &f); !added)
            return TProblem{f.Name + ": shard " + std::to_string(f.Shard) + " of " + std::to_string(n) +
                            " is given twice (also " + it->second->Name + ")"};
    for (uint64_t k = 1; k <= n; ++k)
        if (!byShard.count(k))
            return TProblem{"merge: shard " + std::to_string(k) + " of " + std::to_string(n) + " is missing"};

    std::optional<TPart> reference;
    std::string referenceName;
    std::optional<TSweepTotals> totals;
    for (const auto& [k, f] : byShard) {
        TExpected<TPart> part = ReadPart(*f, reference, referenceName, options, totals);
        if (Stopped()) return Interrupted;
        if (!part) return part.Problem();
        if (!reference) {
            reference = std::move(*part);
            referenceName = f->Name;
        }
    }
    const TRunDescription& run = reference->Plan.Run;
    TExpected<TSweepSummary> summary = Summarise(run, reference->Experiment, *totals,
                                                 reference->Experiment.PointCount() * run.Replications, false, options);
    if (!summary) return TProblem{"merge: " + summary.Problem().Message};
    return summary;
}
