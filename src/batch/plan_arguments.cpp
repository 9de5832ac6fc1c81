// SPDX-License-Identifier: MIT
#include "plan_arguments.h"

#include "plan/scenario_input.h"
#include "sha256.h"

#include <algorithm>
#include <string_view>
#include <utility>

namespace {

// Options that say how to read a plan, or ask for no run: a plan never holds them.
bool OnlyOnCommandLine(std::string_view name) {
    // PlannedOptions refuses these names in a plan and PlanOfRun leaves them out of one, so both
    // directions follow this one list.
    return name == "--plan" || name == "--save-plan" || name == "--scenario-changed-ok" || name == "--help" ||
           name == "--version";
}

// Options that stand in place of one another: one given later replaces each of them.
constexpr std::pair<std::string_view, std::string_view> AlternativeOptions[] = {{"--points", "--vary"}};

// What a later source replaces: an option and its alternatives, or (for "") the scenario.
std::string_view Slot(const TGivenOption& given) {
    // A null Option marks a scenario name, here and in PlanArguments. The view returned refers to
    // a literal or to the option's own name, not to `given`, so it can serve as a map key after
    // the call.
    if (!given.Option) return "";
    const std::string_view name = given.Option->Name;
    // --points shares the slot of --vary, so either one given after --plan removes the other from
    // the plan's options.
    for (const auto& [alternative, slot] : AlternativeOptions)
        if (name == alternative) return slot;
    return name;
}

// An argument of the run and where it came from: the command line before --plan (0), the plan
// (1), or the command line after it (2).
struct TSourced {
    // The numbers follow the order of precedence: PlanArguments takes the largest one in a slot as
    // the winner.
    int Source = 0;
    TGivenOption Given;
};

TUsageError PlanProblem(const std::string& planFile, int line, const std::string& what) {
    return TUsageError{planFile + (line > 0 ? ":" + std::to_string(line) : "") + ": " + what, false};
}

// The plan's options as arguments of source 1, each held to its option's rules.
TExpected<std::vector<TSourced>, TUsageError> PlannedOptions(const TPlanFile& plan, const std::string& planFile,
                                                             TPlanUse& use) {
    std::vector<TSourced> planned;
    TBatchOptions scratch;  // takes the plan's values in turn, so that each is checked as given
    for (const TPlanOption& o : plan.Options) {
        // Problems name the option by its key in the plan: --seed is reported as options.seed.
        const std::string key = "options." + o.Name.substr(2);
        const auto fail = [&](const std::string& what) { return PlanProblem(planFile, o.Line, key + ": " + what); };
        const TOptionInfo* info = FindRunOption(o.Name);
        // Comparing the found name as well holds a plan to the table's exact spelling, whatever
        // else the lookup may accept.
        if (!info || info->Name != o.Name) return fail("no option of a run is named " + o.Name);
        if (OnlyOnCommandLine(o.Name)) return fail(o.Name + " stands on the command line only, never in a plan");
        const bool flag = info->Value == TOptionValue::None;
        const bool input = info->Value == TOptionValue::Input;
        // These four tests make the kind written in the plan agree with the option's value type.
        // Past them, a flag is known to be a flag and an input option to carry file objects, which
        // the gathering of values below relies on.
        if (flag && o.Kind != TPlanOption::TKind::Flag) return fail(o.Name + " is a flag: true, or left out");
        if (!flag && o.Kind == TPlanOption::TKind::Flag) return fail(o.Name + " needs a value, not true");
        if (input && o.Kind != TPlanOption::TKind::Input)
            return fail(o.Name + " reads a file: it stands as {\"name\", \"path\", \"sha256\"}");
        if (!input && o.Kind == TPlanOption::TKind::Input) return fail(o.Name + " needs a text, not a file's object");

        std::vector<std::string> values;
        // A flag has no value to loop over; one empty entry makes the loop below check it and keep
        // it once.
        if (flag) values.emplace_back();
        for (const std::string& v : o.Values) values.push_back(v);
        // Taken by copy because the plan is const and the path is rewritten. The same resolved
        // path becomes the argument and the recorded input, so SamePlannedInputs later hashes the
        // file that the argument names.
        for (TPlanInput i : o.Inputs) {
            i.Path = ResolvedPlanPath(i.Path, planFile);
            values.push_back(i.Path);
            use.Inputs[o.Name].push_back(std::move(i));
        }
        for (const std::string& value : values) {
            if (const TExpected<void, TUsageError> taken = TakeRunOption(scratch, *info, value); !taken)
                return fail(taken.Problem().Message);
            planned.push_back({1, {info, value}});
        }
    }
    return planned;
}

}  // namespace

