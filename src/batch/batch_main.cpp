// SPDX-License-Identifier: MIT
#include "batch_main.h"

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <thread>

#include "batch_options.h"
#include "describe.h"
#include "merge_inputs.h"
#include "output/day_tables.h"
#include "output/partial_file.h"
#include "output/summary_forms.h"
#include "output_file.h"
#include "plan/design_table.h"
#include "plan/scenario_input.h"
#include "plan_arguments.h"
#include "printable_text.h"
#include "processors.h"
#include "progress.h"
#include "results/totals.h"
#include "results/until.h"
#include "run/day_run.h"
#include "run/ordered_pool.h"
#include "scenario_file.h"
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

// Whether `name` is the regular file `stream` writes to (a log that standard output is
// appended to, say), by whatever name.
bool SameFileAsStream(const std::string& name, std::FILE* stream) {
    if (name == "-") return false;
    const int fd = fileno(stream);
    struct stat written {};
    struct stat named {};
    return fd >= 0 && ::fstat(fd, &written) == 0 && S_ISREG(written.st_mode) && ::stat(name.c_str(), &named) == 0 &&
           named.st_dev == written.st_dev && named.st_ino == written.st_ino;
}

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
        SetReadStopFlag(&StopRequested);  // a read of standard input gives up at a stop
    }
    ~TStopSignals() {
        SetReadStopFlag(nullptr);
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

// `text` on standard output `stream` (what it is, for a message); the status of a failure to
// write it (its message out), else 0.
int WriteTo(std::FILE* stream, std::FILE* err, const std::string& text, const char* what) {
    TOutputFile out;
    out.Open("-", stream);
    out.Write(text);
    if (!out.Commit()) {
        Message(err, std::string("cannot write ") + what + ": " + ErrorText(out.Error()));
        return 1;
    }
    return 0;
}

// The summary on `stream`, in the JSON of version 2 (and the long CSV) also for a plain run
// with `version2`; the status as WriteTo gives it.
int WriteSummaryTo(std::FILE* stream, std::FILE* err, const TSweepSummary& summary, TSummaryFormat format,
                   bool version2) {
    switch (format) {
        case TSummaryFormat::Text: return WriteTo(stream, err, SummaryText(summary), "the summary");
        case TSummaryFormat::Json: return WriteTo(stream, err, SummaryJson(summary, version2), "the summary");
        case TSummaryFormat::Csv: return WriteTo(stream, err, SummaryCsv(summary, version2), "the summary");
    }
    return 0;
}

// A problem of a file read, as one line: "FILE:LINE: what" (the line when it has one).
std::string FileProblem(const std::string& name, const TProblem& problem) {
    return name + (problem.Line > 0 ? ":" + std::to_string(problem.Line) : "") + ": " + problem.Message;
}

// How a run ends before its last step: with this exit status, its messages already out.
struct TStop {
    int Status = 0;
};
// A step of a run: on, or stop.
using TStep = TExpected<void, TStop>;

// One run of the command, step by step. Each step goes on or stops the run with its status.
class TBatchCommand {
public:
    // `lines` receives the progress lines when the options ask for them; it outlives the command,
    // so that an internal error is reported there too.
    TBatchCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal,
                  std::unique_ptr<TProgressLines>& lines)
        : Args(args), Lines(lines), Out(out), Err(err), ErrIsTerminal(errIsTerminal) {}

    // Options, or a usage message, or the help or version text; a merge is done here.
    TStep ReadArguments() {
        TExpected<TCommandLine, TUsageError> command = ParseBatchOptions(Args);
        if (!command) {
            const TUsageError& usage = command.Problem();
            Message(Err, usage.Message);
            if (usage.WithUsage) std::fprintf(Err, "\n%s", BatchUsage().c_str());
            return Stop(2);
        }
        TCommandLine& parsed = *command;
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
        if (const auto* describe = std::get_if<TDescribeOptions>(&parsed)) return Describe(*describe);
        if (const auto* back = std::get_if<TScenarioFromJsonOptions>(&parsed)) return ScenarioFromJson(*back);
        Options = std::move(std::get<TBatchOptions>(parsed));
        RunArgs = Args;
        if (!Options.PlanFile.empty())
            if (const TStep planned = TakePlan(); !planned) return planned;
        const bool lines = Options.ProgressForm == TProgressForm::JsonLines && Options.Progress != TProgressMode::Off;
        if (lines) Lines = std::make_unique<TProgressLines>(Err);
        return {};
    }

    // The run's exit status, for what reports it at the end (the progress lines).
    void Ended(int status) {
        if (Lines) Lines->End(status);
    }

    // The scenario file, read strictly: a batch run never guesses at a damaged file.
    TStep ReadScenario() {
        const std::string& name = Options.ScenarioFile;
        TExpected<TScenarioInput> input = ReadScenarioInput(name);
        if (!input && StopRequested) return Stop(128 + StopSignal.load());  // waiting on standard input
        if (!input) {
            Message(Err, FileProblem(name, input.Problem()));
            return Stop(2);
        }
        Base = std::move(input->Base);
        ScenarioHash = std::move(input->Sha256);
        if (!PlanUsed || !PlanUsed->Scenario) return {};
        // A plan's run names its scenario as the command it was saved from did.
        const TPlanInput& planned = *PlanUsed->Scenario;
        Base.FileName = planned.Name;
        if (ScenarioHash == planned.Sha256) return {};
        if (!Options.ScenarioChangedOk) {
            Message(Err, PlanUsed->File + ": the scenario " + name + " has changed since the plan was saved (SHA-256 " +
                             ScenarioHash + ", the plan's " + planned.Sha256 +
                             "); --scenario-changed-ok runs it as it is now");
            return Stop(2);
        }
        ScenarioChange = TRunDescription::TScenarioChange{planned.Sha256, ScenarioHash};
        return {};
    }

    // The design table of --points, which gives the points in place of --vary.
    TStep ReadPoints() {
        if (Options.PointsFile.empty()) return {};
        const std::string& path = Options.PointsFile;
        TExpected<TDesignTable> table = ReadDesignTable(path);
        if (!table) {
            Message(Err, FileProblem(path, table.Problem()));
            return Stop(2);
        }
        // Named as the command a plan was saved from named it.
        if (const auto planned = Inputs.find("--points"); planned != Inputs.end())
            table->FileName = planned->second.back().Name;
        if (const TExpected<void> set = Options.Plan.SetDesign(std::move(*table)); !set) {
            Message(Err, FileProblem(path, set.Problem()));
            return Stop(2);
        }
        if (const uint64_t points = Options.Plan.PointCount(); Options.Summary.Baseline > points) {
            Message(Err, "--baseline " + std::to_string(Options.Summary.Baseline) + ": the plan has " +
                             std::to_string(points) + " point" + (points == 1 ? "" : "s"));
            return Stop(2);
        }
        return {};
    }

    // The files of the options the run reads, with their SHA-256, for the plan --save-plan
    // writes: those of a plan as it names them, the others read now.
    TStep ReadInputs() {
        if (Options.SavePlanFile.empty()) return {};
        TExpected<void, TUsageError> read = AddInputFiles(RunArgs, Inputs);
        if (!read) {
            Message(Err, read.Problem().Message);
            return Stop(2);
        }
        return {};
    }

    // Every point held to the program's checks, then the pairs this run does.
    TStep MakePlan() {
        const TExperimentPlan& plan = Options.Plan;
        if (const TExpected<void, TProblems> checked = CheckExperiment(plan, Base); !checked) {
            for (const TProblem& problem : checked.Problem()) Message(Err, problem.Message);
            return Stop(2);
        }

        Run = DescribeRun(HALVORNE_VERSION, plan, Base, Options.Seed ? *Options.Seed : ClockSeed(),
                          Options.Replications, Options.ByHour);
        Run.ScenarioChanged = ScenarioChange;

        for (const TUntilTarget& target : Options.Until) Run.Until.push_back(target.Text);
        Run.MaxDays = Options.MaxDays;

        Points = plan.PointCount();
        const bool until = !Options.Until.empty();
        // With --until every point may run up to its most days; the rule says how many it does.
        const uint64_t total = Points * (until ? Options.MaxDays : Options.Replications);
        const TShardPart shard = Options.Shard.value_or(TShardPart{});
        Pairs = ShardPairs(total, shard.K, shard.N);
        const uint64_t firstPoint = until || !Pairs.Count() ? 1 : PairAt(Pairs.First, Options.Replications).Point;
        const uint64_t lastPoint = until           ? Points
                                   : Pairs.Count() ? PairAt(Pairs.End - 1, Options.Replications).Point
                                                   : 0;
        if (const TExpected<void> fits = CheckKeptDays(Options.Summary, Points, total / Points, Options.ByHour);
            !fits) {
            Message(Err, fits.Problem().Message);
            return Stop(2);
        }
        for (uint64_t p = firstPoint; p <= lastPoint; ++p) {
            TPointRun point;
            PointScenario(plan, Base, p, point.Params, point.Schedule);
            point.Values = plan.VariedTexts(p);
            PointRuns.push_back(std::move(point));
        }
        FirstPoint = firstPoint;
        Threads = Options.Threads ? Options.Threads : std::min(ProcessorsHere(), MaxThreads);
        if (Lines) Lines->Plan(Pairs.Count(), Points);
        return {};
    }

    // No output may be the scenario or another output: writing one would destroy the other.
    TStep CheckOutputs() {
        for (size_t i = 0; i < std::size(Outputs); ++i) {
            if (!Outputs[i].Wanted()) continue;
            if (SameRegularFile(*Outputs[i].Name, Options.ScenarioFile)) {
                Message(Err, std::string(Outputs[i].Option) + " " + *Outputs[i].Name + ": the scenario file itself");
                return Stop(2);
            }
            // A plan may be saved over the one it came from: it was read whole before.
            const bool savedPlan = Outputs[i].Option == std::string_view("--save-plan");
            for (const auto& [input, what] :
                 {std::pair{&Options.PointsFile, "the design table (--points)"},
                  std::pair{PlanUsed && !savedPlan ? &PlanUsed->File : nullptr, "the plan (--plan)"}})
                if (input && !input->empty() && SameRegularFile(*Outputs[i].Name, *input)) {
                    Message(Err, std::string(Outputs[i].Option) + " " + *Outputs[i].Name + ": " + what + " itself");
                    return Stop(2);
                }
            for (size_t j = 0; j < i; ++j)
                if (Outputs[j].Wanted() && SameRegularFile(*Outputs[i].Name, *Outputs[j].Name)) {
                    Message(Err, std::string(Outputs[i].Option) + " " + *Outputs[i].Name + ": the same file as " +
                                     Outputs[j].Option);
                    return Stop(2);
                }
            // Replacing the file standard output or error is appended to would lose what they
            // wrote, and what they write would go to the file replaced.
            for (const auto& [stream, what] : {std::pair{Out, "standard output"}, std::pair{Err, "standard error"}})
                if (SameFileAsStream(*Outputs[i].Name, stream)) {
                    Message(Err, std::string(Outputs[i].Option) + " " + *Outputs[i].Name + ": the same file as " +
                                     what + " (\"-\" writes it to standard output)");
                    return Stop(2);
                }
        }
        return {};
    }

    // Each output with its header. One on standard output keeps it pure CSV: the summary moves
    // to standard error.
    TStep OpenOutputs() {
        const bool varied = !Options.Plan.Varies().empty();
        const std::vector<std::string> names = Options.Plan.VariedNames();
        const std::string headers[] = {(varied ? "point," : "") + std::string(TraceHeader()) + "\n",
                                       DaysHeader(names) + "\n", HoursHeader(names) + "\n", "", PlanText()};
        for (size_t i = 0; i < std::size(Outputs); ++i) {
            TRunOutput& o = Outputs[i];
            if (!o.Wanted()) continue;
            if (!o.File.Open(*o.Name, Out)) {
                // A FIFO without a reader holds the open: a stop ends it as it ends the days.
                if (o.File.Error() == EINTR && StopRequested) return Abandoned(128 + StopSignal.load());
                return OutputFailed(o);
            }
            if (*o.Name == "-") SummaryStream = Err;
            o.File.Write(headers[i]);
        }
        if (Options.PartialFile.empty()) return {};
        TPartialPlan partial;
        partial.Run = Run;
        partial.ScenarioSha256 = ScenarioHash;
        const TShardPart shard = Options.Shard.value_or(TShardPart{});
        partial.Shards = shard.N;
        partial.Shard = shard.K;
        partial.Pairs = Pairs;
        Partial = std::make_unique<TPartialWriter>(partial);
        Outputs[3].File.Write(Partial->Head());
        return {};
    }

    TStep RunDays() {
        const bool showProgress = !Lines && (Options.Progress == TProgressMode::On ||
                                             (Options.Progress == TProgressMode::Auto && ErrIsTerminal));
        TProgressBar progress(Err, Pairs.Count(), PointRuns.size(), FirstPoint);
        Totals.emplace(Points, Options.ByHour, TValueStore::DefaultBudget, Options.Summary.KeepsDays());
        const bool varied = !Options.Plan.Varies().empty();
        const bool hours = Options.ByHour || !Options.HoursFile.empty();
        const uint32_t replications = Options.Replications;
        std::vector<std::unique_ptr<TSimState>> scratch(Threads);
        // With --until the days run block by block: pair i of a block is day First + i % Days
        // of its (i / Days)th point.
        if (!Options.Until.empty())
            Until.emplace(Options.Until, Points, Options.Summary.Baseline, Options.Replications, Options.MaxDays,
                          Options.Summary.Confidence);
        TUntilRule::TBlock block;
        const auto locate = [&](uint64_t pair) {
            if (!Until) return PairAt(pair, replications);
            return TSweepPair{block.Points[pair / block.Days], block.First + static_cast<uint32_t>(pair % block.Days)};
        };
        uint64_t done = 0;

        const auto work = [&](unsigned worker, uint64_t pair, TPairResult& result) {
            const auto [point, r] = locate(pair);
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
            const auto [point, r] = locate(pair);
            const std::string_view rows[] = {result.Trace, result.Days, result.Hours};
            for (size_t i = 0; i < 3; ++i)
                if (Outputs[i].Wanted() && !Outputs[i].File.Write(rows[i])) return false;
            if (Partial) {
                row.clear();
                Partial->AppendRow(row, point, r, result.Values);
                if (!Outputs[3].File.Write(row)) return false;
            }
            if (const TExpected<void> added = Totals->Add(point, r, result.Values); !added) {
                Message(Err, added.Problem().Message);
                TotalsFailed = true;
                return false;
            }
            if (Until) Until->Add(point, r, result.Values.Daily);
            ++done;
            if (showProgress) progress.Show(done, point);
            if (Lines) Lines->Show(done, point);
            return true;
        };
        // Days finished ahead of the one awaited wait here to be written in order; with a trace,
        // a day's rows are a few hundred kB, so fewer of them wait. Either way there is room
        // enough that a worker whose processor the host takes away for a moment holds nobody up,
        // and no more than that, however many threads: what waits is bounded (each worker still
        // has its own day).
        const uint64_t window = !Outputs[0].Wanted() ? std::clamp<uint64_t>(uint64_t{Threads} * 64, 64, 4096)
                                                     : std::clamp<uint64_t>(uint64_t{Threads} * 16, 32, 256);
        try {
            if (!Until) {
                Interrupted = RunSweepPairs<TPairResult>(Pairs, Threads, window, &StopRequested, work, sink).End ==
                              TSweepEnd::Cancelled;
            } else {
                // Each block of every point that runs on, then the rule decides on the next.
                for (block = Until->Next(); !block.Points.empty(); block = Until->Next()) {
                    const TPairRange pairs{0, block.Points.size() * block.Days};
                    const TSweepEnd end =
                        RunSweepPairs<TPairResult>(pairs, Threads, window, &StopRequested, work, sink).End;
                    Totals->ForgetFirstPoint();
                    Interrupted = end == TSweepEnd::Cancelled;
                    if (end != TSweepEnd::Done) break;
                }
            }
        } catch (...) {
            if (showProgress) progress.Clear();
            throw;  // an internal error, told by BatchMain
        }
        if (showProgress) progress.Clear();
        if (TotalsFailed) {
            for (TRunOutput& o : Outputs) o.File.Abandon();
            return Stop(1);
        }
        for (const TRunOutput& o : Outputs)
            if (o.Wanted() && o.File.Error()) return OutputFailed(o);
        return {};
    }

    // Whole or nothing: an interrupted run replaces no file. Every output is written and synced,
    // its rename left for after the summary.
    TStep PrepareOutputs() {
        if (Interrupted) {
            for (TRunOutput& o : Outputs) o.File.Abandon();
            return {};
        }
        if (Partial) Outputs[3].File.Write(Partial->Tail());
        for (TRunOutput& o : Outputs)
            if (o.Wanted() && !o.File.Prepare()) {
                for (TRunOutput& rest : Outputs) rest.File.Abandon();  // keeps each one's error
                return OutputFailed(o);
            }
        return {};
    }

    TStep WriteSummary() {
        TExpected<TSweepSummary> made =
            Summarise(Run, Options.Plan, *Totals, Pairs.Count(), Interrupted, Options.Summary);
        if (!made) {
            Message(Err, made.Problem().Message);
            return Abandoned(1);
        }
        TSweepSummary& summary = *made;
        if (Until)
            for (TPointSummary& p : summary.Points) p.TargetsMet = Until->Met(p.Point);
        int status = WriteSummaryTo(SummaryStream, Err, summary, Options.Format, Options.JsonVersion == 2);
        if (Interrupted) {
            if (Options.Format != TSummaryFormat::Text) Message(Err, InterruptedLine(summary));
            if (status == 0) status = 128 + StopSignal.load();
        }
        if (status == 0) return {};
        for (TRunOutput& o : Outputs) o.File.Abandon();  // exit 1 replaces nothing
        return Stop(status);
    }

    // Last, once everything else is written: each output takes its name.
    TStep CommitOutputs() {
        for (TRunOutput& o : Outputs)
            if (o.Wanted() && !o.File.Commit()) {
                for (TRunOutput& rest : Outputs) rest.File.Abandon();  // keeps each one's error
                return OutputFailed(o);
            }
        return {};
    }

private:
    struct TPointRun {
        TSimParams Params;
        TDaySchedule Schedule{};
        std::vector<std::string> Values;
    };

    TStep Merge(const TMergeOptions& merge) {
        const TExpected<std::vector<std::string>> files = MergeInputs(merge.PartialFiles, merge.Lists);
        if (!files) {
            Message(Err, files.Problem().Message);
            return Stop(2);
        }
        const TExpected<TSweepSummary> merged = MergePartials(*files, merge.Summary, &StopRequested);
        if (!merged && StopRequested) {
            Message(Err, "merge interrupted");
            return Stop(128 + StopSignal.load());
        }
        if (!merged) {
            Message(Err, merged.Problem().Message);
            return Stop(2);
        }
        if (merge.JsonVersion == 1 && UsesSweepForms(merged->Run)) {
            Message(Err,
                    "merge: --json-version 1: a run with --vary, --points or --by-hour has only the forms of "
                    "version 2");
            return Stop(2);
        }
        // Nothing follows a merge.
        return Stop(WriteSummaryTo(Out, Err, *merged, merge.Format, merge.JsonVersion == 2));
    }

    // `describe`: the scenario's values with their names, ranges and meanings.
    TStep Describe(const TDescribeOptions& describe) {
        const TExpected<TScenarioInput> input = ReadScenarioInput(describe.ScenarioFile);
        if (!input && StopRequested) return Stop(128 + StopSignal.load());
        if (!input) {
            Message(Err, FileProblem(describe.ScenarioFile, input.Problem()));
            return Stop(2);
        }
        const TBaseScenario& s = input->Base;
        const std::string text = describe.Format == TSummaryFormat::Json
                                     ? DescribeJson(s.FileName, input->Sha256, s.Params, s.Schedule)
                                     : DescribeText(s.FileName, input->Sha256, s.Params, s.Schedule);
        return Stop(WriteTo(Out, Err, text, "the description"));
    }

    // `scenario-from-json`: the scenario file that describe's JSON describes.
    TStep ScenarioFromJson(const TScenarioFromJsonOptions& back) {
        const TExpected<std::string> bytes = ReadFileBytes(back.JsonFile, MaxPlanBytes + 1, true);
        if (!bytes && StopRequested) return Stop(128 + StopSignal.load());
        if (!bytes) {
            Message(Err, FileProblem(back.JsonFile, bytes.Problem()));
            return Stop(2);
        }
        if (bytes->size() > MaxPlanBytes) {
            Message(Err, back.JsonFile + ": larger than the " + std::to_string(MaxPlanBytes) +
                             " bytes a described scenario may have");
            return Stop(2);
        }
        TSimParams params;
        TDaySchedule schedule{};
        if (const TExpected<void> read = ReadDescribedScenario(*bytes, params, schedule); !read) {
            Message(Err, FileProblem(back.JsonFile, read.Problem()));
            return Stop(2);
        }
        return Stop(WriteTo(Out, Err, ScenarioFileText(params, schedule), "the scenario"));
    }

    // --plan: the plan's options put in where it stands, and the whole run read again.
    TStep TakePlan() {
        TExpected<TPlannedArguments, TUsageError> planned = PlanArguments(Args, Options.PlanFile);
        if (!planned) {
            Message(Err, planned.Problem().Message);
            return Stop(2);
        }
        TExpected<TCommandLine, TUsageError> command = ParseBatchOptions(planned->Args);
        if (!command) {
            Message(Err, Options.PlanFile + ": " + command.Problem().Message);
            return Stop(2);
        }
        Options = std::move(std::get<TBatchOptions>(*command));  // a plan holds neither --help nor --version
        RunArgs = std::move(planned->Args);
        PlanUsed = std::move(planned->Plan);
        if (PlanUsed->ProgramVersion != HALVORNE_VERSION)
            Message(Err, PlanUsed->File + ": saved by halvorne-batch " + PlanUsed->ProgramVersion + ", not by this " +
                             HALVORNE_VERSION + ": its results may differ from the run it was saved from");
        // The plan's files (a design table) as they were saved; the option given anew takes one as it is.
        if (const TExpected<void, TUsageError> same = SamePlannedInputs(*PlanUsed); !same) {
            Message(Err, same.Problem().Message);
            return Stop(2);
        }
        Inputs = PlanUsed->Inputs;
        return {};
    }

    // The plan --save-plan writes: the run as it was asked, with the seed it used.
    std::string PlanText() const {
        if (Options.SavePlanFile.empty()) return std::string();
        const TPlanInput scenario{Base.FileName, Options.ScenarioFile, ScenarioHash};
        return PlanFileText(
            PlanOfRun(RunArgs, HALVORNE_VERSION, Run.FirstSeed, scenario, Inputs, Options.SavePlanFile));
    }

    static TStop Stop(int status) { return TStop{status}; }
    // Stops with every output left as it was.
    TStop Abandoned(int status) {
        for (TRunOutput& o : Outputs) o.File.Abandon();
        return Stop(status);
    }
    TStop OutputFailed(const TRunOutput& o) {
        Message(Err, std::string("cannot write ") + o.What + " to " + o.Shown() + ": " + ErrorText(o.File.Error()));
        return Stop(1);
    }

    const std::vector<std::string>& Args;
    std::vector<std::string> RunArgs;  // the run's arguments, a plan's put in
    std::optional<TPlanUse> PlanUsed;
    std::optional<TRunDescription::TScenarioChange> ScenarioChange;
    std::map<std::string, std::vector<TPlanInput>> Inputs;  // the files options have the run read, by option
    std::unique_ptr<TProgressLines>& Lines;                 // --progress-format jsonl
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
    TRunOutput Outputs[5] = {{"--trace", "the trace", &Options.TraceFile, {}},
                             {"--days", "the days", &Options.DaysFile, {}},
                             {"--hourly", "the hours", &Options.HoursFile, {}},
                             {"--partial", "the partial result", &Options.PartialFile, {}},
                             {"--save-plan", "the plan", &Options.SavePlanFile, {}}};
    std::unique_ptr<TPartialWriter> Partial;
    std::FILE* SummaryStream = Out;
    std::optional<TSweepTotals> Totals;
    std::optional<TUntilRule> Until;  // with --until
    bool Interrupted = false;
    bool TotalsFailed = false;  // point 1's days could not be kept; the message is out
};

}  // namespace

