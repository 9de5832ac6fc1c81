// SPDX-License-Identifier: MIT
// halvorne-batch's command line: the input is its arguments, separated by NUL bytes (an
// argument cannot hold one). Whatever the arguments:
// - a refusal is a usage error with a message, of one line unless an argument brought a line
//   end, and of one line as halvorne-batch prints it;
// - writing each option's value the other way (--name=value for --name value and back) gives
//   the same result, refusals included;
// - an accepted run, written back as a command line (its --set and --vary as a partial file
//   records them), reads back as the same run;
// - a plan that its checks pass gives every point only values in range, and the shards of an
//   accepted --shard cut the (point, day) pairs without gap or overlap.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "batch_options.h"
#include "plan/experiment_plan.h"
#include "output/partial_file.h"
#include "printable_text.h"

namespace {

[[noreturn]] void Fail(const char* what, const std::vector<std::string>& args) {
    std::fprintf(stderr, "ParseBatchOptions:");
    for (const std::string& a : args) std::fprintf(stderr, " [%s]", PrintableText(a).c_str());
    std::fprintf(stderr, "\n  %s\n", what);
    std::abort();
}

// Whether `name` takes a value in a run (or, `merge`, after merge), as the option table says.
bool TakesValue(std::string_view name, bool merge) {
    for (const TOptionInfo& o : BatchOptionTable()) {
        const bool here = o.Scope == TOptionScope::Both || (o.Scope == TOptionScope::Merge) == merge;
        if (here && o.Placeholder && name == o.Name) return true;
    }
    return false;
}

// The same command line with every option value written the other way round: "--seed=5" as
// "--seed", "5" and "--seed", "5" as "--seed=5". A value is the next argument after an option
// written without one, and nothing after "--" is an option.
std::vector<std::string> Flipped(const std::vector<std::string>& args) {
    const bool merge = !args.empty() && args.front() == "merge";
    std::vector<std::string> out;
    bool ended = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if ((merge && i == 0) || ended || a.size() < 2 || a[0] != '-') {
            out.push_back(a);
            continue;
        }
        if (a == "--") {
            ended = true;
            out.push_back(a);
            continue;
        }
        const size_t eq = a.find('=');
        const std::string name = a.substr(0, eq);
        if (!TakesValue(name, merge)) {
            out.push_back(a);
        } else if (eq != std::string::npos) {
            out.push_back(name);
            out.push_back(a.substr(eq + 1));
        } else if (i + 1 < args.size()) {
            out.push_back(name + "=" + args[++i]);
        } else {
            out.push_back(a);
        }
    }
    return out;
}

// A value's number as units of 10^-MaxFactorDecimals, so 1.5 and 1.50 compare equal.
int64_t Normalised(const TOverrideValue& v) { return v.Units * DecimalUnit(MaxFactorDecimals - v.Decimals); }

bool SameOverrides(const std::vector<TOverride>& a, const std::vector<TOverride>& b, bool exact) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const TOverride& x = a[i];
        const TOverride& y = b[i];
        if (x.Varied != y.Varied || x.Name.Kind != y.Name.Kind || x.Name.Member != y.Name.Member ||
            x.Name.Hour != y.Name.Hour || x.Name.Canonical != y.Name.Canonical || x.Values.size() != y.Values.size())
            return false;
        for (size_t k = 0; k < x.Values.size(); ++k) {
            const TOverrideValue& u = x.Values[k];
            const TOverrideValue& v = y.Values[k];
            if (u.Text != v.Text || Normalised(u) != Normalised(v)) return false;
            if (exact && (u.Units != v.Units || u.Decimals != v.Decimals)) return false;
        }
    }
    return true;
}

