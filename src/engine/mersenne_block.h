// SPDX-License-Identifier: MIT
#pragma once
// std::mt19937's outputs, made a block at a time. The twist of the 624-word state and the
// tempering of its words run in one vector pass (SSE2, or AVX2 where the processor has it),
// and the draws are then read from the tempered block. Every seed of every file and trace
// depends on these words: each kernel must give exactly std::mt19937(seed)'s outputs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// How a block is made; all give the same words.
enum class TMersenneKernel {
    Portable,  // plain C++, for any processor
    Sse2,      // 4 words at a time; every x86-64 processor has it
    Avx2,      // 8 words at a time
};

// Whether this build and this processor can run `kernel`.
bool MersenneKernelRuns(TMersenneKernel kernel);
// The fastest kernel that runs here, chosen once.
TMersenneKernel BestMersenneKernel();
const char* MersenneKernelName(TMersenneKernel kernel);

class TMersenneBlock {
public:
    static constexpr size_t BlockWords = 624;

    explicit TMersenneBlock(uint32_t seed, TMersenneKernel kernel = BestMersenneKernel());

    // Starts again from std::mt19937(seed)'s first output.
    void Seed(uint32_t seed);

    // The next output: what std::mt19937's operator() would give.
    uint32_t Next() {
        if (Taken == BlockWords) Refill();
        return Block[Taken++];
    }

    // The outputs of the block not yet taken, in order; never empty. A caller that needs
    // many draws reads them here and then passes over them with Skip.
    std::span<const uint32_t> Ahead() {
        if (Taken == BlockWords) Refill();
        return {Block.data() + Taken, BlockWords - Taken};
    }
    // Passes over `count` outputs of Ahead(); count is at most its size.
    void Skip(size_t count) { Taken += count; }
    // Passes over the next `count` outputs, across blocks.
    void Discard(uint64_t count);

    TMersenneKernel Kernel() const { return KernelUsed; }

private:
    void Refill();

    alignas(64) std::array<uint32_t, BlockWords> State;  // the untempered state
    alignas(64) std::array<uint32_t, BlockWords> Block;  // the tempered outputs of the last twist
    size_t Taken = BlockWords;                           // outputs of Block already handed out
    TMersenneKernel KernelUsed;
    void (*Twist)(uint32_t* state, uint32_t* block);  // a null block: the state only
};
