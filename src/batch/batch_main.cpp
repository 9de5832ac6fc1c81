// SPDX-License-Identifier: MIT
#include "batch_main.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <exception>
#include <memory>
#include <new>
#include <thread>

#include "batch_options.h"
#include "day_run.h"
#include "file_error.h"
#include "file_hash.h"
#include "output_file.h"
#include "partial_file.h"
#include "printable_text.h"
#include "strict_scenario.h"
#include "sweep_forms.h"
#include "sweep_runner.h"
#include "sweep_totals.h"
#include "trace.h"
#include "work_file.h"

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

// One line on standard error. Outside text in it (names, lines of a file, arguments) is
// shown with its control bytes as \xHH, so it cannot act on the terminal or end the line.
void Message(std::FILE* err, const std::string& text) {
    const std::string line = std::string(Program) + ": " + PrintableText(text) + "\n";
    std::fwrite(line.data(), 1, line.size(), err);
}

std::string ErrorText(int errorNumber) { return std::strerror(errorNumber); }

// SIGINT, SIGTERM and SIGHUP during the days: the workers stop after their current day.
std::atomic<bool> StopRequested{false};
std::atomic<int> StopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free);

extern "C" void OnStopSignal(int signal) {
    StopSignal.store(signal);
    StopRequested.store(true);
}

// Catches the stop signals while it lives, and puts back what was there.
class TStopSignals {
public:
    TStopSignals() {
        StopRequested = false;
        StopSignal = 0;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], &action, &Previous[i]);
    }
    ~TStopSignals() {
        for (size_t i = 0; i < std::size(Signals); ++i) sigaction(Signals[i], &Previous[i], nullptr);
    }
    TStopSignals(const TStopSignals&) = delete;
    TStopSignals& operator=(const TStopSignals&) = delete;

private:
    static constexpr int Signals[] = {SIGINT, SIGTERM, SIGHUP};
    struct sigaction Previous[std::size(Signals)] {};
};

std::string Clock(double seconds) {
    const auto s = static_cast<uint64_t>(std::llround(std::max(0.0, seconds)));
    char text[32];
    if (s >= 3600)
        std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", static_cast<unsigned long long>(s / 3600),
                      static_cast<unsigned long long>(s / 60 % 60), static_cast<unsigned long long>(s % 60));
    else
        std::snprintf(text, sizeof text, "%llu:%02llu", static_cast<unsigned long long>(s / 60),
                      static_cast<unsigned long long>(s % 60));
    return text;
}

// A one-line bar redrawn in place on standard error: points and days done, days per second,
// and the time left.
class TProgressBar {
public:
    TProgressBar(std::FILE* err, uint64_t days, uint64_t points, uint64_t firstPoint)
        : Err(err), Days(days), Points(points), FirstPoint(firstPoint), Start(std::chrono::steady_clock::now()) {}
    void Show(uint64_t done, uint64_t point) {
        const auto now = std::chrono::steady_clock::now();
        if (done < Days && Drawn && now - LastDrawn < std::chrono::milliseconds(100)) return;
        LastDrawn = now;
        Drawn = true;
        constexpr uint64_t width = 20;
        const uint64_t filled = Days ? done * width / Days : width;
        std::string bar(static_cast<size_t>(filled), '#');
        bar.append(static_cast<size_t>(width - filled), '.');
        const double seconds = std::chrono::duration<double>(now - Start).count();
        const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
        std::string line = "\r[" + bar + "] " + std::to_string(Days ? done * 100 / Days : 100) + "%";
        if (Points > 1) line += " point " + std::to_string(point - FirstPoint + 1) + "/" + std::to_string(Points);
        line += " " + std::to_string(done) + "/" + std::to_string(Days) + " days";
        if (rate > 0) {
            line += " " + std::to_string(std::llround(rate)) + " days/s";
            line += " " + Clock(static_cast<double>(Days - done) / rate) + " left";
        }
        Width = std::max(Width, line.size());
        std::fprintf(Err, "%s%*s", line.c_str(), static_cast<int>(Width - line.size()), "");
        std::fflush(Err);
    }
    void Clear() {
        if (Drawn) std::fprintf(Err, "\r%*s\r", static_cast<int>(Width), "");
        std::fflush(Err);
    }

private:
    std::FILE* Err;
    uint64_t Days;
    uint64_t Points;
    uint64_t FirstPoint;
    std::chrono::steady_clock::time_point Start;
    bool Drawn = false;
    size_t Width = 0;
    std::chrono::steady_clock::time_point LastDrawn;
};

