#include "batch_main.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <thread>

#include "batch_options.h"
#include "batch_runner.h"
#include "batch_summary.h"
#include "output_file.h"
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

std::string ErrorText(int errorNumber) { return std::strerror(errorNumber); }

// One run of the command, step by step. Each step returns true to go on; false ends the
// run with Status.
class TBatchCommand {
public:
    TBatchCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal)
        : Args(args), Out(out), Err(err), ErrIsTerminal(errIsTerminal) {}

    int Status = 0;

    // Options, or a usage message, or the help or version text.
    bool ReadArguments() {
        const TParsedCommandLine parsed = ParseBatchOptions(Args);
        if (const auto* usage = std::get_if<TUsageError>(&parsed)) {
            Message(Err, usage->Message);
            std::fprintf(Err, "\n%s", BatchUsage().c_str());
            return Stop(2);
        }
        if (const auto* info = std::get_if<TInfoRequest>(&parsed)) {
            TOutputFile text;
            text.Open("-", Out);
            text.Write(*info == TInfoRequest::Help ? BatchUsage() : std::string(Program) + " " + HALVORNE_VERSION + "\n");
            if (!text.Commit()) {
                Message(Err, "cannot write to standard output: " + ErrorText(text.Error()));
                return Stop(1);
            }
            return Stop(0);
        }
        Options = std::get<TBatchOptions>(parsed);
        return true;
    }

    // The scenario, read as the program's Load reads it, then held to the program's ranges.
    bool ReadScenario() {
        TScenarioLines lines{};
        if (const auto failure = ReadBatchScenario(Options.ScenarioFile, Plan.Params, Plan.Schedule, lines)) {
            Message(Err, *failure);
            return Stop(2);
        }
        const std::vector<std::string> outOfRange =
            ScenarioRangeErrors(Options.ScenarioFile, Plan.Params, Plan.Schedule, lines);
        for (const std::string& m : outOfRange) Message(Err, m);
        return outOfRange.empty() || Stop(2);
    }

    bool MakePlan() {
        Plan.FirstSeed = Options.Seed ? *Options.Seed : ClockSeed();
        Plan.Days = Options.Replications;
        Plan.Threads = Options.Threads ? Options.Threads : std::max(1u, std::thread::hardware_concurrency());
        Plan.Trace = !Options.TraceFile.empty();
        return true;
    }

    // The trace, with its header. A trace on standard output keeps it pure CSV: the summary
    // moves to standard error.
    bool OpenTrace() {
        if (!Plan.Trace) return true;
        TraceName = Options.TraceFile == "-" ? "standard output" : Options.TraceFile;
        if (!Trace.Open(Options.TraceFile, Out)) return TraceFailed();
        if (Options.TraceFile == "-") SummaryStream = Err;
        Trace.Write(std::string(TraceHeader()) + "\n");
        return true;
    }

    bool RunDays() {
        const bool showProgress =
            Options.Progress == TProgressMode::On || (Options.Progress == TProgressMode::Auto && ErrIsTerminal);
        TProgressBar progress(Err, Plan.Days);
        const auto sink = [&](uint32_t day, const TDayFigures& figures, const std::string& rows) {
            if (Plan.Trace && !Trace.Write(rows)) return false;
            Totals.Add(figures);
            if (showProgress) progress.Show(static_cast<uint64_t>(day) + 1);
            return true;
        };
        try {
            RunBatch(Plan, sink);
        } catch (const std::exception& e) {
            if (showProgress) progress.Clear();
            Message(Err, std::string("internal error: ") + e.what());
            return Stop(3);
        }
        if (showProgress) progress.Clear();
        return true;
    }

    bool FinishTrace() { return !Plan.Trace || Trace.Commit() || TraceFailed(); }

    bool WriteSummary() {
        const TBatchSummary summary = Totals.Summary(Options.ScenarioFile, Plan.FirstSeed);
        TOutputFile text;
        text.Open("-", SummaryStream);
        switch (Options.Format) {
            case TSummaryFormat::Text: text.Write(SummaryText(summary)); break;
            case TSummaryFormat::Json: text.Write(SummaryJson(summary)); break;
            case TSummaryFormat::Csv: text.Write(SummaryCsv(summary)); break;
        }
        if (!text.Commit()) {
            Message(Err, "cannot write the summary: " + ErrorText(text.Error()));
            return Stop(1);
        }
        return true;
    }

private:
    bool Stop(int status) {
        Status = status;
        return false;
    }
    bool TraceFailed() {
        Message(Err, "cannot write the trace to " + TraceName + ": " + ErrorText(Trace.Error()));
        return Stop(1);
    }

    const std::vector<std::string>& Args;
    std::FILE* Out;
    std::FILE* Err;
    bool ErrIsTerminal;
    TBatchOptions Options;
    TBatchPlan Plan;
    TOutputFile Trace;  // the one sink of the trace: it keeps the first write error
    std::string TraceName;
    std::FILE* SummaryStream = Out;
    TBatchTotals Totals;
};

}  // namespace

int BatchMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    TBatchCommand command(args, out, err, errIsTerminal);
    for (const auto step : {&TBatchCommand::ReadArguments, &TBatchCommand::ReadScenario, &TBatchCommand::MakePlan,
                            &TBatchCommand::OpenTrace, &TBatchCommand::RunDays, &TBatchCommand::FinishTrace,
                            &TBatchCommand::WriteSummary}) {
        if (!(command.*step)()) return command.Status;
    }
    return 0;
}
