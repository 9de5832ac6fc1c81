// SPDX-License-Identifier: MIT
#pragma once
// A run's command line and its plan file, both ways: --plan puts a plan's options in place of
// the option, and --save-plan writes the options a run was given down as a plan. Both work from
// the option table alone, so a new option needs no code here.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "batch_options.h"
#include "expected.h"
#include "plan/plan_file.h"

// A file an option reads (a design table) is a few MB at most; a larger one is refused.
inline constexpr size_t MaxInputBytes = size_t{64} << 20;

// What a plan brought to a run besides its options.
struct TPlanUse {
    std::string File;            // the plan file, as given to --plan
    std::string ProgramVersion;  // of the program that saved it
    // The plan's scenario, unless the command line gave one; its Path resolved as it is read.
    std::optional<TPlanInput> Scenario;
    // The plan's files of options such as --points that the command line did not replace, by
    // the option's name, each Path resolved as it is read.
    std::map<std::string, std::vector<TPlanInput>> Inputs;
};

// A command line with its plan put in.
struct TPlannedArguments {
    std::vector<std::string> Args;  // the whole run, without --plan
    TPlanUse Plan;
};

// Reads the plan `planFile` named by --plan in `args` (which ParseBatchOptions took) and puts its
// options where --plan stands: an option given later replaces the value of that option given
// before it, and a SCENARIO the plan's. The plan's options are held to the options' rules; a
// problem names the plan file and the line (one line, without the usage text).
TExpected<TPlannedArguments, TUsageError> PlanArguments(const std::vector<std::string>& args,
                                                        const std::string& planFile);

// Whether each file of the plan's options (a design table) still has the SHA-256 the plan
// recorded; a problem names the plan, the file and the option that would take it as it is.
TExpected<void, TUsageError> SamePlannedInputs(const TPlanUse& plan);

// Adds to `inputs` the files of the options among `args` that read one (TOptionValue::Input)
// and are not there yet, each read now for its SHA-256, named as given.
TExpected<void, TUsageError> AddInputFiles(const std::vector<std::string>& args,
                                           std::map<std::string, std::vector<TPlanInput>>& inputs);

// The plan of a run of `args` (no --plan among them), to be saved as `planFile`: every option
// as given but those that say how to read a plan, with --seed the seed used. `scenario` and
// `inputs` (by option) are the files the run reads with their SHA-256, each Path as given to the
// option.
TPlanFile PlanOfRun(const std::vector<std::string>& args, const std::string& programVersion, uint32_t seed,
                    const TPlanInput& scenario, const std::map<std::string, std::vector<TPlanInput>>& inputs,
                    const std::string& planFile);
