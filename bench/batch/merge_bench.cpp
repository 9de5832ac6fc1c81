// SPDX-License-Identifier: MIT
// Merging the partial files of a sharded run: parts x days per part, with and without the hours.
// The files are written once per size, outside the timing. Run by hand for the full size:
//   build/bench/batch/merge_bench --benchmark_filter='Merge/1000/1000'

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "output/partial_file.h"

namespace {

TDayValues Day(uint64_t pair) {
    TDayValues d;
    uint64_t x = pair * 2654435761u + 1;
    const auto next = [&x] {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
        return x;
    };
    for (size_t i = 0; i < DailyFigureCount; ++i)
        d.Daily[i] = DailyFigures[i].Whole ? static_cast<double>(next() % 3000) : static_cast<double>(next() % 100000) / 7.0;
    for (auto& hour : d.Hourly)
        for (size_t c = 0; c < HourlyFigureCount; ++c) hour[c] = static_cast<int64_t>(next() % (c == 2 ? 20000 : 300));
    return d;
}

// The folders made, removed when the benchmark ends.
struct TFolders {
    std::vector<std::filesystem::path> List;
    ~TFolders() {
        std::error_code ignored;
        for (const auto& f : List) std::filesystem::remove_all(f, ignored);
    }
};

// The partial files of `parts` shards of `days` days each, made once. MERGE_BENCH_FOLDER keeps
// them in a folder of one's choice.
const std::vector<std::string>& Parts(uint32_t parts, uint32_t days, bool byHour) {
    static TFolders folders;
    static std::map<std::tuple<uint32_t, uint32_t, bool>, std::vector<std::string>> made;
    auto& files = made[{parts, days, byHour}];
    if (!files.empty()) return files;
    std::string pattern = (std::filesystem::temp_directory_path() / "merge_bench_XXXXXX").string();
    if (const char* keep = std::getenv("MERGE_BENCH_FOLDER")) pattern = keep;
    const bool kept = std::getenv("MERGE_BENCH_FOLDER") != nullptr;
    const std::filesystem::path folder = kept ? pattern : mkdtemp(pattern.data());
    if (!kept) folders.List.push_back(folder);
    TPartialPlan plan;
    plan.Run.ProgramVersion = "bench";
    plan.Run.ScenarioFile = "bench.Sim";
    plan.Run.Replications = parts * days;
    plan.Run.ByHour = byHour;
    plan.ScenarioSha256 = std::string(64, '0');
    plan.Shards = parts;
    for (uint32_t k = 1; k <= parts; ++k) {
        plan.Shard = k;
        plan.Pairs = ShardPairs(uint64_t{parts} * days, k, parts);
        TPartialWriter writer(plan);
        std::string text = writer.Head();
        for (uint64_t pair = plan.Pairs.First; pair < plan.Pairs.End; ++pair)
            writer.AppendRow(text, 1, static_cast<uint32_t>(pair), Day(pair));
        text += writer.Tail();
        files.push_back((folder / ("part-" + std::to_string(k) + ".json")).string());
        std::ofstream(files.back(), std::ios::binary) << text;
    }
    return files;
}

void Merge(benchmark::State& st) {
    const auto parts = static_cast<uint32_t>(st.range(0));
    const auto days = static_cast<uint32_t>(st.range(1));
    const bool byHour = st.range(2) != 0;
    const std::vector<std::string>& files = Parts(parts, days, byHour);
    for (auto _ : st) {
        const TExpected<TSweepSummary> result = MergePartials(files);
        if (!result) st.SkipWithError(result.Problem().Message.c_str());
        benchmark::DoNotOptimize(result);
    }
    const double daysMerged = static_cast<double>(parts) * days;
    st.counters["days/s"] = benchmark::Counter(daysMerged * static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
    // Seconds per million days: the rate turned over.
    st.counters["s/Mday"] = benchmark::Counter(daysMerged * static_cast<double>(st.iterations()) / 1e6,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

// Parts, days per part, hours (0/1). The largest sizes are for runs by hand.
BENCHMARK(Merge)->Args({100, 1000, 0})->Args({100, 1000, 1})->Args({1000, 1000, 0})->Args({1000, 1000, 1})
    ->Unit(benchmark::kMillisecond)->Iterations(1);