// `exact`: the values also keep their decimals (a range at two decimals records "0.5" as 50/100).
bool SameOptions(const TBatchOptions& a, const TBatchOptions& b, bool exact) {
    const auto sameShard = [](const std::optional<TShardPart>& x, const std::optional<TShardPart>& y) {
        return x.has_value() == y.has_value() && (!x || (x->K == y->K && x->N == y->N));
    };
    return a.ScenarioFile == b.ScenarioFile && a.Seed == b.Seed && a.Replications == b.Replications &&
           a.Threads == b.Threads && a.TraceFile == b.TraceFile && a.DaysFile == b.DaysFile &&
           a.HoursFile == b.HoursFile && a.PartialFile == b.PartialFile && a.ByHour == b.ByHour &&
           sameShard(a.Shard, b.Shard) && a.Format == b.Format && a.Progress == b.Progress &&
           a.ProgressForm == b.ProgressForm && a.JsonVersion == b.JsonVersion && a.PointsFile == b.PointsFile &&
           a.PlanFile == b.PlanFile && a.SavePlanFile == b.SavePlanFile && a.ScenarioChangedOk == b.ScenarioChangedOk &&
           SameOverrides(a.Plan.Sets(), b.Plan.Sets(), exact) && SameOverrides(a.Plan.Varies(), b.Plan.Varies(), exact);
}

using TParsed = TExpected<TCommandLine, TUsageError>;

bool SameResult(const TParsed& parsedA, const TParsed& parsedB) {
    if (!parsedA || !parsedB) {
        if (parsedA || parsedB) return false;
        return parsedA.Problem().Message == parsedB.Problem().Message &&
               parsedA.Problem().WithUsage == parsedB.Problem().WithUsage;
    }
    const TCommandLine& a = *parsedA;
    const TCommandLine& b = *parsedB;
    if (a.index() != b.index()) return false;
    if (const auto* x = std::get_if<TBatchOptions>(&a)) return SameOptions(*x, std::get<TBatchOptions>(b), true);
    if (const auto* x = std::get_if<TMergeOptions>(&a)) {
        const auto& y = std::get<TMergeOptions>(b);
        return x->Format == y.Format && x->JsonVersion == y.JsonVersion && x->PartialFiles == y.PartialFiles;
    }
    if (const auto* x = std::get_if<TDescribeOptions>(&a)) {
        const auto& y = std::get<TDescribeOptions>(b);
        return x->Format == y.Format && x->ScenarioFile == y.ScenarioFile;
    }
    if (const auto* x = std::get_if<TScenarioFromJsonOptions>(&a))
        return x->JsonFile == std::get<TScenarioFromJsonOptions>(b).JsonFile;
    return std::get<TInfoRequest>(a) == std::get<TInfoRequest>(b);
}

// The run written back as arguments, every value in one spelling, the scenario after "--".
std::vector<std::string> CommandLine(const TBatchOptions& o, bool joined) {
    std::vector<std::string> out;
    const auto add = [&](const char* name, const std::string& value) {
        if (joined) {
            out.push_back(std::string(name) + "=" + value);
        } else {
            out.push_back(name);
            out.push_back(value);
        }
    };
    if (o.Seed) add("--seed", std::to_string(*o.Seed));
    if (o.Replications != 1) add("--replications", std::to_string(o.Replications));
    if (o.Threads != 0) add("--threads", std::to_string(o.Threads));
    if (!o.TraceFile.empty()) add("--trace", o.TraceFile);
    if (!o.DaysFile.empty()) add("--days", o.DaysFile);
    if (!o.HoursFile.empty()) add("--hourly", o.HoursFile);
    if (!o.PartialFile.empty()) add("--partial", o.PartialFile);
    for (const TOverride& s : o.Plan.Sets()) add("--set", s.PlanText());
    for (const TOverride& v : o.Plan.Varies()) add("--vary", v.PlanText());
    if (o.ByHour) out.push_back("--by-hour");
    if (o.Shard) add("--shard", std::to_string(o.Shard->K) + "/" + std::to_string(o.Shard->N));
    if (o.Format != TSummaryFormat::Text) add("--format", o.Format == TSummaryFormat::Json ? "json" : "csv");
    if (o.Progress != TProgressMode::Auto) out.push_back(o.Progress == TProgressMode::On ? "--progress" : "--no-progress");
    if (o.ProgressForm == TProgressForm::JsonLines) add("--progress-format", "jsonl");
    if (o.JsonVersion != 0) add("--json-version", std::to_string(o.JsonVersion));
    if (!o.PointsFile.empty()) add("--points", o.PointsFile);
    if (!o.PlanFile.empty()) add("--plan", o.PlanFile);
    if (!o.SavePlanFile.empty()) add("--save-plan", o.SavePlanFile);
    if (o.ScenarioChangedOk) out.push_back("--scenario-changed-ok");
    out.push_back("--");
    out.push_back(o.ScenarioFile);
    return out;
}

