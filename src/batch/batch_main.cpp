#include "batch_main.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <thread>

#include "batch_options.h"
#include "batch_runner.h"
#include "batch_summary.h"
#include "scenario_input.h"
#include "scenario_limits.h"
#include "trace.h"

#ifndef HALVORNE_VERSION
#define HALVORNE_VERSION "unknown"
#endif

namespace {

constexpr const char* Program = "halvorne-batch";

// A seed when none is given, from the clock's finest count, mixed so that runs started
// close together get unrelated seeds.
uint32_t ClockSeed() {
    auto x = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count());
    x ^= x >> 33;
    x *= 0xff51afd7ed558ccdULL;
    x ^= x >> 33;
    x *= 0xc4ceb9fe1a85ec53ULL;
    x ^= x >> 33;
    return static_cast<uint32_t>(x);
}

void Message(std::FILE* err, const std::string& text) { std::fprintf(err, "%s: %s\n", Program, text.c_str()); }

bool WriteAll(std::FILE* f, const std::string& s) { return std::fwrite(s.data(), 1, s.size(), f) == s.size(); }

// A one-line bar redrawn in place on standard error.
class TProgressBar {
public:
    TProgressBar(std::FILE* err, uint32_t days) : Err(err), Days(days) {}
    void Show(uint64_t done) {
        const auto now = std::chrono::steady_clock::now();
        if (done < Days && Drawn && now - LastDrawn < std::chrono::milliseconds(100)) return;
        LastDrawn = now;
        Drawn = true;
        constexpr int width = 30;
        const int filled = static_cast<int>(done * width / Days);
        std::string bar(static_cast<size_t>(filled), '#');
        bar.append(static_cast<size_t>(width - filled), '.');
        std::fprintf(Err, "\r[%s] %3d%% %llu/%lu days", bar.c_str(), static_cast<int>(done * 100 / Days),
                     static_cast<unsigned long long>(done), static_cast<unsigned long>(Days));
        std::fflush(Err);
    }
    void Clear() {
        if (Drawn) std::fprintf(Err, "\r%*s\r", 60, "");
        std::fflush(Err);
    }

private:
    std::FILE* Err;
    uint32_t Days;
    bool Drawn = false;
    std::chrono::steady_clock::time_point LastDrawn;
};

struct TFileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

}  // namespace

int BatchMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    const TParsedCommandLine parsed = ParseBatchOptions(args);
    if (const auto* usage = std::get_if<TUsageError>(&parsed)) {
        Message(err, usage->Message);
        std::fprintf(err, "\n%s", BatchUsage().c_str());
        return 2;
    }
    if (const auto* info = std::get_if<TInfoRequest>(&parsed)) {
        const std::string text =
            *info == TInfoRequest::Help ? BatchUsage() : std::string(Program) + " " + HALVORNE_VERSION + "\n";
        if (!WriteAll(out, text) || std::fflush(out) != 0) {
            Message(err, std::string("cannot write to standard output: ") + std::strerror(errno));
            return 1;
        }
        return 0;
    }
    const TBatchOptions& options = std::get<TBatchOptions>(parsed);

    // The scenario, read as the program's Load reads it, then held to the program's ranges.
    TBatchPlan plan;
    TScenarioLines lines{};
    if (const auto failure = ReadBatchScenario(options.ScenarioFile, plan.Params, plan.Schedule, lines)) {
        Message(err, *failure);
        return 2;
    }
    const std::vector<std::string> outOfRange =
        ScenarioRangeErrors(options.ScenarioFile, plan.Params, plan.Schedule, lines);
    if (!outOfRange.empty()) {
        for (const std::string& m : outOfRange) Message(err, m);
        return 2;
    }

    plan.FirstSeed = options.Seed ? *options.Seed : ClockSeed();
    plan.Days = options.Replications;
    plan.Threads = options.Threads ? options.Threads : std::max(1u, std::thread::hardware_concurrency());
    plan.Trace = !options.TraceFile.empty();

    std::unique_ptr<std::FILE, TFileCloser> traceFile;
    std::FILE* trace = nullptr;
    if (options.TraceFile == "-") {
        trace = out;
    } else if (plan.Trace) {
        traceFile.reset(std::fopen(options.TraceFile.c_str(), "wb"));
        if (!traceFile) {
            Message(err, "cannot write the trace to " + options.TraceFile + ": " + std::strerror(errno));
            return 1;
        }
        trace = traceFile.get();
        std::setvbuf(trace, nullptr, _IOFBF, 1 << 20);
    }
    // A trace on standard output keeps it pure CSV: the summary moves to standard error.
    std::FILE* summaryOut = trace == out ? err : out;
    const std::string traceName = trace == out ? "standard output" : options.TraceFile;

    const bool showProgress = options.Progress == TProgressMode::On ||
                              (options.Progress == TProgressMode::Auto && errIsTerminal);
    TProgressBar progress(err, plan.Days);

    TBatchTotals totals;
    bool traceFailed = false;
    int failCode = 0;
    if (trace && !WriteAll(trace, std::string(TraceHeader()) + "\n")) {
        traceFailed = true;
        failCode = errno;
    }
    const auto sink = [&](uint32_t day, const TDayFigures& figures, const std::string& rows) {
        if (trace && !WriteAll(trace, rows)) {
            traceFailed = true;
            failCode = errno;
            return false;
        }
        totals.Add(figures);
        if (showProgress) progress.Show(static_cast<uint64_t>(day) + 1);
        return true;
    };
    try {
        if (!traceFailed) RunBatch(plan, sink);
    } catch (const std::exception& e) {
        if (showProgress) progress.Clear();
        Message(err, std::string("internal error: ") + e.what());
        return 3;
    }
    if (showProgress) progress.Clear();

    if (trace) {
        bool written = !traceFailed;
        if (written && (std::fflush(trace) != 0 || std::ferror(trace) != 0)) {
            written = false;
            failCode = errno;
        }
        if (traceFile && std::fclose(traceFile.release()) != 0 && written) {
            written = false;
            failCode = errno;
        }
        if (!written) {
            Message(err, "cannot write the trace to " + traceName + ": " + std::strerror(failCode));
            return 1;
        }
    }

    const TBatchSummary summary = totals.Summary(options.ScenarioFile, plan.FirstSeed);
    std::string text;
    switch (options.Format) {
        case TSummaryFormat::Text: text = SummaryText(summary); break;
        case TSummaryFormat::Json: text = SummaryJson(summary); break;
        case TSummaryFormat::Csv: text = SummaryCsv(summary); break;
    }
    if (!WriteAll(summaryOut, text) || std::fflush(summaryOut) != 0) {
        Message(err, std::string("cannot write the summary: ") + std::strerror(errno));
        return 1;
    }
    return 0;
}
