// SPDX-License-Identifier: MIT
#include "batch_options.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "output/partial_file.h"

namespace {

using TTaken = TExpected<void, TUsageError>;

// Upper bound for the whole-number options whose members are uint32_t. ValueProblem refuses
// anything larger, so the narrowing cast in StoreNumber drops no bits: 4294967295 is taken and
// 4294967296 is a usage error.
constexpr uint64_t MaxUint32 = std::numeric_limits<uint32_t>::max();

// The match is exact and case-sensitive, so "JSON" gives nothing and the caller words the error.
std::optional<TSummaryFormat> FormatNamed(const std::string& value) {
    if (value == "text") return TSummaryFormat::Text;
    if (value == "json") return TSummaryFormat::Json;
    if (value == "csv") return TSummaryFormat::Csv;
    return std::nullopt;
}

// Takes the format member itself rather than the whole options, and leaves it as it was when the
// name is not known.
TTaken TakeFormat(TSummaryFormat& format, const std::string& value) {
    const auto named = FormatNamed(value);
    if (!named) return TUsageError{"--format needs text, json or csv, not '" + value + "'"};
    format = *named;
    return {};
}

// Shared by --set (`varied` false) and --vary (`varied` true). Two things can fail: the text may
// not parse, or the plan may refuse the parsed override; either message is passed on as a usage
// error. Repeated options add to the plan one after another, in command-line order.
TTaken TakeOverride(TBatchOptions& o, bool varied, const std::string& value) {
    TExpected<TOverride> parsed = ParseOverride(varied, value);
    if (!parsed) return TUsageError{parsed.Problem().Message, false};
    if (const TExpected<void> added = o.Plan.Add(std::move(*parsed)); !added)
        return TUsageError{added.Problem().Message, false};
    return {};
}

// Plain decimal digits only, within lowest..highest.
std::optional<uint64_t> DecimalValue(const std::string& text, uint64_t lowest, uint64_t highest) {
    // The first character is tested by hand so that an empty text, a sign or a leading blank is
    // refused before any parsing. Leading zeros pass: "007" reads as 7.
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use and still reports success, so "12x" is
    // caught by comparing `end` with the end of the text. A number too large for 64 bits is caught
    // by `ec`.
    if (ec != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

// Takers for the plain options: a value stored in a member as it was given, or as the number
// read, or a flag's value.
template <auto Member>
TTaken StoreText(TBatchOptions& o, const std::string& value, uint64_t) {
    // Replaces what an earlier use of the option stored, so the last one given wins. The member is
    // a template argument, which gives each table entry a plain function of its own.
    o.*Member = value;
    return {};
}
template <auto Member, class TNumber>
TTaken StoreNumber(TBatchOptions& o, const std::string&, uint64_t number) {
    // The cast relies on the entry's Highest fitting TNumber, because ValueProblem has checked the
    // number against that limit by the time this runs. A new entry needs a limit that suits its
    // member.
    o.*Member = static_cast<TNumber>(number);
    return {};
}
template <auto Member, auto Value>
TTaken StoreFlag(TBatchOptions& o, const std::string&, uint64_t) {
    // --progress and --no-progress store different values in the same member, so whichever comes
    // later on the command line holds.
    o.*Member = Value;
    return {};
}

// The value's kind is Choice, which ValueProblem lets through unchecked, so the permitted words
// are tested here.
TTaken TakeProgressForm(TBatchOptions& o, const std::string& value) {
    if (value == "bar")
        o.ProgressForm = TProgressForm::Bar;
    else if (value == "jsonl")
        o.ProgressForm = TProgressForm::JsonLines;
    else
        return TUsageError{"--progress-format needs bar or jsonl, not '" + value + "'"};
    return {};
}

TTaken TakePlan(TBatchOptions& o, const std::string& value) {
    // An empty PlanFile can stand for "not given yet" because --plan is of kind File, and
    // ValueProblem refuses an empty name for that kind before this is called. Unlike the options
    // stored by StoreText, a second use is an error, not a replacement.
    if (!o.PlanFile.empty()) return TUsageError{"--plan is given twice: a run takes one plan", false};
    o.PlanFile = value;
    return {};
}

// Splits at the first slash and reads both sides as plain numbers. "3/8" gives part 3 of 8; "0/4"
// fails the lower limit, "5/4" fails K <= N, and "1/2/3" fails because "2/3" is not a number.
TTaken TakeShard(TBatchOptions& o, const std::string& value) {
    const size_t slash = value.find('/');
    // Without a slash both halves must stay empty: npos + 1 wraps to 0, so the line for N would
    // otherwise read the whole text as a number.
    const auto k = slash == std::string::npos ? std::nullopt : DecimalValue(value.substr(0, slash), 1, MaxShards);
    const auto n = slash == std::string::npos ? std::nullopt : DecimalValue(value.substr(slash + 1), 1, MaxShards);
    if (!k || !n || *k > *n)
        return TUsageError{"--shard " + value + ": needs K/N with 1 <= K <= N <= " + std::to_string(MaxShards), false};
    o.Shard = TShardPart{static_cast<uint32_t>(*k), static_cast<uint32_t>(*n)};
    return {};
}

// The single list behind parsing, value checks and the help text, which prints the entries in this
// order. Each entry holds name, alias, placeholder, value kind, lowest and highest, scope, help
// and taker. The limits are used for kind Whole and fill the {lowest} and {highest} marks. A null
// taker means the parser handles the option by name. An entry of scope Both that stores something
// must also be copied out in ParseMerge, or a merge would accept it and ignore it.
const TOptionInfo OptionTable[] = {
    {"--seed", nullptr, "S", TOptionValue::Whole, 0, MaxUint32, TOptionScope::Run,
     "seed of the first day, {lowest} to {highest}\n(default: from the clock)",
     StoreNumber<&TBatchOptions::Seed, uint32_t>},
    {"--replications", nullptr, "N", TOptionValue::Whole, 1, MaxUint32, TOptionScope::Run,
     "days per point, {lowest} to {highest}; day r (from 0) of every\n"
     "point uses seed S + r modulo 2^32 (default 1)",
     StoreNumber<&TBatchOptions::Replications, uint32_t>},
    {"--set", nullptr, "NAME=VALUE", TOptionValue::Override, 0, 0, TOptionScope::Run,
     "overrides a value of the scenario (repeatable)",
     [](TBatchOptions& o, const std::string& v, uint64_t) { return TakeOverride(o, false, v); }},
    {"--vary", nullptr, "NAME=LIST", TOptionValue::Override, 0, 0, TOptionScope::Run,
     "varies a value: v1,v2,... or FROM:TO:STEP (repeatable; the\n"
     "points are the full product, the first --vary slowest)\n"
     "NAME: RoadLength, BusPercent, LorryPercent, CrossingTime,\n"
     "MoveForward, MoveVariation, CarsH, PeopleH (H 1 to 24, the\n"
     "grid's column), Cars, People (every hour), CarsScale,\n"
     "PeopleScale (every hour times a factor 0 to 10)",
     [](TBatchOptions& o, const std::string& v, uint64_t) { return TakeOverride(o, true, v); }},
    {"--points", nullptr, "FILE", TOptionValue::Input, 0, 0, TOptionScope::Run,
     "the points from a CSV table, in place of --vary: a\n"
     "header of names (those of --vary) and a row per point",
     StoreText<&TBatchOptions::PointsFile>},
    {"--by-hour", nullptr, nullptr, TOptionValue::None, 0, 0, TOptionScope::Run,
     "the summary gives every hour's figures too", StoreFlag<&TBatchOptions::ByHour, true>},
    {"--threads", nullptr, "T", TOptionValue::Whole, 1, MaxThreads, TOptionScope::Run,
     "worker threads, {lowest} to {highest} (default: one for each processor\n"
     "the process may use, its CPU affinity)",
     StoreNumber<&TBatchOptions::Threads, unsigned>},
    {"--trace", nullptr, "FILE", TOptionValue::Output, 0, 0, TOptionScope::Run, "per-minute record of every day as CSV",
     StoreText<&TBatchOptions::TraceFile>},
    {"--days", nullptr, "FILE", TOptionValue::Output, 0, 0, TOptionScope::Run, "one CSV row per day",
     StoreText<&TBatchOptions::DaysFile>},
    {"--hourly", nullptr, "FILE", TOptionValue::Output, 0, 0, TOptionScope::Run,
     "one CSV row per day and hour\n"
     "(\"-\" for one of these three writes it to standard output,\n"
     "and the summary goes to standard error)",
     StoreText<&TBatchOptions::HoursFile>},
    {"--shard", nullptr, "K/N", TOptionValue::Shard, 0, 0, TOptionScope::Run,
     "runs part K of N of the (point, day) pairs",
     [](TBatchOptions& o, const std::string& v, uint64_t) { return TakeShard(o, v); }},
    {"--partial", nullptr, "FILE", TOptionValue::File, 0, 0, TOptionScope::Run, "writes what merge needs of this run",
     StoreText<&TBatchOptions::PartialFile>},
    {"--format", nullptr, "F", TOptionValue::Format, 0, 0, TOptionScope::Both, "summary as text (default), json or csv",
     [](TBatchOptions& o, const std::string& v, uint64_t) { return TakeFormat(o.Format, v); }},
    {"--json-version", nullptr, "V", TOptionValue::Whole, 1, 2, TOptionScope::Both,
     "the JSON summary's format version: 2 gives every run\n"
     "the form of a sweep (and CSV its long form), 1 only a\n"
     "run without --vary, --points and --by-hour (default:\n"
     "1 for such a run, else 2)",
     StoreNumber<&TBatchOptions::JsonVersion, uint32_t>},
    {"--confidence", nullptr, "LEVEL", TOptionValue::Level, 0, 0, TOptionScope::Both,
     "the level of every interval, 0 < LEVEL < 1 (default 0.95)",
     [](TBatchOptions& o, const std::string& v, uint64_t) -> TTaken {
         // The text is parsed here, not in ValueProblem, whose default case passes this kind
         // unchecked. On failure the confidence set earlier, or by default, stays in place.
         TExpected<TConfidence> level = ParseConfidence(v);
         if (!level) return TUsageError{level.Problem().Message, false};
         o.Summary.Confidence = std::move(*level);
         return {};
     }},
    {"--quantiles", nullptr, "LIST", TOptionValue::Levels, 0, 0, TOptionScope::Both,
     "quantiles of every figure and difference at these levels,\n"
     "0 to 1 (0.05,0.5,0.95; type 7, as numpy and R give them);\n"
     "keeps every day's figures",
     [](TBatchOptions& o, const std::string& v, uint64_t) -> TTaken {
         TExpected<std::vector<TQuantileLevel>> levels = ParseQuantileLevels(v);
         if (!levels) return TUsageError{levels.Problem().Message, false};
         // The new list replaces the old one as a whole; levels from two --quantiles options are
         // not joined.
         o.Summary.Quantiles = std::move(*levels);
         return {};
     }},
    {"--baseline", nullptr, "K", TOptionValue::Whole, 1, MaxUint32, TOptionScope::Both,
     "differences to point K (default 1); other than 1, keeps\n"
     "every day's figures",
     [](TBatchOptions& o, const std::string&, uint64_t k) -> TTaken {
         // Already within 1 to MaxUint32 at this point. Whether the plan has that many points
         // can't be known until all options are read, so ParseBatchOptions compares it with the
         // point count at the end.
         o.Summary.Baseline = k;
         return {};
     }},
    {"--compare", nullptr, "all", TOptionValue::Choice, 0, 0, TOptionScope::Both,
     "every pair of points too: intervals that hold together\n"
     "(Bonferroni), paired t-tests adjusted by Holm's method;\n"
     "keeps every day's figures",
     [](TBatchOptions& o, const std::string& v, uint64_t) -> TTaken {
         // One word is permitted; the option takes a value rather than being a flag, so
         // "--compare" at the end of the line is reported as a missing value.
         if (v != "all") return TUsageError{"--compare needs all, not '" + v + "'", false};
         o.Summary.CompareAll = true;
         return {};
     }},
    {"--until", nullptr, "FIGURE:WIDTH", TOptionValue::Target, 0, 0, TOptionScope::Run,
     "runs each point in blocks of --replications days until\n"
     "the interval of FIGURE is at most WIDTH either side of its\n"
     "mean (0.5, or 1% of the mean); diff:FIGURE:WIDTH for the\n"
     "difference to the baseline (repeatable; needs --max-days)",
     [](TBatchOptions& o, const std::string& v, uint64_t) -> TTaken {
         TExpected<TUntilTarget> target = ParseUntil(v);
         if (!target) return TUsageError{target.Problem().Message, false};
         // Appends, so each further --until adds a target beside those already given.
         o.Until.push_back(std::move(*target));
         return {};
     }},
    {"--max-days", nullptr, "N", TOptionValue::Whole, 1, MaxUint32, TOptionScope::Run,
     "with --until: at most N days per point", StoreNumber<&TBatchOptions::MaxDays, uint32_t>},
    {"--progress", nullptr, nullptr, TOptionValue::None, 0, 0, TOptionScope::Run, "progress bar on standard error",
     StoreFlag<&TBatchOptions::Progress, TProgressMode::On>},
    {"--no-progress", nullptr, nullptr, TOptionValue::None, 0, 0, TOptionScope::Run,
     "no progress bar (default: a bar only when standard error\nis a terminal)",
     StoreFlag<&TBatchOptions::Progress, TProgressMode::Off>},
    {"--progress-format", nullptr, "F", TOptionValue::Choice, 0, 0, TOptionScope::Run,
     "progress as a bar (default) or jsonl: a JSON object a\n"
     "line on standard error about twice a second, the last\n"
     "with the exit status; shown also when standard error\n"
     "is no terminal, unless --no-progress is given",
     [](TBatchOptions& o, const std::string& v, uint64_t) { return TakeProgressForm(o, v); }},
    {"--plan", nullptr, "FILE", TOptionValue::File, 0, 0, TOptionScope::Run,
     "runs the plan FILE (see --save-plan); an option given\n"
     "after --plan replaces the plan's value of it (a --set,\n"
     "--vary or --points the plan's whole set of them), and\n"
     "a SCENARIO the plan's",
     [](TBatchOptions& o, const std::string& v, uint64_t) { return TakePlan(o, v); }},
    {"--save-plan", nullptr, "FILE", TOptionValue::File, 0, 0, TOptionScope::Run,
     "writes the run as asked to FILE, a plan for --plan:\n"
     "every option, the seed used, the scenario and design\n"
     "table with their SHA-256",
     StoreText<&TBatchOptions::SavePlanFile>},
    {"--scenario-changed-ok", nullptr, nullptr, TOptionValue::None, 0, 0, TOptionScope::Run,
     "runs a plan whose scenario has changed since it was\n"
     "saved (the summary says so)",
     StoreFlag<&TBatchOptions::ScenarioChangedOk, true>},
    {"--list", nullptr, "FILE", TOptionValue::Output, 0, 0, TOptionScope::Merge,
     "merge: the partial files named in FILE, one a line\n"
     "(\"-\": standard input); a FOLDER among the partial\n"
     "files stands for every part-*.json in it",
     nullptr},
    {"--help", "-h", nullptr, TOptionValue::None, 0, 0, TOptionScope::Both, "this text", nullptr},
    {"--version", nullptr, nullptr, TOptionValue::None, 0, 0, TOptionScope::Both, "the program's version", nullptr},
};

// `merge` tells which command line the name comes from: an option of scope Both is found for
// either, one of scope Run or Merge for its own alone. Thus --seed is unknown to a merge and
// --list to a run. Returns null when nothing matches; a result points into the static table and
// stays valid for the whole program. The alias is tested for null first, since most entries have
// none and comparing with a null string is undefined.
const TOptionInfo* FindOption(std::string_view name, bool merge) {
    for (const TOptionInfo& o : OptionTable)
        if ((name == o.Name || (o.Alias && name == o.Alias)) &&
            (o.Scope == TOptionScope::Both || (o.Scope == TOptionScope::Merge) == merge))
            return &o;
    return nullptr;
}

// Puts the option's limits into help or error text. For --replications, "{lowest} to {highest}"
// becomes "1 to 4294967295". Each search starts from the front again until the mark is gone, which
// ends because the digits put in can't form a new mark.
std::string Limited(std::string text, const TOptionInfo& o) {
    for (const auto& [mark, value] : {std::pair{"{lowest}", o.Lowest}, std::pair{"{highest}", o.Highest}})
        for (size_t at; (at = text.find(mark)) != std::string::npos;)
            text.replace(at, std::string_view(mark).size(), std::to_string(value));
    return text;
}

// What is wrong with `value` for option `o`, checked by its kind; nothing when it may be taken.
std::optional<TUsageError> ValueProblem(const TOptionInfo& o, const std::string& value, uint64_t& number) {
    // `number` is written for a valid Whole value and left untouched for the other kinds, so
    // callers start it at 0.
    switch (o.Value) {
        case TOptionValue::Whole:
            if (const auto v = DecimalValue(value, o.Lowest, o.Highest)) {
                number = *v;
                return std::nullopt;
            }
            // The limits are filled in before the user's value is appended; a value that itself
            // holds "{lowest}" is therefore quoted back unchanged.
            return TUsageError{
                Limited(std::string(o.Name) + " needs a whole number from {lowest} to {highest}, not '", o) + value +
                "'"};
        // Kind Output is the one file kind here for which "-" is allowed; it still refuses an
        // empty name, as from "--trace=".
        case TOptionValue::Output:
            if (value.empty()) return TUsageError{std::string(o.Name) + " needs a file name or \"-\""};
            return std::nullopt;
        // These need a real file name, so "-" is refused along with the empty one.
        case TOptionValue::File:
        case TOptionValue::Input:
            if (value.empty() || value == "-") return TUsageError{std::string(o.Name) + " needs a file name"};
            return std::nullopt;
        // Flags have nothing to check, and the remaining kinds, such as Override, Shard or Level,
        // are judged by their own takers, which give the more exact message.
        default: return std::nullopt;
    }
}

// One option of `args` at `i`: its entry, and its value as "--name value" or "--name=value";
// nothing for a flag. Moves `i` past a separate value.
struct TOptionAt {
    // Points into the option table; not null in a result that OptionAt returns as a success.
    const TOptionInfo* Option = nullptr;
    // Empty for a flag, but also for "--name=", so an empty value alone does not tell the two
    // apart; the entry's kind does.
    std::string Value;
};
// Expects `i` to be a valid index of an argument that starts with a dash and is not "--". On
// return `i` is at the last argument used, so the caller's own ++i reaches the next one.
TExpected<TOptionAt, TUsageError> OptionAt(const std::vector<std::string>& args, size_t& i, bool merge) {
    const std::string& arg = args[i];
    const size_t eq = arg.find('=');
    const std::string unknown = std::string(merge ? "merge: " : "") + "unknown option: " + arg;
    // A flag must match the whole argument. "--by-hour=1" fails here, is found as a flag by the
    // next lookup and is then reported as unknown, since a flag takes no value.
    if (const TOptionInfo* flag = FindOption(arg, merge); flag && flag->Value == TOptionValue::None)
        return TOptionAt{flag, {}};
    // Without '=' `eq` is npos, and substr then gives the whole argument.
    const TOptionInfo* o = FindOption(std::string_view(arg).substr(0, eq), merge);
    if (!o || o->Value == TOptionValue::None) return TUsageError{unknown};
    // Cut at the first '=', so the value may contain more of them: "--set=BusPercent=10" gives
    // --set the value "BusPercent=10".
    if (eq != std::string::npos) return TOptionAt{o, arg.substr(eq + 1)};
    if (i + 1 == args.size()) return TUsageError{"missing value after " + arg};
    // The next argument is taken whatever it looks like, even with a leading dash. "--seed
    // --by-hour" therefore fails as a seed that is not a whole number, not as a missing value.
    return TOptionAt{o, args[++i]};
}

// Starts at index 1 because the first argument is the word "merge". Options go through the same
// table and takers as a run, into a scratch TBatchOptions, and what the two commands share is
// copied over at the end.
TExpected<TCommandLine, TUsageError> ParseMerge(const std::vector<std::string>& args) {
    TMergeOptions merge;
    TBatchOptions taken;  // what the options a merge shares with a run give
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A lone "-" and an empty argument are too short to be options and count as file names;
        // after "--" so does everything else.
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            merge.PartialFiles.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        TExpected<TOptionAt, TUsageError> at = OptionAt(args, i, true);
        if (!at) return at.Problem();
        const std::string name = at->Option->Name;
        // Answered at once: later arguments are not looked at, and no partial files are needed. An
        // error in an earlier argument still comes first.
        if (name == "--help") return TCommandLine{TInfoRequest::Help};
        if (name == "--version") return TCommandLine{TInfoRequest::Version};
        uint64_t number = 0;
        if (const auto problem = ValueProblem(*at->Option, at->Value, number)) return *problem;
        // Handled by name because the table gives --list no taker. It may be repeated, and the
        // lists keep their order.
        if (name == "--list") {
            merge.Lists.push_back(at->Value);
            continue;
        }
        // Take can be called without a null test here: the entries without a taker are --list,
        // --help and --version, and all three have been dealt with above.
        if (const TTaken took = at->Option->Take(taken, at->Value, number); !took) return took.Problem();
    }
    // Format, Summary and JsonVersion cover what the takers of scope Both write. The other members
    // of `taken` keep their defaults, as options of scope Run are not found in a merge.
    merge.Format = taken.Format;
    merge.Summary = taken.Summary;
    merge.JsonVersion = taken.JsonVersion;
    // Either source is enough: a --list alone will do without any file on the command line.
    if (merge.PartialFiles.empty() && merge.Lists.empty()) return TUsageError{"merge: no partial files given"};
    return TCommandLine{std::move(merge)};
}

// `describe [--format text|json] SCENARIO` and `scenario-from-json FILE`: a file and, for
// describe, the form.
TExpected<TCommandLine, TUsageError> ParseFileCommand(const std::vector<std::string>& args) {
    // Used in the messages, so that each error names the command that was typed.
    const std::string& command = args.front();
    const bool describe = command == "describe";
    TDescribeOptions options;
    // Optional rather than an empty string, so that an empty argument counts as a file given and a
    // second file after it is still refused.
    std::optional<std::string> file;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (file) return TUsageError{command + ": more than one file: " + arg};
            file = arg;
            continue;
        }
        if (arg == "--help" || arg == "-h") return TCommandLine{TInfoRequest::Help};
        if (arg == "--version") return TCommandLine{TInfoRequest::Version};
        // Named without a value, as --name=value and --name value are the same option.
        if (!describe || (arg != "--format" && !arg.starts_with("--format=")))
            return TUsageError{command + ": unknown option: " + arg.substr(0, arg.find('='))};
        // "--format=json" and "--format json" both end up here as "json". Repeating the option
        // replaces the earlier form, and "--format=" gives an empty value that is refused below.
        // There is no csv form for describe.
        std::string value;
        if (arg != "--format")
            value = arg.substr(std::string_view("--format=").size());
        else if (i + 1 < args.size())
            value = args[++i];
        else
            return TUsageError{"missing value after " + arg};
        if (value == "text")
            options.Format = TSummaryFormat::Text;
        else if (value == "json")
            options.Format = TSummaryFormat::Json;
        else
            return TUsageError{"describe: --format needs text or json, not '" + value + "'"};
    }
    if (!file) return TUsageError{command + (describe ? ": no scenario file given" : ": no JSON file given")};
    if (!describe) return TCommandLine{TScenarioFromJsonOptions{*file}};
    options.ScenarioFile = *file;
    return TCommandLine{std::move(options)};
}

}  // namespace

