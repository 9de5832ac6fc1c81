// SPDX-License-Identifier: MIT
#include "batch_options.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "output/partial_file.h"

namespace {

// Plain decimal digits only, within lowest..highest.
std::optional<uint64_t> DecimalValue(const std::string& text, uint64_t lowest, uint64_t highest) {
    if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || value < lowest || value > highest)
        return std::nullopt;
    return value;
}

constexpr uint64_t MaxUint32 = std::numeric_limits<uint32_t>::max();

std::optional<TSummaryFormat> FormatNamed(const std::string& value) {
    if (value == "text") return TSummaryFormat::Text;
    if (value == "json") return TSummaryFormat::Json;
    if (value == "csv") return TSummaryFormat::Csv;
    return std::nullopt;
}

// "--name value" or "--name=value": splits `arg` and takes the value, or says what is missing.
std::optional<TUsageError> TakeValue(const std::vector<std::string>& args, size_t& i, std::string& arg,
                                     std::string& value) {
    if (const size_t eq = arg.find('='); eq != std::string::npos) {
        value = arg.substr(eq + 1);
        arg.resize(eq);
        return std::nullopt;
    }
    if (i + 1 == args.size()) return TUsageError{"missing value after " + arg};
    value = args[++i];
    return std::nullopt;
}

TParsedCommandLine ParseMerge(const std::vector<std::string>& args) {
    TMergeOptions merge;
    bool optionsEnded = false;
    for (size_t i = 1; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            merge.PartialFiles.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") return TInfoRequest::Help;
        if (arg == "--version") return TInfoRequest::Version;
        std::string value;
        if (arg.rfind("--format", 0) != 0 || (arg.size() > 8 && arg[8] != '='))
            return TUsageError{"merge: unknown option: " + arg};
        if (auto missing = TakeValue(args, i, arg, value)) return *missing;
        const auto format = FormatNamed(value);
        if (!format) return TUsageError{"--format needs text, json or csv, not '" + value + "'"};
        merge.Format = *format;
    }
    if (merge.PartialFiles.empty()) return TUsageError{"merge: no partial files given"};
    return merge;
}

}  // namespace

std::string BatchUsage() {
    return "Usage: halvorne-batch [options] SCENARIO.Sim\n"
           "       halvorne-batch merge [--format F] PARTIAL...\n"
           "Runs simulated days of a scenario without windows and summarises them; sweeps\n"
           "values across points, and runs or merges the shards of a large run.\n"
           "\n"
           "  --seed S            seed of the first day, 0 to 4294967295 (default: from the clock)\n"
           "  --replications N    days per point, 1 to 4294967295; day r (from 0) of every\n"
           "                      point uses seed S + r modulo 2^32 (default 1)\n"
           "  --set NAME=VALUE    overrides a value of the scenario (repeatable)\n"
           "  --vary NAME=LIST    varies a value: v1,v2,... or FROM:TO:STEP (repeatable; the\n"
           "                      points are the full product, the first --vary slowest)\n"
           "                      NAME: RoadLength, BusPercent, LorryPercent, CrossingTime,\n"
           "                      MoveForward, MoveVariation, CarsH, PeopleH (H 1 to 24, the\n"
           "                      grid's column), Cars, People (every hour), CarsScale,\n"
           "                      PeopleScale (every hour times a factor 0 to 10)\n"
           "  --by-hour           the summary gives every hour's figures too\n"
           "  --threads T         worker threads, 1 to 1024 (default: the machine's hardware threads)\n"
           "  --trace FILE        per-minute record of every day as CSV\n"
           "  --days FILE         one CSV row per day\n"
           "  --hourly FILE       one CSV row per day and hour\n"
           "                      (\"-\" for one of these three writes it to standard output,\n"
           "                      and the summary goes to standard error)\n"
           "  --shard K/N         runs part K of N of the (point, day) pairs\n"
           "  --partial FILE      writes what merge needs of this run\n"
           "  --format F          summary as text (default), json or csv\n"
           "  --progress          progress bar on standard error\n"
           "  --no-progress       no progress bar (default: a bar only when standard error is a terminal)\n"
           "  --help              this text\n"
           "  --version           the program's version\n"
           "\n"
           "Options with a value may also be written --name=value; -- ends the options.\n"
           "A SCENARIO of \"-\" or /dev/stdin is read from standard input.\n"
           "\n"
           "Exit status: 0 done; 1 an output could not be written; 2 a usage error, a\n"
           "scenario or partial file that cannot be used, or a value out of range (no day\n"
           "is run); 3 an internal error (such as no memory); 128 + the signal's number (130, 143, 129) when\n"
           "SIGINT, SIGTERM or SIGHUP stopped the run: the days finished are summarised,\n"
           "no output file is replaced.\n";
}

