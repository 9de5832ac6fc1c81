// SPDX-License-Identifier: MIT
#pragma once
// What a run reports: the summary in its text, JSON and CSV forms, and the per-day and
// per-hour CSV tables.

#include <cstdint>
#include <string>
#include <vector>

#include "plan/experiment_plan.h"
#include "sim_types.h"
#include "results/figures.h"
#include "results/totals.h"

// Everything that says what a result is of, so that a result file still says it after the
// scenario file changed. Only what changes results belongs to the plan: never thread counts,
// output names or the shard, so a merged result equals the unsharded one.
struct TRunDescription {
    std::string ProgramVersion;
    std::string ScenarioFile;               // the file name as given
    uint32_t FirstSeed = 0;                 // day r of every point uses FirstSeed + r modulo 2^32
    uint32_t Replications = 1;              // days per point
    std::vector<std::string> Sets;          // "RoadLength=1200", canonical, in the order given
    std::vector<std::string> Varies;        // "CrossingTime=3,4,5", canonical, in --vary order
    std::vector<std::string> VariedNames;   // "CrossingTime", in --vary order
    bool ByHour = false;
    TSimParams Params;                      // as run: after every --set
    TDaySchedule Schedule{};
};

// The description of a run of `plan` on `base` (whose FileName is the scenario file as given).
TRunDescription DescribeRun(const std::string& programVersion, const TExperimentPlan& plan, const TBaseScenario& base,
                            uint32_t firstSeed, uint32_t replications, bool byHour);

struct TSweepSummary {
    TRunDescription Run;
    std::vector<TPointSummary> Points;  // each with its Values filled
    uint64_t DaysDone = 0;              // (point, day) pairs summarised
    uint64_t DaysPlanned = 0;           // pairs this run set out to do
    bool Interrupted = false;
};

// The long forms (version 2, table text, long CSV) serve a sweep or a run by the hour; a plain
// run keeps the forms of version 1.
bool UsesSweepForms(const TRunDescription& run);

std::string SummaryText(const TSweepSummary& summary);
std::string SummaryJson(const TSweepSummary& summary);
std::string SummaryCsv(const TSweepSummary& summary);

// The line an interrupted run adds to its summary: "interrupted after N of M days".
std::string InterruptedLine(const TSweepSummary& summary);

// The shortest text that reads back as the same double; `missing` for NaN and infinities.
std::string ExactNumber(double v, const char* missing);
std::string JsonString(const std::string& s);
std::string CsvField(const std::string& s);

// --days: "point,<varied>,replication,seed,<daily figure keys>".
std::string DaysHeader(const std::vector<std::string>& variedNames);
// One row of --days; `values` are the point's varied value texts.
void AppendDayRow(std::string& out, uint64_t point, const std::vector<std::string>& values, uint32_t replication,
                  uint32_t seed, const TDailyValues& day);

// --hourly: "point,<varied>,replication,hour,<hourly columns>".
std::string HoursHeader(const std::vector<std::string>& variedNames);
// The 24 rows of one day.
void AppendHourRows(std::string& out, uint64_t point, const std::vector<std::string>& values, uint32_t replication,
                    const THourlyValues& hours);
