#include "batch_options.h"

#include <charconv>
#include <limits>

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

}  // namespace

std::string BatchUsage() {
    return "Usage: halvorne-batch [options] SCENARIO.Sim\n"
           "Runs simulated days of a scenario without windows and summarises them.\n"
           "\n"
           "  --seed S            seed of the first day, 0 to 4294967295 (default: from the clock)\n"
           "  --replications N    days to run, 1 to 4294967295; day r (from 0) uses seed S + r\n"
           "                      modulo 2^32 (default 1)\n"
           "  --threads T         worker threads, 1 to 1024 (default: the machine's hardware threads)\n"
           "  --trace FILE        per-minute record of every day as CSV; \"-\" for standard output\n"
           "                      (the summary then goes to standard error)\n"
           "  --format F          summary as text (default), json or csv\n"
           "  --progress          progress bar on standard error\n"
           "  --no-progress       no progress bar (default: a bar only when standard error is a terminal)\n"
           "  --help              this text\n"
           "  --version           the program's version\n"
           "\n"
           "Exit status: 0 done, 1 output could not be written, 2 usage or scenario error.\n";
}

TParsedCommandLine ParseBatchOptions(const std::vector<std::string>& args) {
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
        if (arg == "--progress") {
            options.Progress = TProgressMode::On;
            continue;
        }
        if (arg == "--no-progress") {
            options.Progress = TProgressMode::Off;
            continue;
        }

        // The options with a value, as "--name value" or "--name=value".
        std::string value;
        bool haveValue = false;
        if (const size_t eq = arg.find('='); eq != std::string::npos) {
            value = arg.substr(eq + 1);
            arg.resize(eq);
            haveValue = true;
        }
        if (arg != "--seed" && arg != "--replications" && arg != "--threads" && arg != "--trace" &&
            arg != "--format")
            return TUsageError{"unknown option: " + args[i]};
        if (!haveValue) {
            if (i + 1 == args.size()) return TUsageError{"missing value after " + arg};
            value = args[++i];
        }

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
        } else if (arg == "--trace") {
            if (value.empty()) return TUsageError{"--trace needs a file name or \"-\""};
            options.TraceFile = value;
        } else {
            if (value == "text")
                options.Format = TSummaryFormat::Text;
            else if (value == "json")
                options.Format = TSummaryFormat::Json;
            else if (value == "csv")
                options.Format = TSummaryFormat::Csv;
            else
                return TUsageError{"--format needs text, json or csv, not '" + value + "'"};
        }
    }
    if (!haveScenario) return TUsageError{"no scenario file given"};
    return options;
}
