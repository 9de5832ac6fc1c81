// SPDX-License-Identifier: MIT
// The block generator against std::mt19937, word for word, with every kernel this
// processor runs. HALVORNE_MT_OUTPUTS sets the length of the long comparison (default
// 10^7 outputs per seed; 10^9 by hand).

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "mersenne_block.h"

namespace {

std::vector<TMersenneKernel> KernelsHere() {
    std::vector<TMersenneKernel> kernels;
    for (const auto k : {TMersenneKernel::Portable, TMersenneKernel::Sse2, TMersenneKernel::Avx2})
        if (MersenneKernelRuns(k)) kernels.push_back(k);
    return kernels;
}

// The first output index at which the two differ over `count` outputs, or -1.
int64_t FirstDifference(uint32_t seed, TMersenneKernel kernel, int64_t count) {
    std::mt19937 reference(seed);
    TMersenneBlock block(seed, kernel);
    for (int64_t k = 0; k < count; ++k)
        if (block.Next() != reference()) return k;
    return -1;
}

uint64_t OutputsFromEnvironment() {
    const char* text = std::getenv("HALVORNE_MT_OUTPUTS");
    return text ? std::stoull(text) : 10'000'000;
}

}  // namespace

TEST(MersenneBlock, TheKernelChosenRunsHere) {
    EXPECT_TRUE(MersenneKernelRuns(BestMersenneKernel()));
    EXPECT_EQ(TMersenneBlock(1).Kernel(), BestMersenneKernel());
#if defined(__x86_64__)
    EXPECT_TRUE(MersenneKernelRuns(TMersenneKernel::Sse2));
    if (__builtin_cpu_supports("avx2")) {
        EXPECT_EQ(BestMersenneKernel(), TMersenneKernel::Avx2);
    }
#endif
}

TEST(MersenneBlock, EqualsStdMt19937ForManySeeds) {
    // Edge seeds, then a spread of others; several blocks each, so every word position of
    // the twist and its wrap from word 623 to word 0 are crossed more than once.
    std::vector<uint32_t> seeds = {0u, 1u, 2u, 5489u, 42u, 0x7fffffffu, 0x80000000u, 0xfffffffeu, 0xffffffffu};
    std::mt19937 spread(20240607);
    for (int k = 0; k < 400; ++k) seeds.push_back(static_cast<uint32_t>(spread()));
    for (const TMersenneKernel kernel : KernelsHere()) {
        for (const uint32_t seed : seeds) {
            EXPECT_EQ(FirstDifference(seed, kernel, 4 * 624 + 13), -1)
                << MersenneKernelName(kernel) << ", seed " << seed;
        }
    }
}

TEST(MersenneBlock, EqualsStdMt19937OverALongRun) {
    const auto count = static_cast<int64_t>(OutputsFromEnvironment());
    for (const TMersenneKernel kernel : KernelsHere()) {
        for (const uint32_t seed : {5489u, 1u, 0xffffffffu}) {
            EXPECT_EQ(FirstDifference(seed, kernel, count), -1)
                << MersenneKernelName(kernel) << ", seed " << seed << ", " << count << " outputs";
        }
    }
}

TEST(MersenneBlock, SeedStartsAgainMidBlock) {
    for (const TMersenneKernel kernel : KernelsHere()) {
        TMersenneBlock block(7, kernel);
        for (int k = 0; k < 1000; ++k) block.Next();
        block.Seed(99);
        std::mt19937 reference(99);
        for (int k = 0; k < 2000; ++k) ASSERT_EQ(block.Next(), reference()) << MersenneKernelName(kernel) << " " << k;
    }
}

TEST(MersenneBlock, AheadAndSkipHandOutTheSameSequence) {
    TMersenneBlock block(2024);
    std::mt19937 reference(2024);
    // Mixed single draws and runs of various lengths, across many block ends.
    std::mt19937 lengths(3);
    for (int round = 0; round < 3000; ++round) {
        const auto ahead = block.Ahead();
        ASSERT_FALSE(ahead.empty());
        const size_t take = std::min<size_t>(ahead.size(), lengths() % 40);
        for (size_t k = 0; k < take; ++k) ASSERT_EQ(ahead[k], reference()) << "round " << round;
        block.Skip(take);
        ASSERT_EQ(block.Next(), reference()) << "round " << round;
    }
}

TEST(MersenneBlock, DiscardMovesOnAsStdMt19937Does) {
    // Within a block, to its end, across one and several block ends, whole blocks.
    const uint64_t counts[] = {0, 1, 5, 623, 624, 625, 1247, 1248, 3 * 624, 7001};
    for (const TMersenneKernel kernel : KernelsHere()) {
        for (const size_t before : {size_t{0}, size_t{1}, size_t{600}}) {
            for (const uint64_t count : counts) {
                TMersenneBlock block(11, kernel);
                std::mt19937 reference(11);
                for (size_t k = 0; k < before; ++k) ASSERT_EQ(block.Next(), reference());
                block.Discard(count);
                reference.discard(count);
                for (int k = 0; k < 700; ++k)
                    ASSERT_EQ(block.Next(), reference())
                        << MersenneKernelName(kernel) << ", " << before << " then " << count << ", output " << k;
            }
        }
    }
}
