// SPDX-License-Identifier: MIT
// Days per second of the batch runner: one day alone, with and without its trace, and whole
// batches at several thread counts.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "batch_main.h"
#include "bench_scenarios.h"
#include "run/day_run.h"

namespace {

void Day(benchmark::State& st, const TDaySchedule& schedule, bool traced) {
    const TSimParams params;
    uint32_t seed = 1;
    std::string trace;
    for (auto _ : st) {
        trace.clear();
        benchmark::DoNotOptimize(RunDay(params, schedule, seed++, 0, traced ? &trace : nullptr));
    }
    st.counters["days/s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
}

// The whole command, summary to /dev/null. `points` > 1 sweeps CrossingTime over one repeated
// value, so a sweep of P points x R days does the same work as one run of P x R days: the
// difference is what the sweep itself costs.
void RunCommand(benchmark::State& st, const char* scenario, bool traced) {
    const auto threads = st.range(0) == 0 ? std::max(1u, std::thread::hardware_concurrency())
                                          : static_cast<unsigned>(st.range(0));
    const int64_t points = st.range(1);
    const int64_t days = st.range(2);
    std::vector<std::string> args = {"--seed", "1", "--replications", std::to_string(days), "--threads",
                                     std::to_string(threads), "--no-progress"};
    if (points > 1) {
        std::string values = "3";
        for (int64_t p = 1; p < points; ++p) values += ",3";
        args.insert(args.end(), {"--vary", "CrossingTime=" + values});
    }
    if (traced) args.insert(args.end(), {"--trace", "/dev/null"});
    args.push_back(scenario);
    std::FILE* null = std::fopen("/dev/null", "w");
    for (auto _ : st)
        if (BatchMain(args, null, null, false) != 0) st.SkipWithError("halvorne-batch failed");
    std::fclose(null);
    st.counters["days/s"] = benchmark::Counter(static_cast<double>(st.iterations() * points * days),
                                               benchmark::Counter::kIsRate);
}

// Where a traced run writes its trace.
enum class TTraceTo { None, DevNull, File };

// A real file in the folder the benchmark runs in (the build folder, on the disk a user's
// trace goes to), replaced by every run as a user's would be.
constexpr const char* TraceFile = "batch_bench_trace.csv";

// The arguments of a run of `days` days of the example at `threads` threads (0: the default).
std::vector<std::string> ExampleArgs(unsigned threads, int64_t days, TTraceTo trace) {
    std::vector<std::string> args = {"--seed", "1", "--replications", std::to_string(days), "--no-progress"};
    if (threads) args.insert(args.end(), {"--threads", std::to_string(threads)});
    if (trace != TTraceTo::None)
        args.insert(args.end(), {"--trace", trace == TTraceTo::File ? TraceFile : "/dev/null"});
    args.push_back(BENCH_EXAMPLE);
    return args;
}

TTraceTo TracedTo(int64_t arg) { return arg ? TTraceTo::DevNull : TTraceTo::None; }

double ProcessorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The time the host has taken from all this machine's processors since it started ("steal"
// in /proc/stat): on a virtual machine, the share a busy host gives its other guests. 0
// where it cannot be read.
double StolenSeconds() {
    std::FILE* stat = std::fopen("/proc/stat", "r");
    if (!stat) return 0;
    unsigned long long steal = 0;  // the eighth figure, after user to softirq
    const int read = std::fscanf(stat, "cpu %*s %*s %*s %*s %*s %*s %*s %llu", &steal);
    std::fclose(stat);
    return read == 1 ? static_cast<double>(steal) / static_cast<double>(sysconf(_SC_CLK_TCK)) : 0;
}

// One run: its wall time (negative: it failed), the processor time of all this process's
// threads, and the processors' worth the host took meanwhile (all of one processor's time: 1).
struct TRunTime {
    double Wall = 0;
    double Processor = 0;
    double Stolen = 0;
};

template <class TRun>
TRunTime Measured(TRun&& run) {
    const double processorStart = ProcessorSeconds();
    const double stolenStart = StolenSeconds();
    const auto start = std::chrono::steady_clock::now();
    const bool passed = run();
    TRunTime time;
    time.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    time.Processor = ProcessorSeconds() - processorStart;
    time.Stolen = (StolenSeconds() - stolenStart) / time.Wall;
    if (!passed) time.Wall = -1;
    return time;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The medians of many runs, each figure's own.
TRunTime Medians(const std::vector<TRunTime>& runs) {
    std::vector<double> wall, processor, stolen;
    for (const TRunTime& r : runs) {
        wall.push_back(r.Wall);
        processor.push_back(r.Processor);
        stolen.push_back(r.Stolen);
    }
    return {Median(wall), Median(processor), Median(stolen)};
}

// `first()` and `second()`, each returning whether it passed, run in turn in every iteration,
// so that both meet the same load on a shared machine, the second's wall time the
// iteration's; `report` gets the medians of their times.
// Every result shows the processors' worth the host took during the second run
// ("stolen_cpus"): where it is well above 0, the machine had fewer processors than it shows.
template <class TFirst, class TSecond, class TReport>
void InTurn(benchmark::State& st, TFirst&& first, TSecond&& second, TReport&& report) {
    std::vector<TRunTime> a;
    std::vector<TRunTime> b;
    for (auto _ : st) {
        a.push_back(Measured(first));
        b.push_back(Measured(second));
        if (a.back().Wall < 0 || b.back().Wall < 0) st.SkipWithError("halvorne-batch failed");
        st.SetIterationTime(b.back().Wall);
    }
    const TRunTime one = Medians(a);
    const TRunTime many = Medians(b);
    st.counters["stolen_cpus"] = many.Stolen;
    report(one, many);
}

// Two commands in turn.
template <class TReport>
void CommandsInTurn(benchmark::State& st, const std::vector<std::string>& first,
                    const std::vector<std::string>& second, TReport&& report) {
    std::FILE* null = std::fopen("/dev/null", "w");
    InTurn(st, [&] { return BatchMain(first, null, null, false) == 0; },
           [&] { return BatchMain(second, null, null, false) == 0; }, report);
    std::fclose(null);
}

// The time a trace adds to a run, to /dev/null or (third argument 1) to a real file:
// "traced_over_plain" is traced time over plain.
void TraceCost(benchmark::State& st) {
    const auto threads = static_cast<unsigned>(st.range(0));
    const int64_t days = st.range(1);
    const TTraceTo to = st.range(2) ? TTraceTo::File : TTraceTo::DevNull;
    CommandsInTurn(st, ExampleArgs(threads, days, TTraceTo::None), ExampleArgs(threads, days, to),
                   [&](const TRunTime& plain, const TRunTime& traced) {
                       st.counters["plain_days/s"] = static_cast<double>(days) / plain.Wall;
                       st.counters["traced_days/s"] = static_cast<double>(days) / traced.Wall;
                       st.counters["traced_over_plain"] = traced.Wall / plain.Wall;
                   });
    std::remove(TraceFile);
}

// Days per second at `threads` threads over `threads` times those at one thread: "scaling".
// Processor time a day, every thread's, at one thread and at many ("one_thread_cpu_us/day",
// "cpu_us/day"): where it grows with the threads, busy processors slow each other.
void Scaling(benchmark::State& st) {
    const auto threads = static_cast<unsigned>(st.range(0));
    const int64_t days = st.range(1);
    const TTraceTo traced = TracedTo(st.range(2));
    CommandsInTurn(st, ExampleArgs(1, days, traced), ExampleArgs(threads, days * threads, traced),
                   [&](const TRunTime& one, const TRunTime& many) {
                       st.counters["one_thread_days/s"] = static_cast<double>(days) / one.Wall;
                       st.counters["days/s"] = static_cast<double>(days * threads) / many.Wall;
                       st.counters["scaling"] = one.Wall / many.Wall;
                       st.counters["one_thread_cpu_us/day"] = one.Processor * 1e6 / static_cast<double>(days);
                       st.counters["cpu_us/day"] = many.Processor * 1e6 / static_cast<double>(days * threads);
                   });
}

// `run(1)` and `run(count)` in turn, each returning whether it passed; "independent_scaling"
// is the ratio of their median wall times.
template <class TRun>
void IndependentInTurn(benchmark::State& st, unsigned count, TRun&& run) {
    InTurn(st, [&] { return run(1); }, [&] { return run(count); }, [&](const TRunTime& one, const TRunTime& many) {
               st.counters["independent_scaling"] = one.Wall / many.Wall;
           });
}

// What the machine itself gives many threads, with nothing shared: `threads` threads, each
// with a state of its own, run the same days as one thread alone, in turn with it
// ("independent_scaling", as "scaling" above). Below 1 where busy processors slow each other
// (clocks, a shared host): no runner scales beyond it.
void IndependentScaling(benchmark::State& st) {
    const auto threads = static_cast<unsigned>(st.range(0));
    const int64_t days = st.range(1);
    const TSimParams params;
    const TDaySchedule schedule = ExampleSchedule();
    const auto runDays = [&] {
        const auto scratch = std::make_unique<TSimState>();  // too large for a thread's stack
        for (int64_t d = 0; d < days; ++d)
            benchmark::DoNotOptimize(RunDay(params, schedule, static_cast<uint32_t>(d + 1), 0, nullptr, scratch.get()));
    };
    const auto run = [&](unsigned count) {
        std::vector<std::thread> pool;
        for (unsigned t = 0; t < count; ++t) pool.emplace_back(runDays);
        for (std::thread& t : pool) t.join();
        return true;
    };
    IndependentInTurn(st, threads, run);
}

// The same for whole runs: `count` processes, each the one-thread run of Scaling, at once,
// in turn with one alone ("independent_scaling"): what separate runs side by side give, set
// against one run at as many threads.
void IndependentCommands(benchmark::State& st) {
    const auto count = static_cast<unsigned>(st.range(0));
    const int64_t days = st.range(1);
    const std::vector<std::string> args = ExampleArgs(1, days, TracedTo(st.range(2)));
    const auto run = [&](unsigned processes) {
        std::fflush(nullptr);
        std::vector<pid_t> children;
        for (unsigned k = 0; k < processes; ++k) {
            const pid_t pid = fork();
            if (pid == 0) {
                std::FILE* null = std::fopen("/dev/null", "w");
                _exit(null && BatchMain(args, null, null, false) == 0 ? 0 : 1);
            }
            children.push_back(pid);
        }
        bool ok = true;
        for (const pid_t pid : children) {  // every child waited for, even after a failure
            int status = 0;
            const bool passed = pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
            ok = ok && passed;
        }
        return ok;
    };
    IndependentInTurn(st, count, run);
}

void Command(benchmark::State& st, const char* scenario) { RunCommand(st, scenario, false); }

// The same with the trace to /dev/null: at 1 thread against Command's, what the trace costs.
void CommandTraced(benchmark::State& st, const char* scenario) { RunCommand(st, scenario, true); }

}  // namespace

BENCHMARK_CAPTURE(Day, example, ExampleSchedule(), false);
BENCHMARK_CAPTURE(Day, example_traced, ExampleSchedule(), true);
BENCHMARK_CAPTURE(Day, max_demand, MaxSchedule(), false);
BENCHMARK_CAPTURE(Day, max_demand_traced, MaxSchedule(), true);
// Threads (0: all hardware threads), points, days per point. Wall time: the work is on worker threads.
BENCHMARK_CAPTURE(Command, example, BENCH_EXAMPLE)
    ->ArgsProduct({{1, 4, 0}, {1}, {960}})
    ->Args({1, 8, 120})->Args({4, 8, 120})->Args({0, 8, 120})
    ->Args({1, 96, 10})->Args({4, 96, 10})->Args({0, 96, 10})
    ->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Command, max_demand, BENCH_MAX_DEMAND)
    ->Args({0, 1, 60})->Args({0, 4, 15})->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(CommandTraced, example, BENCH_EXAMPLE)
    ->ArgsProduct({{1, 8, 0}, {1}, {960}})->UseRealTime()->Unit(benchmark::kMillisecond);
// Threads (0: the default), days, to a real file. The times are wall times of the traced run
// (TraceCost) or of the run at many threads (Scaling). Each figure is a median of many pairs
// (MinTime: the second runs' time): on a shared host one pair can be far off either way.
BENCHMARK(TraceCost)
    ->MinTime(8)
    ->Args({1, 2000, 0})
    ->Args({8, 8000, 0})
    ->Args({0, 8000, 0})
    ->Args({0, 8000, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Threads, days per thread, traced.
BENCHMARK(Scaling)->MinTime(8)->Args({8, 1000, 0})->Args({8, 1000, 1})->UseManualTime()->Unit(benchmark::kMillisecond);
// Threads, days per thread: as many as the workers of Scaling, and a machine of 15 less the
// processor the main thread needs.
BENCHMARK(IndependentScaling)->MinTime(8)->Args({8, 1000})->Args({14, 1000})->UseManualTime()->Unit(benchmark::kMillisecond);
// Processes, days each, traced.
BENCHMARK(IndependentCommands)->MinTime(8)->Args({8, 1000, 0})->Args({8, 1000, 1})->UseManualTime()->Unit(benchmark::kMillisecond);