// A view of the static table, not a copy; it stays valid as long as the program runs.
std::span<const TOptionInfo> BatchOptionTable() { return OptionTable; }

// Leaves out --list, which belongs to merge; accepts the alias as well as the name.
const TOptionInfo* FindRunOption(std::string_view name) { return FindOption(name, false); }

// Checks the value by its kind before the taker sees it, an order StoreNumber and TakePlan depend
// on. An option without a taker, such as --help, succeeds and changes nothing, so the caller has
// to recognise it by name. If the check fails, `options` is untouched.
TExpected<void, TUsageError> TakeRunOption(TBatchOptions& options, const TOptionInfo& o, const std::string& value) {
    uint64_t number = 0;
    if (const auto problem = ValueProblem(o, value, number)) return *problem;
    if (!o.Take) return {};
    return o.Take(options, value, number);
}

// Splits a run's arguments and hands them to `visit` in order, storing nothing itself. A file
// argument arrives with no Option set, an option with its table entry and value. The visitor
// returns true to go on, false to stop early without an error, or a problem that ends the walk and
// is passed to the caller. "--" is consumed here and not visited.
TExpected<void, TUsageError> WalkRunArguments(const std::vector<std::string>& args, const TArgumentVisit& visit) {
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        TGivenOption given;
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg == "-") {
            given.Value = arg;
        } else if (arg == "--") {
            optionsEnded = true;
            continue;
        } else {
            // May move `i` past a separate value, so that value is not visited again as a scenario
            // name.
            TExpected<TOptionAt, TUsageError> at = OptionAt(args, i, false);
            if (!at) return at.Problem();
            given.Option = at->Option;
            given.Value = std::move(at->Value);
        }
        const TExpected<bool, TUsageError> more = visit(given);
        if (!more) return more.Problem();
        if (!*more) break;
    }
    return {};
}

