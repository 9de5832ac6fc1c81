// SPDX-License-Identifier: MIT
#pragma once
// The record of a run's plan: everything that says what a result is of.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "plan/experiment_plan.h"
#include "sim_types.h"

// Everything that says what a result is of, so that a result file still says it after the
// scenario file changed. Only what changes results belongs to the plan: never thread counts,
// output names or the shard, so a merged result equals the unsharded one.
struct TRunDescription {
    std::string ProgramVersion;
    std::string ScenarioFile;              // the file name as given
    uint32_t FirstSeed = 0;                // day r of every point uses FirstSeed + r modulo 2^32
    uint32_t Replications = 1;             // days per point
    std::vector<std::string> Sets;         // "RoadLength=1200", canonical, in the order given
    std::vector<std::string> Varies;       // "CrossingTime=3,4,5", canonical, in --vary order
    std::vector<std::string> VariedNames;  // "CrossingTime", in --vary order (or the design table's)
    // The design table the points come from (--points), in place of Varies.
    struct TDesign {
        std::string FileName;              // as given
        std::string Sha256;                // of its bytes
        std::vector<std::string> Columns;  // "RoadLength=600,1200,...": each column's values, row by row
        bool operator==(const TDesign&) const = default;
    };
    std::optional<TDesign> Design;
    // A plan file's scenario that was run although it had changed since the plan was saved
    // (--scenario-changed-ok): the SHA-256 the plan expected and the file's.
    struct TScenarioChange {
        std::string PlannedSha256;
        std::string Sha256;
        bool operator==(const TScenarioChange&) const = default;
    };
    std::optional<TScenarioChange> ScenarioChanged;
    bool ByHour = false;
    std::vector<std::string> Until;  // --until's targets as given: points run in blocks of Replications days
    uint32_t MaxDays = 0;            // with Until, the most days of a point
    TSimParams Params;  // as run: after every --set
    TDaySchedule Schedule{};
};

// The description of a run of `plan` on `base` (whose FileName is the scenario file as given).
TRunDescription DescribeRun(const std::string& programVersion, const TExperimentPlan& plan, const TBaseScenario& base,
                            uint32_t firstSeed, uint32_t replications, bool byHour);