TParsedCommandLine ParseBatchOptions(const std::vector<std::string>& args) {
    if (!args.empty() && args.front() == "merge") return ParseMerge(args);
    TBatchOptions options;
    bool haveScenario = false;
    bool optionsEnded = false;
    for (size_t i = 0; i < args.size(); ++i) {
        std::string arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-' || arg == "-") {
            if (haveScenario) return TUsageError{"more than one scenario file: " + arg};
            options.ScenarioFile = arg;
            haveScenario = true;
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }
        if (arg == "--help" || arg == "-h") return TInfoRequest::Help;
        if (arg == "--version") return TInfoRequest::Version;
        if (arg == "--progress" || arg == "--no-progress") {
            options.Progress = arg == "--progress" ? TProgressMode::On : TProgressMode::Off;
            continue;
        }
        if (arg == "--by-hour") {
            options.ByHour = true;
            continue;
        }

        // The options with a value, as "--name value" or "--name=value".
        const std::string name = arg.substr(0, arg.find('='));
        static const char* const withValue[] = {"--seed",  "--replications", "--threads", "--trace",  "--format",
                                                "--set",   "--vary",         "--days",    "--hourly", "--shard",
                                                "--partial"};
        if (std::find(std::begin(withValue), std::end(withValue), name) == std::end(withValue))
            return TUsageError{"unknown option: " + args[i]};
        std::string value;
        if (auto missing = TakeValue(args, i, arg, value)) return *missing;

        if (arg == "--seed") {
            const auto v = DecimalValue(value, 0, MaxUint32);
            if (!v) return TUsageError{"--seed needs a whole number from 0 to 4294967295, not '" + value + "'"};
            options.Seed = static_cast<uint32_t>(*v);
        } else if (arg == "--replications") {
            const auto v = DecimalValue(value, 1, MaxUint32);
            if (!v)
                return TUsageError{"--replications needs a whole number from 1 to 4294967295, not '" + value + "'"};
            options.Replications = static_cast<uint32_t>(*v);
        } else if (arg == "--threads") {
            const auto v = DecimalValue(value, 1, MaxThreads);
            if (!v) return TUsageError{"--threads needs a whole number from 1 to 1024, not '" + value + "'"};
            options.Threads = static_cast<unsigned>(*v);
        } else if (arg == "--trace" || arg == "--days" || arg == "--hourly") {
            if (value.empty()) return TUsageError{arg + " needs a file name or \"-\""};
            (arg == "--trace" ? options.TraceFile : arg == "--days" ? options.DaysFile : options.HoursFile) = value;
        } else if (arg == "--partial") {
            if (value.empty() || value == "-") return TUsageError{"--partial needs a file name"};
            options.PartialFile = value;
        } else if (arg == "--set" || arg == "--vary") {
            TExpected<TOverride> parsed = ParseOverride(arg == "--vary", value);
            if (!parsed) return TUsageError{parsed.Problem().Message, false};
            if (const TExpected<void> added = options.Plan.Add(std::move(*parsed)); !added)
                return TUsageError{added.Problem().Message, false};
        } else if (arg == "--shard") {
            const size_t slash = value.find('/');
            const auto k = slash == std::string::npos ? std::nullopt : DecimalValue(value.substr(0, slash), 1, MaxShards);
            const auto n = slash == std::string::npos ? std::nullopt : DecimalValue(value.substr(slash + 1), 1, MaxShards);
            if (!k || !n || *k > *n)
                return TUsageError{"--shard " + value + ": needs K/N with 1 <= K <= N <= " + std::to_string(MaxShards), false};
            options.Shard = TShardPart{static_cast<uint32_t>(*k), static_cast<uint32_t>(*n)};
        } else {
            const auto format = FormatNamed(value);
            if (!format) return TUsageError{"--format needs text, json or csv, not '" + value + "'"};
            options.Format = *format;
        }
    }
    if (!haveScenario) return TUsageError{"no scenario file given"};
    // Seeds from the clock would differ from shard to shard, and the parts would not merge.
    if (options.Shard && !options.Seed) return TUsageError{"--shard needs --seed: every shard must run the same plan", false};
    int toStandardOutput = 0;
    for (const std::string* f : {&options.TraceFile, &options.DaysFile, &options.HoursFile}) toStandardOutput += *f == "-";
    if (toStandardOutput > 1) return TUsageError{"only one of --trace, --days and --hourly may be \"-\""};
    return options;
}
