// SPDX-License-Identifier: MIT
#pragma once
// The command line of halvorne-batch: one table of its options, which parses them and writes
// the usage text and the messages about their values.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "expected.h"
#include "plan/experiment_plan.h"
#include "processors.h"
#include "results/summary.h"
#include "results/until.h"

enum class TSummaryFormat { Text, Json, Csv };
enum class TProgressMode { Auto, On, Off };
enum class TProgressForm { Bar, JsonLines };

struct TShardPart {
    uint32_t K = 1;  // this part, from 1
    uint32_t N = 1;  // parts in all
};

struct TBatchOptions {
    std::string ScenarioFile;
    std::optional<uint32_t> Seed;  // first day's seed; none: taken from the clock
    uint32_t Replications = 1;     // days per point; day r uses Seed + r modulo 2^32
    unsigned Threads = 0;          // worker threads; 0: one for each processor the process may use
    std::string TraceFile;         // empty: no trace; "-": standard output
    std::string DaysFile;          // one row per day; "-": standard output
    std::string HoursFile;         // one row per day and hour; "-": standard output
    std::string PartialFile;       // what merge needs of this run
    TExperimentPlan Plan;          // every --set and --vary
    bool ByHour = false;           // the summary gives every hour too
    std::optional<TShardPart> Shard;
    TSummaryFormat Format = TSummaryFormat::Text;
    TSummaryOptions Summary;  // the level of the intervals, and what else the summary gives
    TProgressMode Progress = TProgressMode::Auto;
    // Each point in blocks of Replications days until every target is met, or MaxDays.
    std::vector<TUntilTarget> Until;
    uint32_t MaxDays = 0;
    TProgressForm ProgressForm = TProgressForm::Bar;
    uint32_t JsonVersion = 0;        // of the JSON summary (and with 2 the long CSV); 0: as the run has it
    std::string PointsFile;          // a design table giving the points, in place of --vary
    std::string PlanFile;            // a plan whose options stand in place of --plan
    std::string SavePlanFile;        // where the run is written down as a plan
    bool ScenarioChangedOk = false;  // a plan's scenario may have changed since it was saved
};

// `halvorne-batch merge [--format F] [--list FILE] PARTIAL|FOLDER...`
struct TMergeOptions {
    TSummaryFormat Format = TSummaryFormat::Text;
    TSummaryOptions Summary;
    uint32_t JsonVersion = 0;
    std::vector<std::string> PartialFiles;  // partial files and folders of them, as given
    std::vector<std::string> Lists;         // files that name partial files, one a line
};

struct TUsageError {
    std::string Message;     // what was wrong, one line without an end
    bool WithUsage = true;   // followed by the usage text; a bad value of an option is told alone
};

// `halvorne-batch describe [--format text|json] SCENARIO.Sim`: the scenario's values with their
// names, ranges and meanings.
struct TDescribeOptions {
    std::string ScenarioFile;
    TSummaryFormat Format = TSummaryFormat::Text;  // text or json
};

// `halvorne-batch scenario-from-json FILE.json`: the scenario file that describe's JSON describes.
struct TScenarioFromJsonOptions {
    std::string JsonFile;
};

enum class TInfoRequest { Help, Version };

// What a command line asks for.
using TCommandLine =
    std::variant<TBatchOptions, TMergeOptions, TInfoRequest, TDescribeOptions, TScenarioFromJsonOptions>;

// What an option's value must be.
enum class TOptionValue {
    None,      // a flag
    Whole,     // a whole number in plain digits from Lowest to Highest
    Output,    // a file name, or "-" for standard output
    File,      // a file name, not "-"
    Override,  // NAME=VALUE or NAME=LIST
    Shard,     // K/N
    Format,    // text, json or csv
    Level,     // a confidence level, 0 < LEVEL < 1
    Levels,    // quantile levels, 0 <= LEVEL <= 1, separated by commas
    Choice,    // one word the option names
    Target,    // FIGURE:WIDTH
    Input,     // a file name, not "-", of a file the run reads: a plan records its SHA-256
};

// Where an option may stand: in a run, after merge, or in both.
enum class TOptionScope { Run, Merge, Both };

// The fields stand in the order a row of the table reads; the padding is a few bytes a row.
struct TOptionInfo {          // NOLINT(clang-analyzer-optin.performance.Padding)
    const char* Name;         // "--seed"
    const char* Alias;        // another spelling ("-h"), or nullptr
    const char* Placeholder;  // the value in the usage text ("S"), or nullptr for a flag
    TOptionValue Value;
    uint64_t Lowest;  // for a whole number
    uint64_t Highest;
    TOptionScope Scope;
    // Its lines in the usage text, "\n" between them; {lowest} and {highest} stand for the limits.
    const char* Help;
    // Stores the value (`number` for a whole number, checked against the limits); a problem
    // when it cannot be taken (a bad override or shard, a name given twice).
    TExpected<void, TUsageError> (*Take)(TBatchOptions& options, const std::string& value, uint64_t number);
};

// Every option, in the order of the usage text.
std::span<const TOptionInfo> BatchOptionTable();

// The option of a run named `name` ("--seed", or an alias), or nullptr.
const TOptionInfo* FindRunOption(std::string_view name);

// Holds `value` to the rules of option `o` and stores it in `options`, as the command line does.
TExpected<void, TUsageError> TakeRunOption(TBatchOptions& options, const TOptionInfo& o, const std::string& value);

// One argument of a run: an option with its value (empty for a flag), or a scenario file's name
// (Option nullptr).
struct TGivenOption {
    const TOptionInfo* Option = nullptr;
    std::string Value;
};

// Walks the arguments of a run in order, each option with its value however it was written,
// and each other word. `visit` goes on (true), ends the walk (false) or refuses; so does the
// walk itself at an unknown option or a missing value.
using TArgumentVisit = std::function<TExpected<bool, TUsageError>(const TGivenOption& given)>;
TExpected<void, TUsageError> WalkRunArguments(const std::vector<std::string>& args, const TArgumentVisit& visit);

// `args` are the arguments after the program name. With --plan, the options are taken as given
// and the checks of a whole run are left for the run the plan gives (see plan_arguments.h).
TExpected<TCommandLine, TUsageError> ParseBatchOptions(const std::vector<std::string>& args);

// The usage text, ending in a line end.
std::string BatchUsage();
