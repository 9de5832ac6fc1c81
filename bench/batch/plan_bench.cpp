// SPDX-License-Identifier: MIT
// What plan files and design tables cost: reading a table of the largest plan, reading a plan,
// and a run of a table's points beside the same points given by --vary.

#include <benchmark/benchmark.h>

#include <chrono>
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
    st.counters["rows/s"] =
        benchmark::Counter(static_cast<double>(st.iterations() * st.range(0)), benchmark::Counter::kIsRate);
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
    plan.Options.push_back(
        {"--vary", TPlanOption::TKind::Text, {"CrossingTime=3:10:1", "PeopleScale=0.5:2:0.25"}, {}, 0});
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
    // Wall time, in turn: the days run on a worker thread, whose time the caller's clock misses.
    std::FILE* null = std::fopen("/dev/null", "w");
    const auto seconds = [null](const std::vector<std::string>& args) {
        const auto start = std::chrono::steady_clock::now();
        if (BatchMain(args, null, null, false) != 0) return -1.0;
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> tableTimes;
    std::vector<double> varyTimes;
    for (auto _ : st) {
        tableTimes.push_back(seconds(withTable));
        varyTimes.push_back(seconds(withVary));
        if (tableTimes.back() < 0 || varyTimes.back() < 0) st.SkipWithError("halvorne-batch failed");
        st.SetIterationTime(tableTimes.back());
    }
    std::fclose(null);
    std::remove(table);
    const double vary = bench_ratio::Median(varyTimes);
    st.counters["vary"] = vary;
    st.counters["ratio"] = vary > 0 ? bench_ratio::Median(tableTimes) / vary : 0.0;
}
BENCHMARK(PointsAgainstVary)->Arg(8)->Arg(100)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