bool HasLineEnd(std::string_view s) { return s.find_first_of("\r\n") != std::string_view::npos; }

// A scenario as a file gives it; what a plan sets or varies replaces its values.
TBaseScenario Base() {
    TBaseScenario base;
    base.FileName = "s.Sim";
    for (size_t h = 0; h < HoursPerDay; ++h) base.Schedule[h] = {static_cast<int32_t>(40 * h), static_cast<int32_t>(999 - 40 * h)};
    return base;
}

bool Runnable(const TSimParams& p, const TDaySchedule& schedule) {
    for (const TScenarioField& f : ScenarioFields)
        if (p.*f.Member < f.Lowest || p.*f.Member > f.Highest) return false;
    if (p.LorryPercent + p.BusPercent > MaxPercentSum) return false;
    for (const THourDemand& h : schedule)
        if (h.Cars < MinHourlyDemand || h.Cars > MaxHourlyDemand || h.People < MinHourlyDemand ||
            h.People > MaxHourlyDemand)
            return false;
    return true;
}

// Plans of a few points are checked whole; larger ones cost too much for each input.
constexpr uint64_t CheckedPoints = 256;

void CheckAccepted(const TBatchOptions& o, const std::vector<std::string>& args) {
    for (const bool joined : {false, true}) {
        const TParsed again = ParseBatchOptions(CommandLine(o, joined));
        const auto* back = again ? std::get_if<TBatchOptions>(&*again) : nullptr;
        if (!back) Fail("the run written back as a command line is refused", args);
        if (!SameOptions(o, *back, false)) Fail("the run written back as a command line reads as another run", args);
    }

    const TExperimentPlan& plan = o.Plan;
    const uint64_t points = plan.PointCount();
    if (points < 1 || points > MaxPoints) Fail("accepted a plan without points or of too many", args);
    if (o.Shard) {
        const uint64_t total = points * o.Replications;
        const TPairRange part = ShardPairs(total, o.Shard->K, o.Shard->N);
        if (part.First > part.End || part.End > total) Fail("a shard's pairs outside the run", args);
        if (o.Shard->K == 1 && part.First != 0) Fail("the first shard does not start at the first pair", args);
        if (o.Shard->K == o.Shard->N && part.End != total) Fail("the last shard does not end at the last pair", args);
        if (o.Shard->K > 1 && ShardPairs(total, o.Shard->K - 1, o.Shard->N).End != part.First)
            Fail("a gap or an overlap between two shards", args);
    }
    if (points > CheckedPoints) return;
    const TBaseScenario base = Base();
    const TExpected<void, TProblems> checked = CheckExperiment(plan, base);
    if (!checked) {
        for (const TProblem& problem : checked.Problem())
            if (problem.Message.empty() || HasLineEnd(problem.Message))
                Fail("a plan's message is empty or not one line", args);
        return;
    }
    for (uint64_t p = 1; p <= points; ++p) {
        TSimParams params;
        TDaySchedule schedule{};
        PointScenario(plan, base, p, params, schedule);
        if (!Runnable(params, schedule)) Fail("a plan its checks passed gives a point a value out of range", args);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<std::string> args;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (!input.empty())
        for (size_t start = 0;;) {
            const size_t nul = input.find('\0', start);
            args.emplace_back(input.substr(start, nul == std::string_view::npos ? nul : nul - start));
            if (nul == std::string_view::npos || args.size() == 64) break;
            start = nul + 1;
        }

    const TParsed parsed = ParseBatchOptions(args);
    if (const TUsageError* refused = parsed ? nullptr : &parsed.Problem()) {
        if (refused->Message.empty()) Fail("a refusal without a message", args);
        bool lineEndGiven = false;
        for (const std::string& a : args) lineEndGiven |= HasLineEnd(a);
        if (!lineEndGiven && HasLineEnd(refused->Message)) Fail("a refusal's message is more than one line", args);
        for (const char c : PrintableText(refused->Message))
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) Fail("a refusal printed with a control byte", args);
    }
    if (!SameResult(parsed, ParseBatchOptions(Flipped(args))))
        Fail("--name=value and --name value read differently", args);
    if (const auto* accepted = parsed ? std::get_if<TBatchOptions>(&*parsed) : nullptr) CheckAccepted(*accepted, args);
    return 0;
}
