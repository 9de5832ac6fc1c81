#pragma once
// The command line of halvorne-batch.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

enum class TSummaryFormat { Text, Json, Csv };
enum class TProgressMode { Auto, On, Off };

struct TBatchOptions {
    std::string ScenarioFile;
    std::optional<uint32_t> Seed;  // first day's seed; none: taken from the clock
    uint32_t Replications = 1;     // days; day r uses Seed + r modulo 2^32
    unsigned Threads = 0;          // worker threads; 0: the machine's hardware threads
    std::string TraceFile;         // empty: no trace; "-": standard output
    TSummaryFormat Format = TSummaryFormat::Text;
    TProgressMode Progress = TProgressMode::Auto;
};

struct TUsageError {
    std::string Message;  // what was wrong, one line without an end
};

enum class TInfoRequest { Help, Version };

using TParsedCommandLine = std::variant<TBatchOptions, TInfoRequest, TUsageError>;

// `args` are the arguments after the program name.
TParsedCommandLine ParseBatchOptions(const std::vector<std::string>& args);

// The usage text, ending in a line end.
std::string BatchUsage();

inline constexpr unsigned MaxThreads = 1024;
