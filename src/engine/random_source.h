// SPDX-License-Identifier: MIT
#pragma once
// Where the engine's random numbers come from. Tests script the draws; the program
// and the batch runner use TMersenneRandom.

#include <cstdint>

#include "mersenne_block.h"

class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // A uniformly distributed integer from 0 to N - 1; N is at least 1.
    virtual uint32_t Random(uint32_t N) = 0;
};

// The program's generator: std::mt19937(seed)'s outputs (made in blocks) mapped to 0..N-1.
// A seed reproduces a day bit for bit, so neither the outputs nor the mapping may change.
class TMersenneRandom final : public TRandomSource {
public:
    explicit TMersenneRandom(uint32_t seed) : Generator(seed) {}
    void Seed(uint32_t seed) { Generator.Seed(seed); }
    uint32_t Random(uint32_t N) override { return Scale(Generator.Next(), N); }
    // Moves on by `count` draws whose values are not needed.
    void Discard(uint64_t count) { Generator.Discard(count); }
    // The generator's outputs ahead, for a caller that maps many at once (see TMersenneBlock).
    std::span<const uint32_t> Ahead() { return Generator.Ahead(); }
    void Skip(size_t count) { Generator.Skip(count); }

    // The mapping of one output x to 0..N-1.
    static uint32_t Scale(uint32_t x, uint32_t N) {
        return static_cast<uint32_t>((static_cast<uint64_t>(x) * N) >> 32);
    }

private:
    TMersenneBlock Generator;
};