// Tags each argument with its source, joins the three sources in order and keeps, for each slot,
// only what its highest source gave. With --seed=1 before --plan, seed 2 in the plan and --seed=3
// after it, the slot "--seed" ends at source 2 and only --seed=3 is left.
TExpected<TPlannedArguments, TUsageError> PlanArguments(const std::vector<std::string>& args,
                                                        const std::string& planFile) {
    std::vector<TSourced> given;
    int source = 0;
    const TExpected<void, TUsageError> walked =
        WalkRunArguments(args, [&](const TGivenOption& g) -> TExpected<bool, TUsageError> {
            // --plan itself is dropped here, which is why the resulting arguments no longer hold
            // it. The source goes from 0 straight to 2, as 1 belongs to the plan's own options.
            if (g.Option && std::string_view(g.Option->Name) == "--plan")
                source = 2;
            else
                given.push_back({source, g});
            return true;
        });
    if (!walked) return walked.Problem();

    const TExpected<TPlanFile> plan = ReadPlanFile(planFile);
    if (!plan) return PlanProblem(planFile, plan.Problem().Line, plan.Problem().Message);
    TPlannedArguments out;
    out.Plan.File = planFile;
    out.Plan.ProgramVersion = plan->ProgramVersion;
    TExpected<std::vector<TSourced>, TUsageError> planned = PlannedOptions(*plan, planFile, out.Plan);
    if (!planned) return planned.Problem();
    TPlanInput scenario = plan->Scenario;
    scenario.Path = ResolvedPlanPath(scenario.Path, planFile);
    // With a null Option the plan's scenario competes in the "" slot like a scenario from the
    // command line.
    planned->push_back({1, {nullptr, scenario.Path}});

    // The plan stands where --plan stood; each slot keeps what its last source gave.
    std::vector<TSourced> all;
    for (const TSourced& s : given)
        if (s.Source == 0) all.push_back(s);
    all.insert(all.end(), planned->begin(), planned->end());
    for (const TSourced& s : given)
        if (s.Source == 2) all.push_back(s);
    std::map<std::string_view, int> last;
    // A slot not seen before starts at 0, the lowest source, so the maximum is right from its
    // first entry.
    for (const TSourced& s : all) last[Slot(s.Given)] = std::max(last[Slot(s.Given)], s.Source);

    std::vector<std::string> scenarios;
    for (const TSourced& s : all) {
        // Whole sources win, not single values: an option given twice after --plan keeps both
        // values, while those from the plan and from before it go.
        if (s.Source != last[Slot(s.Given)]) continue;
        if (!s.Given.Option)
            scenarios.push_back(s.Given.Value);
        else if (s.Given.Option->Value == TOptionValue::None)
            out.Args.push_back(s.Given.Option->Name);
        else
            out.Args.push_back(std::string(s.Given.Option->Name) + "=" + s.Given.Value);
    }
    // After "--", a scenario's name is never taken for an option.
    if (!scenarios.empty()) out.Args.push_back("--");
    out.Args.insert(out.Args.end(), scenarios.begin(), scenarios.end());
    // The plan always fills this slot, so its source is 1 or 2. At 2 the command line named the
    // scenario, and out.Plan.Scenario stays empty.
    if (last[""] == 1) out.Plan.Scenario = std::move(scenario);
    // PlannedOptions recorded the input files before the winners were known. Those of a replaced
    // option go now, or SamePlannedInputs would refuse a run over a file it does not read: with
    // --points in the plan and --vary after it, the slot "--vary" is at 2 and the --points files
    // are dropped.
    std::erase_if(out.Plan.Inputs, [&](const auto& entry) {
        // Not null: PlannedOptions found each of these names in the table before recording its
        // files.
        const TOptionInfo* info = FindRunOption(entry.first);
        return last[Slot(TGivenOption{info, {}})] != 1;
    });
    return out;
}

namespace {

// A file's SHA-256 as it is now.
TExpected<std::string, TUsageError> FileSha256(const std::string& option, const std::string& path) {
    // One byte more than the limit is asked for, so that a file of exactly MaxInputBytes passes
    // and a longer one shows itself in the test below.
    TExpected<std::string> bytes = ReadFileBytes(path, MaxInputBytes + 1, false);
    if (!bytes) return TUsageError{option + " " + path + ": " + bytes.Problem().Message, false};
    if (bytes->size() > MaxInputBytes)
        return TUsageError{option + " " + path + ": larger than the " + std::to_string(MaxInputBytes) +
                               " bytes a file of an option may have",
                           false};
    return Sha256Hex(*bytes);
}

}  // namespace

