// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <random>
#include <stdexcept>
#include <thread>

#include "run/ordered_pool.h"

namespace {

// Runs short sweeps of numbered pairs through RunSweepPairs and checks what reaches its last
// callback, the sink. The worker callback fills a TResult from the pair number, and the sink notes
// the number in a vector, so a gap, a repeat or a swap shows as a mismatch between index and
// value. The cases cover a full run, an empty range, a cancel flag raised inside the sink, a sink
// that returns false, and exceptions thrown by either callback.
struct TResult {
    uint64_t Pair = 0;
    std::string Rows;
};

// Spreads the sleeps over 0 to 299 microseconds so that neighbours tend to finish out of order:
// pair 5 sleeps 295 and pair 6 only 114.
void Jitter(uint64_t pair) { std::this_thread::sleep_for(std::chrono::microseconds((pair * 7919) % 300)); }

}  // namespace

TEST(OrderedPool, PairsComeBackInOrderWhateverTheThreads) {
    for (const unsigned threads : {1u, 3u, 13u}) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        std::vector<uint64_t> handed;
        const TSweepProgress p = RunSweepPairs<TResult>(
            TPairRange{5, 205}, threads, 4, nullptr,
            [](unsigned worker, uint64_t pair, TResult& r) {
                EXPECT_LT(worker, 13u);
                Jitter(pair);
                r.Pair = pair;
                r.Rows.clear();  // a reused result keeps what it held
                r.Rows += std::to_string(pair);
            },
            [&](uint64_t pair, TResult& r) {
                EXPECT_EQ(r.Pair, pair);
                EXPECT_EQ(r.Rows, std::to_string(pair));
                handed.push_back(pair);
                return true;
            });
        EXPECT_EQ(p.End, TSweepEnd::Done);
        // The range is half open: pairs 5 to 204 run, 200 of them, and 205 does not.
        EXPECT_EQ(p.Handed, 200u);
        ASSERT_EQ(handed.size(), 200u);
        for (size_t i = 0; i < handed.size(); ++i) EXPECT_EQ(handed[i], 5 + i);
    }
    // An empty range counts as finished work, not as stopped or cancelled.
    EXPECT_EQ(RunSweepPairs<TResult>(
                  TPairRange{3, 3}, 4, 4, nullptr, [](unsigned, uint64_t, TResult&) {},
                  [](uint64_t, TResult&) { return true; })
                  .End,
              TSweepEnd::Done);
}

TEST(OrderedPool, CancelHandsOverTheUnbrokenRunOfFinishedPairs) {
    std::atomic<bool> cancel{false};
    std::atomic<uint64_t> started{0};
    std::vector<uint64_t> handed;
    const TSweepProgress p = RunSweepPairs<TResult>(
        TPairRange{0, 100000}, 6, 64, &cancel,
        [&](unsigned, uint64_t pair, TResult& r) {
            ++started;
            Jitter(pair);
            r.Pair = pair;
        },
        [&](uint64_t pair, TResult&) {
            handed.push_back(pair);
            // Raised while pair 40 is handed over, so 0 to 40, 41 pairs, have arrived at the
            // least. The sink still returns true, so that only the flag can end the run.
            if (pair == 40) cancel = true;
            return true;
        });
    EXPECT_EQ(p.End, TSweepEnd::Cancelled);
    EXPECT_EQ(p.Handed, handed.size());
    EXPECT_GE(handed.size(), 41u);
    for (size_t i = 0; i < handed.size(); ++i) ASSERT_EQ(handed[i], i);
    // Workers stop after their current pair: no more than the window beyond what was handed.
    EXPECT_LE(started.load(), 41u + 64u + 6u);
}

TEST(OrderedPool, TheSinkStopsItAndFailuresComeBackToTheCaller) {
    std::vector<uint64_t> handed;
    const TSweepProgress stopped = RunSweepPairs<TResult>(
        TPairRange{0, 1000}, 4, 8, nullptr, [](unsigned, uint64_t pair, TResult& r) { r.Pair = pair; },
        [&](uint64_t pair, TResult&) {
            handed.push_back(pair);
            // False comes after pair 9 was noted, and the pair that stops the run counts as
            // handed: 0 to 9 makes 10.
            return pair < 9;
        });
    EXPECT_EQ(stopped.End, TSweepEnd::Stopped);
    EXPECT_EQ(stopped.Handed, 10u);

    handed.clear();
    EXPECT_THROW(RunSweepPairs<TResult>(
                     TPairRange{0, 1000}, 4, 8, nullptr,
                     [](unsigned, uint64_t pair, TResult&) {
                         if (pair == 30) throw std::logic_error("day 30");
                     },
                     [&](uint64_t pair, TResult&) {
                         handed.push_back(pair);
                         return true;
                     }),
                 std::logic_error);
    // Pair 30 has no result, yet the 30 finished pairs before it, 0 to 29, still reach the sink
    // before the caller gets the exception.
    EXPECT_EQ(handed.size(), 30u);
    EXPECT_THROW(RunSweepPairs<TResult>(
                     TPairRange{0, 1000}, 4, 8, nullptr, [](unsigned, uint64_t, TResult&) {},
                     [&](uint64_t pair, TResult&) -> bool {
                         if (pair == 3) throw std::runtime_error("sink");
                         return true;
                     }),
                 std::runtime_error);
}