int BatchMain(const std::vector<std::string>& args, std::FILE* out, std::FILE* err, bool errIsTerminal) {
    std::unique_ptr<TProgressLines> lines;
    try {
        // From the start: a signal before the first day stops the run with nothing done.
        const TStopSignals signals;
        TBatchCommand command(args, out, err, errIsTerminal, lines);
        int status = 0;
        for (const auto run : {&TBatchCommand::ReadArguments, &TBatchCommand::ReadScenario, &TBatchCommand::ReadPoints,
                               &TBatchCommand::ReadInputs, &TBatchCommand::MakePlan, &TBatchCommand::CheckOutputs,
                               &TBatchCommand::OpenOutputs, &TBatchCommand::RunDays, &TBatchCommand::PrepareOutputs,
                               &TBatchCommand::WriteSummary, &TBatchCommand::CommitOutputs}) {
            if (const TStep step = (command.*run)(); !step) {
                status = step.Problem().Status;
                break;
            }
        }
        command.Ended(status);
        return status;
    } catch (const std::bad_alloc&) {
        // Said without allocating: more memory may not be there.
        std::fputs("halvorne-batch: internal error: out of memory\n", err);
    } catch (const std::exception& e) {
        std::fprintf(err, "%s: internal error: %s\n", Program, e.what());
    } catch (...) {
        std::fprintf(err, "%s: internal error\n", Program);
    }
    // Outputs not committed were abandoned by their sinks as the command went.
    try {
        if (lines) lines->End(3);
    } catch (...) {  // no memory for the line either: the status tells it
    }
    return 3;
}
