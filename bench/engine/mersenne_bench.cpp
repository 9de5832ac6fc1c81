// SPDX-License-Identifier: MIT
// The program's draws, Random(N) = (uint64(x) * N) >> 32, made one by one: through
// std::mt19937 inlined (the floor the engine is held to) and through the block generator
// with each kernel this processor runs; and the block refill on its own.

#include <benchmark/benchmark.h>

#include <random>

#include "bench_ratio.h"
#include "mersenne_block.h"

namespace {

constexpr int64_t DrawsPerRun = 1 << 20;

uint32_t Map(uint32_t x, uint32_t n) { return static_cast<uint32_t>((static_cast<uint64_t>(x) * n) >> 32); }

uint32_t StdDraws(std::mt19937& g) {
    uint32_t sum = 0;
    for (int64_t k = 0; k < DrawsPerRun; ++k) sum += Map(g(), 21);
    return sum;
}

uint32_t BlockDraws(TMersenneBlock& g) {
    uint32_t sum = 0;
    for (int64_t k = 0; k < DrawsPerRun; ++k) sum += Map(g.Next(), 21);
    return sum;
}

void Counters(benchmark::State& bm) {
    bm.counters["per_draw"] = benchmark::Counter(static_cast<double>(DrawsPerRun),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void BM_DrawsStdMt19937(benchmark::State& bm) {
    std::mt19937 g(1);
    for (auto _ : bm) benchmark::DoNotOptimize(StdDraws(g));
    Counters(bm);
}

TMersenneKernel KernelArg(const benchmark::State& bm) { return static_cast<TMersenneKernel>(bm.range(0)); }

bool SkipIfAbsent(benchmark::State& bm) {
    if (MersenneKernelRuns(KernelArg(bm))) return false;
    bm.SkipWithError("kernel does not run on this processor");
    return true;
}

void BM_DrawsBlock(benchmark::State& bm) {
    if (SkipIfAbsent(bm)) return;
    TMersenneBlock g(1, KernelArg(bm));
    bm.SetLabel(MersenneKernelName(g.Kernel()));
    for (auto _ : bm) benchmark::DoNotOptimize(BlockDraws(g));
    Counters(bm);
}

// The same draws both ways in every iteration; "ratio" is block over std::mt19937.
void BM_DrawsBlockAgainstStd(benchmark::State& bm) {
    if (SkipIfAbsent(bm)) return;
    TMersenneBlock block(1, KernelArg(bm));
    std::mt19937 reference(1);
    bm.SetLabel(MersenneKernelName(block.Kernel()));
    bench_ratio::AgainstBaseline(
        bm, [&] { benchmark::DoNotOptimize(BlockDraws(block)); },
        [&] { benchmark::DoNotOptimize(StdDraws(reference)); });
}

// Twist and temper only: whole blocks taken at once.
void BM_BlockRefill(benchmark::State& bm) {
    if (SkipIfAbsent(bm)) return;
    TMersenneBlock g(1, KernelArg(bm));
    bm.SetLabel(MersenneKernelName(g.Kernel()));
    for (auto _ : bm) {
        const auto words = g.Ahead();
        benchmark::DoNotOptimize(words.data());
        g.Skip(words.size());
    }
    bm.counters["per_word"] = benchmark::Counter(static_cast<double>(TMersenneBlock::BlockWords),
                                                 benchmark::Counter::kIsIterationInvariantRate |
                                                     benchmark::Counter::kInvert);
}

void Kernels(benchmark::internal::Benchmark* b) {
    for (const auto k : {TMersenneKernel::Portable, TMersenneKernel::Sse2, TMersenneKernel::Avx2})
        b->Arg(static_cast<int64_t>(k));
}

}  // namespace

BENCHMARK(BM_DrawsStdMt19937)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawsBlock)->Apply(Kernels)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawsBlockAgainstStd)->Apply(Kernels)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlockRefill)->Apply(Kernels)->Unit(benchmark::kNanosecond);
