// SPDX-License-Identifier: MIT
#pragma once
// A random source that hands out a script of draws and records the ranges asked for.

#include <gtest/gtest.h>

#include <deque>
#include <vector>

#include "random_source.h"

class TScriptedRandom final : public TRandomSource {
public:
    TScriptedRandom() = default;
    TScriptedRandom(std::initializer_list<uint32_t> draws) : Draws(draws) {}

    void Push(uint32_t draw) { Draws.push_back(draw); }
    void Push(std::initializer_list<uint32_t> draws) { Draws.insert(Draws.end(), draws); }

    uint32_t Random(uint32_t N) override {
        Ranges.push_back(N);
        if (Draws.empty()) {
            ADD_FAILURE() << "unscripted draw Random(" << N << ")";
            return 0;
        }
        const uint32_t d = Draws.front();
        Draws.pop_front();
        EXPECT_LT(d, N) << "scripted draw out of range";
        return d;
    }

    size_t Left() const { return Draws.size(); }
    std::vector<uint32_t> Ranges;  // N of every draw made, in order

private:
    std::deque<uint32_t> Draws;
};