// Compares the option files left by PlanArguments and stops at the first that differs or cannot be
// read. The plan's scenario is not compared here.
TExpected<void, TUsageError> SamePlannedInputs(const TPlanUse& plan) {
    for (const auto& [option, files] : plan.Inputs)
        for (const TPlanInput& file : files) {
            const TExpected<std::string, TUsageError> now = FileSha256(option, file.Path);
            if (!now) return TUsageError{plan.File + ": " + now.Problem().Message, false};
            if (*now != file.Sha256)
                return TUsageError{plan.File + ": " + file.Path + " (" + option +
                                       ") has changed since the plan was saved (SHA-256 " + *now + ", the plan's " +
                                       file.Sha256 + "); " + option + " " + file.Path +
                                       " after --plan takes it as it is now",
                                   false};
        }
    return {};
}

TExpected<void, TUsageError> AddInputFiles(const std::vector<std::string>& args,
                                           std::map<std::string, std::vector<TPlanInput>>& inputs) {
    std::vector<TGivenOption> files;
    const TExpected<void, TUsageError> walked =
        WalkRunArguments(args, [&](const TGivenOption& g) -> TExpected<bool, TUsageError> {
            if (g.Option && g.Option->Value == TOptionValue::Input) files.push_back(g);
            return true;
        });
    if (!walked) return walked.Problem();
    // Hashing starts only after the whole walk has succeeded, so a problem in the arguments leaves
    // `inputs` untouched.
    for (const TGivenOption& g : files) {
        std::vector<TPlanInput>& known = inputs[g.Option->Name];
        // A path already recorded for this option keeps its name and SHA-256, and a file given
        // twice is hashed once.
        if (std::any_of(known.begin(), known.end(), [&](const TPlanInput& i) { return i.Path == g.Value; })) continue;
        const TExpected<std::string, TUsageError> sha = FileSha256(g.Option->Name, g.Value);
        if (!sha) return sha.Problem();
        known.push_back({g.Value, g.Value, *sha});
    }
    return {};
}

// Finds the order of the options from their last occurrences, then gathers the values of each from
// all its occurrences. `inputs` must already hold the files under the paths given in `args`, as
// AddInputFiles leaves them.
TPlanFile PlanOfRun(const std::vector<std::string>& args, const std::string& programVersion, uint32_t seed,
                    const TPlanInput& scenario, const std::map<std::string, std::vector<TPlanInput>>& inputs,
                    const std::string& planFile) {
    std::vector<TGivenOption> options;
    const TExpected<void, TUsageError> walked =
        WalkRunArguments(args, [&](const TGivenOption& g) -> TExpected<bool, TUsageError> {
            if (g.Option && !OnlyOnCommandLine(g.Option->Name)) options.push_back(g);
            return true;
        });
    (void)walked;  // the run's own arguments: ParseBatchOptions took them

    TPlanFile plan;
    plan.ProgramVersion = programVersion;
    plan.Scenario = {scenario.Name, PlanPath(scenario.Path, planFile), scenario.Sha256};
    // Each option where it was given last, with every value it was given in order: an option
    // that replaces another's value (--no-progress after --progress) keeps its effect.
    std::vector<std::string_view> order;
    // Walks backwards and inserts at the front, so the first sight of a name is its last
    // occurrence: A B A C gives B, A, C. Testing before the decrement lets the unsigned index stop
    // at 0.
    for (size_t i = options.size(); i-- > 0;)
        if (std::find(order.begin(), order.end(), options[i].Option->Name) == order.end())
            order.insert(order.begin(), options[i].Option->Name);
    for (const std::string_view name : order) {
        TPlanOption o;
        o.Name = std::string(name);
        for (const TGivenOption& g : options) {
            if (g.Option->Name != name) continue;
            if (g.Option->Value == TOptionValue::None) {
                o.Kind = TPlanOption::TKind::Flag;
            } else if (g.Option->Value == TOptionValue::Input) {
                o.Kind = TPlanOption::TKind::Input;
                const auto read = inputs.find(o.Name);
                // A file with no entry in `inputs` has no SHA-256 to save and is left out; an
                // input option left with no files is then not saved at all.
                if (read == inputs.end()) continue;
                for (const TPlanInput& file : read->second)
                    if (file.Path == g.Value)
                        o.Inputs.push_back({file.Name, PlanPath(file.Path, planFile), file.Sha256});
            } else {
                o.Values.push_back(g.Value);
            }
        }
        // Replaces all values given for --seed with the single one the run used.
        if (o.Name == "--seed") o.Values = {std::to_string(seed)};
        if (o.Kind != TPlanOption::TKind::Input || !o.Inputs.empty()) plan.Options.push_back(std::move(o));
    }
    // The seed the run used, also one the clock chose.
    if (std::find(order.begin(), order.end(), "--seed") == order.end())
        plan.Options.insert(plan.Options.begin(),
                            TPlanOption{"--seed", TPlanOption::TKind::Text, {std::to_string(seed)}, {}, 0});
    return plan;
}
