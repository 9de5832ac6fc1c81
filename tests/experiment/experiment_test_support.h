// SPDX-License-Identifier: MIT
#pragma once
// Made-up days and a scratch folder for the experiment tests.

#include <cstdint>
#include <filesystem>
#include <string>

#include "plan/experiment_plan.h"
#include "results/figures.h"
#include "output/summary_forms.h"

// A day of made-up figures that differ by point and day, with fractions that need every digit
// and a missing mean time on the road now and then.
TDayValues MadeUpDay(uint64_t point, uint32_t replication);

// The example scenario's values, as a plan's base.
TBaseScenario ExampleBase();

// A run description for `plan` on the example base.
TRunDescription DescribeRun(const TExperimentPlan& plan, uint32_t seed, uint32_t replications, bool byHour);

// Adds "--set"/"--vary" arguments ("RoadLength=500") to `plan`; fails the test on a refusal.
void AddOverride(TExperimentPlan& plan, bool varied, const std::string& argument);

class TScratchFolder {
public:
    TScratchFolder();
    ~TScratchFolder();
    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;
    std::filesystem::path Path(const std::string& name) const { return Folder / name; }

private:
    std::filesystem::path Folder;
};

std::string FileText(const std::filesystem::path& path);
void WriteText(const std::filesystem::path& path, const std::string& text);