// What a worker hands over for one (point, day) pair.
struct TPairResult {
    TDayValues Values;
    std::string Trace;
    std::string Days;
    std::string Hours;
};

// One output of the run: its option, its file and its name in messages.
struct TRunOutput {
    const char* Option;    // "--trace"
    const char* What;      // "the trace"
    const std::string* Name;
    TOutputFile File;
    bool Wanted() const { return !Name->empty(); }
    std::string Shown() const { return *Name == "-" ? "standard output" : *Name; }
};

void WriteSummaryTo(std::FILE* stream, std::FILE* err, const TSweepSummary& summary, TSummaryFormat format,
                    int& status) {
    TOutputFile text;
    text.Open("-", stream);
    switch (format) {
        case TSummaryFormat::Text: text.Write(SummaryText(summary)); break;
        case TSummaryFormat::Json: text.Write(SummaryJson(summary)); break;
        case TSummaryFormat::Csv: text.Write(SummaryCsv(summary)); break;
    }
    if (!text.Commit()) {
        Message(err, "cannot write the summary: " + ErrorText(text.Error()));
        status = 1;
    }
}

// One run of the command, step by step. Each step returns true to go on; false ends the
// run with Status.
class TBatchCommand {
public:
    TBatchCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal)
        : Args(args), Out(out), Err(err), ErrIsTerminal(errIsTerminal) {}

    int Status = 0;

    // Options, or a usage message, or the help or version text; a merge is done here.
    bool ReadArguments() {
        TParsedCommandLine parsed = ParseBatchOptions(Args);
        if (const auto* usage = std::get_if<TUsageError>(&parsed)) {
            Message(Err, usage->Message);
            if (usage->WithUsage) std::fprintf(Err, "\n%s", BatchUsage().c_str());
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
        if (const auto* merge = std::get_if<TMergeOptions>(&parsed)) return Merge(*merge);
        Options = std::move(std::get<TBatchOptions>(parsed));
        return true;
    }

    // The scenario file, read strictly: a batch run never guesses at a damaged file.
    bool ReadScenario() {
        const std::string& name = Options.ScenarioFile;
        Base.FileName = name;
        std::string bytes;
        try {
            // A scenario is a few hundred bytes; anything far beyond is refused without reading it
            // all. "-" and /dev/stdin are standard input (a pipe too), read once; any other name
            // must be a regular file, so a FIFO or a device cannot hold the run.
            bytes = ReadFileStart(name, 1 << 20, true);
        } catch (const TFileError& e) {
            Message(Err, name + ": " + e.Message());
            return Stop(2);
        }
        if (const auto problem = ReadStrictScenario(bytes, Base.Params, Base.Schedule)) {
            Message(Err, name + (problem->Line > 0 ? ":" + std::to_string(problem->Line) : "") + ": " + problem->Message);
            return Stop(2);
        }
        ScenarioHash = Sha256Hex(bytes);
        return true;
    }

    // Every point held to the program's checks, then the pairs this run does.
    bool MakePlan() {
        const TExperimentPlan& plan = Options.Plan;
        const std::vector<std::string> problems = CheckExperiment(plan, Base);
        for (const std::string& m : problems) Message(Err, m);
        if (!problems.empty()) return Stop(2);

        Run = DescribeRun(HALVORNE_VERSION, plan, Base, Options.Seed ? *Options.Seed : ClockSeed(),
                          Options.Replications, Options.ByHour);

        Points = plan.PointCount();
        const uint64_t total = Points * Options.Replications;
        const TShardPart shard = Options.Shard.value_or(TShardPart{});
        Pairs = ShardPairs(total, shard.K, shard.N);
        const uint64_t firstPoint = Pairs.Count() ? Pairs.First / Options.Replications + 1 : 1;
        const uint64_t lastPoint = Pairs.Count() ? (Pairs.End - 1) / Options.Replications + 1 : 0;
        for (uint64_t p = firstPoint; p <= lastPoint; ++p) {
            TPointRun point;
            PointScenario(plan, Base, p, point.Params, point.Schedule);
            point.Values = plan.VariedTexts(p);
            PointRuns.push_back(std::move(point));
        }
        FirstPoint = firstPoint;
        Threads = Options.Threads ? Options.Threads : std::max(1u, std::thread::hardware_concurrency());
        return true;
    }

    // No output may be the scenario or another output: writing one would destroy the other.
    bool CheckOutputs() {
        for (size_t i = 0; i < std::size(Outputs); ++i) {
            if (!Outputs[i].Wanted()) continue;
            if (SameRegularFile(*Outputs[i].Name, Options.ScenarioFile)) {
                Message(Err, std::string(Outputs[i].Option) + " " + *Outputs[i].Name + ": the scenario file itself");
                return Stop(2);
            }
            for (size_t j = 0; j < i; ++j)
                if (Outputs[j].Wanted() && SameRegularFile(*Outputs[i].Name, *Outputs[j].Name)) {
                    Message(Err, std::string(Outputs[i].Option) + " " + *Outputs[i].Name + ": the same file as " +
                                     Outputs[j].Option);
                    return Stop(2);
                }
        }
        return true;
    }

    // Each output with its header. One on standard output keeps it pure CSV: the summary moves
    // to standard error.
    bool OpenOutputs() {
        const bool varied = !Options.Plan.Varies().empty();
        const std::vector<std::string> names = Options.Plan.VariedNames();
        const std::string headers[] = {(varied ? "point," : "") + std::string(TraceHeader()) + "\n",
                                       DaysHeader(names) + "\n", HoursHeader(names) + "\n", ""};
        for (size_t i = 0; i < std::size(Outputs); ++i) {
            TRunOutput& o = Outputs[i];
            if (!o.Wanted()) continue;
            if (!o.File.Open(*o.Name, Out)) return OutputFailed(o);
            if (*o.Name == "-") SummaryStream = Err;
            o.File.Write(headers[i]);
        }
        if (Options.PartialFile.empty()) return true;
        TPartialPlan partial;
        partial.Run = Run;
        partial.ScenarioSha256 = ScenarioHash;
        const TShardPart shard = Options.Shard.value_or(TShardPart{});
        partial.Shards = shard.N;
        partial.Shard = shard.K;
        partial.Pairs = Pairs;
        Partial = std::make_unique<TPartialWriter>(partial);
        Outputs[3].File.Write(Partial->Head());
        return true;
    }

    bool RunDays() {
        const bool showProgress =
            Options.Progress == TProgressMode::On || (Options.Progress == TProgressMode::Auto && ErrIsTerminal);
        TProgressBar progress(Err, Pairs.Count(), PointRuns.size(), FirstPoint);
        Totals.emplace(Points, Options.ByHour);
        const bool varied = !Options.Plan.Varies().empty();
        const bool hours = Options.ByHour || !Options.HoursFile.empty();
        const uint32_t replications = Options.Replications;
        std::vector<std::unique_ptr<TSimState>> scratch(Threads);

        const auto work = [&](unsigned worker, uint64_t pair, TPairResult& result) {
            const uint64_t point = pair / replications + 1;
            const auto r = static_cast<uint32_t>(pair % replications);
            const TPointRun& p = PointRuns[point - FirstPoint];
            if (!scratch[worker]) scratch[worker] = std::make_unique<TSimState>();
            result.Trace.clear();
            result.Days.clear();
            result.Hours.clear();
            const uint32_t seed = ReplicationSeed(Run.FirstSeed, r);
            const TDayFigures day = RunDay(p.Params, p.Schedule, seed, r, Outputs[0].Wanted() ? &result.Trace : nullptr,
                                           scratch[worker].get(), varied ? point : 0);
            result.Values = DayValues(day, hours);
            if (Outputs[1].Wanted()) AppendDayRow(result.Days, point, p.Values, r, seed, result.Values.Daily);
            if (Outputs[2].Wanted()) AppendHourRows(result.Hours, point, p.Values, r, result.Values.Hourly);
        };
        std::string row;
        const auto sink = [&](uint64_t pair, TPairResult& result) {
            const uint64_t point = pair / replications + 1;
            const auto r = static_cast<uint32_t>(pair % replications);
            const std::string_view rows[] = {result.Trace, result.Days, result.Hours};
            for (size_t i = 0; i < 3; ++i)
                if (Outputs[i].Wanted() && !Outputs[i].File.Write(rows[i])) return false;
            if (Partial) {
                row.clear();
                Partial->AppendRow(row, point, r, result.Values);
                if (!Outputs[3].File.Write(row)) return false;
            }
            Totals->Add(point, r, result.Values);
            if (showProgress) progress.Show(pair - Pairs.First + 1, point);
            return true;
        };
        // Days finished ahead of the one awaited wait here to be written in order; with a trace,
        // a day's rows are a few hundred kB, so fewer of them wait. Either way there is room
        // enough that a worker whose processor the host takes away for a moment holds nobody up.
        const uint64_t window =
            !Outputs[0].Wanted() ? uint64_t{Threads} * 64 : std::max<uint64_t>(uint64_t{Threads} * 16, 32);
        try {
            const TSweepProgress done = RunSweepPairs<TPairResult>(Pairs, Threads, window, &StopRequested, work, sink);
            Handed = done.Handed;
            Interrupted = done.End == TSweepEnd::Cancelled;
        } catch (...) {
            if (showProgress) progress.Clear();
            throw;  // an internal error, told by BatchMain
        }
        if (showProgress) progress.Clear();
        for (const TRunOutput& o : Outputs)
            if (o.Wanted() && o.File.Error()) return OutputFailed(o);
        return true;
    }

    // Whole or nothing: an interrupted run replaces no file; the partial file comes last, so
    // that it exists only when every other output was written.
    bool FinishOutputs() {
        if (Interrupted) {
            for (TRunOutput& o : Outputs) o.File.Abandon();
            return true;
        }
        if (Partial) Outputs[3].File.Write(Partial->Tail());
        for (TRunOutput& o : Outputs)
            if (o.Wanted() && !o.File.Commit()) {
                for (TRunOutput& rest : Outputs) rest.File.Abandon();
                return OutputFailed(o);
            }
        return true;
    }

    bool WriteSummary() {
        TSweepSummary summary;
        summary.Run = Run;
        summary.Points = Totals->Summaries();
        for (TPointSummary& p : summary.Points) p.Values = Options.Plan.VariedTexts(p.Point);
        summary.DaysDone = Handed;
        summary.DaysPlanned = Pairs.Count();
        summary.Interrupted = Interrupted;
        WriteSummaryTo(SummaryStream, Err, summary, Options.Format, Status);
        if (Interrupted) {
            if (Options.Format != TSummaryFormat::Text) Message(Err, InterruptedLine(summary));
            if (Status == 0) Status = 128 + StopSignal.load();
        }
        return Status == 0;
    }

private:
    struct TPointRun {
        TSimParams Params;
        TDaySchedule Schedule{};
        std::vector<std::string> Values;
    };

    bool Merge(const TMergeOptions& merge) {
        auto merged = MergePartials(merge.PartialFiles);
        if (const auto* message = std::get_if<std::string>(&merged)) {
            Message(Err, *message);
            return Stop(2);
        }
        WriteSummaryTo(Out, Err, std::get<TSweepSummary>(merged), merge.Format, Status);
        return false;  // nothing follows a merge
    }

    bool Stop(int status) {
        Status = status;
        return false;
    }
    bool OutputFailed(const TRunOutput& o) {
        Message(Err, std::string("cannot write ") + o.What + " to " + o.Shown() + ": " + ErrorText(o.File.Error()));
        return Stop(1);
    }

    const std::vector<std::string>& Args;
    std::FILE* Out;
    std::FILE* Err;
    bool ErrIsTerminal;
    TBatchOptions Options;
    TBaseScenario Base;
    std::string ScenarioHash;
    TRunDescription Run;
    uint64_t Points = 1;
    TPairRange Pairs;
    uint64_t FirstPoint = 1;
    std::vector<TPointRun> PointRuns;  // the points this run's pairs belong to
    unsigned Threads = 1;
    // The sinks of the outputs, each keeping its first write error.
    TRunOutput Outputs[4] = {{"--trace", "the trace", &Options.TraceFile, {}},
                             {"--days", "the days", &Options.DaysFile, {}},
                             {"--hourly", "the hours", &Options.HoursFile, {}},
                             {"--partial", "the partial result", &Options.PartialFile, {}}};
    std::unique_ptr<TPartialWriter> Partial;
    std::FILE* SummaryStream = Out;
    std::optional<TSweepTotals> Totals;
    uint64_t Handed = 0;
    bool Interrupted = false;
};

}  // namespace

int BatchMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    try {
        // From the start: a signal before the first day stops the run with nothing done.
        const TStopSignals signals;
        TBatchCommand command(args, out, err, errIsTerminal);
        for (const auto step : {&TBatchCommand::ReadArguments, &TBatchCommand::ReadScenario, &TBatchCommand::MakePlan,
                                &TBatchCommand::CheckOutputs, &TBatchCommand::OpenOutputs, &TBatchCommand::RunDays,
                                &TBatchCommand::FinishOutputs, &TBatchCommand::WriteSummary}) {
            if (!(command.*step)()) return command.Status;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        // Said without allocating: more memory may not be there.
        std::fputs("halvorne-batch: internal error: out of memory\n", err);
    } catch (const std::exception& e) {
        std::fprintf(err, "%s: internal error: %s\n", Program, e.what());
    } catch (...) {
        std::fprintf(err, "%s: internal error\n", Program);
    }
    // Outputs not committed were abandoned by their sinks as the command went.
    return 3;
}
