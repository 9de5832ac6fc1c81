// SPDX-License-Identifier: MIT
#pragma once
// The command line of halvorne-batch.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "plan/experiment_plan.h"
#include "processors.h"

enum class TSummaryFormat { Text, Json, Csv };
enum class TProgressMode { Auto, On, Off };

struct TShardPart {
    uint32_t K = 1;  // this part, from 1
    uint32_t N = 1;  // parts in all
};

struct TBatchOptions {
    std::string ScenarioFile;
    std::optional<uint32_t> Seed;  // first day's seed; none: taken from the clock
    uint32_t Replications = 1;     // days per point; day r uses Seed + r modulo 2^32
    unsigned Threads = 0;          // worker threads; 0: the machine's hardware threads
    std::string TraceFile;         // empty: no trace; "-": standard output
    std::string DaysFile;          // one row per day; "-": standard output
    std::string HoursFile;         // one row per day and hour; "-": standard output
    std::string PartialFile;       // what merge needs of this run
    TExperimentPlan Plan;          // every --set and --vary
    bool ByHour = false;           // the summary gives every hour too
    std::optional<TShardPart> Shard;
    TSummaryFormat Format = TSummaryFormat::Text;
    TProgressMode Progress = TProgressMode::Auto;
};

// `halvorne-batch merge [--format F] PARTIAL...`
struct TMergeOptions {
    TSummaryFormat Format = TSummaryFormat::Text;
    std::vector<std::string> PartialFiles;
};

struct TUsageError {
    std::string Message;     // what was wrong, one line without an end
    bool WithUsage = true;   // followed by the usage text; a bad value of an option is told alone
};

enum class TInfoRequest { Help, Version };

using TParsedCommandLine = std::variant<TBatchOptions, TMergeOptions, TInfoRequest, TUsageError>;

// `args` are the arguments after the program name.
TParsedCommandLine ParseBatchOptions(const std::vector<std::string>& args);

// The usage text, ending in a line end.
std::string BatchUsage();
