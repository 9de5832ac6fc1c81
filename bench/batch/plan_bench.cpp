// SPDX-License-Identifier: MIT
// What plan files and design tables cost: reading a table of the largest plan, reading a plan,
// and a run of a table's points beside the same points given by --vary.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "batch_main.h"
#include "bench_ratio.h"
#include "plan/design_table.h"
#include "plan/experiment_plan.h"
#include "plan/plan_file.h"

namespace {

// A table of `rows` points over three values, as a Latin hypercube tool writes it.
std::string Table(int64_t rows) {
    std::string text = "RoadLength,CrossingTime,PeopleScale\n";
    for (int64_t r = 0; r < rows; ++r)
        text += std::to_string(500 + r * 4500 / rows) + "," + std::to_string(3 + r % 8) + ",0." +
                std::to_string(100 + r % 900) + "\n";
    return text;
}

void DesignTableRead(benchmark::State& st) {
    const std::string text = Table(st.range(0));
    for (auto _ : st) benchmark::DoNotOptimize(ParseDesignTable("d.csv", text));
    st.counters["rows/s"] = benchmark::Counter(static_cast<double>(st.iterations() * st.range(0)),
                                               benchmark::Counter::kIsRate);
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * text.size()));
}
BENCHMARK(DesignTableRead)->Arg(100)->Arg(static_cast<int64_t>(MaxPoints))->Unit(benchmark::kMillisecond);

// A plan as --save-plan writes one for a sweep with its outputs.
void PlanRead(benchmark::State& st) {
    TPlanFile plan;
    plan.ProgramVersion = "1.0.0";
    plan.Scenario = {"examples/example.Sim", "example.Sim", std::string(64, 'a')};
    for (const char* name : {"--seed", "--replications", "--threads", "--days", "--hourly", "--format"})
        plan.Options.push_back({name, TPlanOption::TKind::Text, {"12"}, {}, 0});
    plan.Options.push_back({"--vary", TPlanOption::TKind::Text, {"CrossingTime=3:10:1", "PeopleScale=0.5:2:0.25"}, {}, 0});
    plan.Options.push_back({"--by-hour", TPlanOption::TKind::Flag, {}, {}, 0});
    const std::string text = PlanFileText(plan);
    for (auto _ : st) benchmark::DoNotOptimize(ParsePlanFile(text));
}
BENCHMARK(PlanRead)->Unit(benchmark::kMicrosecond);

// A run of a table of P points of one repeated value beside --vary of the same P values: the
// same days, so the ratio is what the table costs a run.
void PointsAgainstVary(benchmark::State& st) {
    const int64_t points = st.range(0);
    const char* const table = "plan_bench_points.csv";
    std::string values = "3";
    {
        std::ofstream out(table);
        out << "CrossingTime\n";
        for (int64_t p = 0; p < points; ++p) out << "3\n";
    }
    for (int64_t p = 1; p < points; ++p) values += ",3";
    const std::vector<std::string> common = {"--seed", "1", "--replications", "20", "--threads", "1", "--no-progress"};
    std::vector<std::string> withTable = common;
    withTable.insert(withTable.end(), {"--points", table, BENCH_EXAMPLE});
    std::vector<std::string> withVary = common;
    withVary.insert(withVary.end(), {"--vary", "CrossingTime=" + values, BENCH_EXAMPLE});
    std::FILE* null = std::fopen("/dev/null", "w");
    bench_ratio::AgainstBaseline(
        st, [&] { benchmark::DoNotOptimize(BatchMain(withTable, null, null, false)); },
        [&] { benchmark::DoNotOptimize(BatchMain(withVary, null, null, false)); });
    std::fclose(null);
    std::remove(table);
}
BENCHMARK(PointsAgainstVary)->Arg(8)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
