#pragma once
// Where the engine's random numbers come from. Tests script the draws; the program
// and the batch runner use TMersenneRandom.

#include <cstdint>
#include <random>

class TRandomSource {
public:
    virtual ~TRandomSource() = default;
    // A uniformly distributed integer from 0 to N - 1; N is at least 1.
    virtual uint32_t Random(uint32_t N) = 0;
};

// The program's generator. A seed reproduces a day bit for bit, so this mapping of the
// generator's output to 0..N-1 must never change.
class TMersenneRandom final : public TRandomSource {
public:
    explicit TMersenneRandom(uint32_t seed) : Generator(seed) {}
    void Seed(uint32_t seed) { Generator.seed(seed); }
    uint32_t Random(uint32_t N) override {
        return static_cast<uint32_t>((static_cast<uint64_t>(Generator()) * N) >> 32);
    }

private:
    std::mt19937 Generator;
};
