// SPDX-License-Identifier: MIT
#include "plan/run_description.h"

// Gathers a run's plan, scenario and seeds into one record, with overrides as canonical text.
// Points come from either a design table or the varied options, so only one of Design and Varies
// is filled. ScenarioChanged, Until and MaxDays keep their defaults here.
TRunDescription DescribeRun(const std::string& programVersion, const TExperimentPlan& plan, const TBaseScenario& base,
                            uint32_t firstSeed, uint32_t replications, bool byHour) {
    TRunDescription run;
    run.ProgramVersion = programVersion;
    run.ScenarioFile = base.FileName;
    run.FirstSeed = firstSeed;
    run.Replications = replications;
    for (const TOverride& o : plan.Sets()) run.Sets.push_back(o.PlanText());
    if (const auto& design = plan.Design()) {
        run.Design = TRunDescription::TDesign{design->FileName, design->Sha256, {}};
        for (const TOverride& o : plan.Varies()) run.Design->Columns.push_back(o.PlanText());
    } else {
        for (const TOverride& o : plan.Varies()) run.Varies.push_back(o.PlanText());
    }
    run.VariedNames = plan.VariedNames();
    run.ByHour = byHour;
    ScenarioAfterSets(plan, base, run.Params, run.Schedule);
    return run;
}