// Builds the option part from the table, so a new entry shows up in the help without a change
// here. The help text starts at column 22.
std::string BatchUsage() {
    std::string options;
    for (const TOptionInfo& o : OptionTable) {
        std::string front = "  ";
        front += o.Name;
        if (o.Placeholder) front += std::string(" ") + o.Placeholder;
        const std::string help = Limited(o.Help, o);
        // Walks the help text line by line. The last line sets `start` to size + 1, which ends the
        // loop. A front of up to 20 characters shares the first line, padded to 22, so at least
        // two blanks separate the columns: "  --seed S" has 10 characters and gets 12 blanks. "
        // --until FIGURE:WIDTH" has 22 and is printed on its own line above its help.
        for (size_t start = 0, line = 0; start <= help.size(); ++line) {
            const size_t end = std::min(help.find('\n', start), help.size());
            // A name and value too long for the column stand on a line of their own.
            if (line == 0 && front.size() > 20) options += front + "\n";
            options +=
                (line == 0 && front.size() <= 20 ? front + std::string(22 - front.size(), ' ') : std::string(22, ' ')) +
                help.substr(start, end - start) + "\n";
            start = end + 1;
        }
    }
    return "Usage: halvorne-batch [options] SCENARIO.Sim\n"
           "       halvorne-batch --plan FILE [options] [SCENARIO.Sim]\n"
           "       halvorne-batch merge [--format F] [--list FILE] [--confidence LEVEL]\n"
           "             [--quantiles LIST] [--baseline K] [--compare all] PARTIAL|FOLDER...\n"
           "       halvorne-batch describe [--format text|json] SCENARIO.Sim\n"
           "       halvorne-batch scenario-from-json FILE.json > NEW.Sim\n"
           "Runs simulated days of a scenario without windows and summarises them; sweeps\n"
           "values across points, and runs or merges the shards of a large run. describe\n"
           "lists a scenario's values with their names, ranges and meanings; its JSON\n"
           "form read by scenario-from-json gives back the scenario file.\n"
           "\n" +
           options +
           "\n"
           "Options with a value may also be written --name=value; -- ends the options.\n"
           "A SCENARIO of \"-\" or /dev/stdin is read from standard input.\n"
           "\n"
           "Exit status: 0 done; 1 an output could not be written; 2 a usage error, a\n"
           "scenario or partial file that cannot be used, or a value out of range (no day\n"
           "is run); 3 an internal error (such as no memory); 128 + the signal's number\n"
           "(130, 143, 129) when SIGINT, SIGTERM or SIGHUP stopped the run: the days\n"
           "finished are summarised, no output file is replaced.\n";
}

