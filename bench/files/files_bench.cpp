// SPDX-License-Identifier: MIT
// Cost of a scenario load and of a safe save.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <unistd.h>

#include "scenario_file.h"

namespace {

std::string ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "halvorne-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data());
}

void LoadExample(benchmark::State& state) {
    TWorkFile file;
    TSimParams params;
    TDaySchedule schedule{};
    for (auto _ : state) {
        LoadScenario(file, HALVORNE_EXAMPLE_SCENARIO, params, schedule);
        benchmark::DoNotOptimize(schedule);
    }
}
BENCHMARK(LoadExample);

// A whole save: temporary file, write, sync, rename over the old file, sync of the folder.
void SaveExample(benchmark::State& state) {
    const std::string folder = ScratchFolder();
    TWorkFile file;
    TSimParams params;
    TDaySchedule schedule{};
    LoadScenario(file, HALVORNE_EXAMPLE_SCENARIO, params, schedule);
    for (auto _ : state) SaveScenario(file, folder + "/bench.Sim", params, schedule);
    std::filesystem::remove_all(folder);
}
BENCHMARK(SaveExample)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