// A command word counts only as the very first argument; a scenario file named "merge" can still
// be run as "-- merge". For a run, the arguments are walked first and the options then checked
// against each other, since they may come in any order. The first check that fails gives the
// message.
TExpected<TCommandLine, TUsageError> ParseBatchOptions(const std::vector<std::string>& args) {
    if (!args.empty() && args.front() == "merge") return ParseMerge(args);
    if (!args.empty() && (args.front() == "describe" || args.front() == "scenario-from-json"))
        return ParseFileCommand(args);
    TBatchOptions options;
    // Kept apart from ScenarioFile because the argument may be an empty string, which would look
    // like no scenario at all.
    bool haveScenario = false;
    std::optional<TInfoRequest> info;
    const TExpected<void, TUsageError> walked =
        WalkRunArguments(args, [&](const TGivenOption& given) -> TExpected<bool, TUsageError> {
            if (!given.Option) {
                if (haveScenario) return TUsageError{"more than one scenario file: " + given.Value};
                options.ScenarioFile = given.Value;
                haveScenario = true;
                return true;
            }
            const std::string_view name = given.Option->Name;
            // Must come before TakeRunOption, which would accept these two without effect.
            // Returning false ends the walk, so "--help" works without a scenario and hides
            // mistakes in the arguments after it.
            if (name == "--help" || name == "--version") {
                info = name == "--help" ? TInfoRequest::Help : TInfoRequest::Version;
                return false;
            }
            if (const TTaken taken = TakeRunOption(options, *given.Option, given.Value); !taken) return taken.Problem();
            return true;
        });
    // Problems come before `info`: in "--bad --help" the unknown option is reported, as the walk
    // stops before it reaches --help.
    if (!walked) return walked.Problem();
    if (info) return TCommandLine{*info};
    // The plan gives the rest; the run it makes is held to the checks below.
    if (!options.PlanFile.empty()) return TCommandLine{std::move(options)};
    if (!haveScenario) return TUsageError{"no scenario file given"};
    // Seeds from the clock would differ from shard to shard, and the parts would not merge.
    if (options.Shard && !options.Seed) return TUsageError{"--shard needs --seed: every shard must run the same plan", false};
    // A design table's points are counted once it is read.
    if (options.PointsFile.empty() && options.Summary.Baseline > options.Plan.PointCount())
        return TUsageError{"--baseline " + std::to_string(options.Summary.Baseline) + ": the plan has " +
                               std::to_string(options.Plan.PointCount()) + " point" +
                               (options.Plan.PointCount() == 1 ? "" : "s"),
                           false};
    // MaxDays of 0 stands for "not given", which is unambiguous because the option's lowest value
    // is 1. The two options are accepted only as a pair.
    if (!options.Until.empty() || options.MaxDays) {
        if (options.Until.empty()) return TUsageError{"--max-days needs --until", false};
        if (!options.MaxDays) return TUsageError{"--until needs --max-days: the most days a point may run", false};
        // A point runs in whole blocks of --replications days, so the limit has to leave room for
        // the first: 20 replications with at most 10 days is refused, while 20 with 20 passes.
        if (options.MaxDays < options.Replications)
            return TUsageError{"--max-days " + std::to_string(options.MaxDays) + " is less than --replications " +
                                   std::to_string(options.Replications) + ", the first block of days",
                               false};
        // When to stop depends on every day of a point; a shard holds only some of them.
        if (options.Shard)
            return TUsageError{"--until cannot be used with --shard: a shard cannot know when the others stop", false};
        if (!options.PartialFile.empty())
            return TUsageError{
                "--until cannot be used with --partial: a partial file holds a shard of a plan of known days", false};
    }
    int toStandardOutput = 0;
    // Each comparison adds 1 when true, so "--trace - --days -" counts 2 and is refused; two CSV
    // tables on one stream could not be told apart by a reader.
    for (const std::string* f : {&options.TraceFile, &options.DaysFile, &options.HoursFile}) toStandardOutput += *f == "-";
    if (toStandardOutput > 1) return TUsageError{"only one of --trace, --days and --hourly may be \"-\""};
    if (!options.PointsFile.empty() && !options.Plan.Varies().empty())
        return TUsageError{"--points and --vary do not go together: the design table gives every point", false};
    if (options.JsonVersion == 1 && (!options.Plan.Varies().empty() || !options.PointsFile.empty() || options.ByHour))
        return TUsageError{"--json-version 1: a run with --vary, --points or --by-hour has only the forms of version 2",
                           false};
    return TCommandLine{std::move(options)};
}
