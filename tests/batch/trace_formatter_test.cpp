// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include "trace_formatter.h"

namespace {

// Runs the trace formatter with different thread counts, on days filled with pseudo-random rows
// from fixed seeds. A test fills a day, passes it to Give and may then Wait for its text; a day
// that is used again is waited for before its rows are replaced. The first test compares each text
// with what AppendTraceRows writes directly, while the other two ignore the text and check that
// formatters close and waits return, whatever is still queued.
std::vector<TTraceRow> SomeRows(std::mt19937& random, int count) {
    std::vector<TTraceRow> rows(static_cast<size_t>(count));
    for (TTraceRow& r : rows) {
        r.Replication = random();
        r.Tick = static_cast<int32_t>(random() % 1440) + 1;
        r.Vehicles = static_cast<int32_t>(random() % 10000);
        // Sevenths, like the thirds below, mostly have no short decimal form, so the averages come
        // out with many digits.
        r.AvgTime = static_cast<double>(random()) / 7;
        r.AvgVehicles = static_cast<double>(random() % 1000) / 3;
        // Widened before the multiplication, as the product can reach about 4.3 * 10^12.
        r.PositionSum = static_cast<int64_t>(random()) * 1000;
    }
    return rows;
}

TEST(TraceFormatter, EveryDaysTextIsWhatItsRowsWriteInTheOrderWaited) {
    for (const auto& [threads, awake] : {std::pair{0u, false}, {1u, false}, {1u, true}, {3u, false}, {3u, true}}) {
        TTraceFormatter formatter(threads, awake);
        std::mt19937 random(threads);
        // Days given again once done, as the batch runner reuses them.
        std::vector<std::shared_ptr<TTraceDay>> days;
        for (int k = 0; k < 4; ++k) days.push_back(std::make_shared<TTraceDay>());
        for (int round = 0; round < 10; ++round) {
            std::vector<std::string> expected;
            for (size_t k = 0; k < days.size(); ++k) {
                // Reused days change their point each round: 0, 1, 2, 0 in round 0, then 1, 2, 0,
                // 1. Text left from the round before would not match.
                days[k]->Point = (round + k) % 3;
                days[k]->Rows = SomeRows(random, static_cast<int>(random() % 50));
                expected.emplace_back();
                // Written on this thread before Give, so the expected text does not depend on the
                // formatter's threads.
                AppendTraceRows(expected.back(), days[k]->Rows, days[k]->Point);
                formatter.Give(days[k]);
            }
            for (size_t k = 0; k < days.size(); ++k)
                EXPECT_EQ(formatter.Wait(*days[k], awake), expected[k])
                    << threads << " threads, awake " << awake << ", round " << round;
        }
    }
}

TEST(TraceFormatter, ClosesWithDaysNobodyWaitsFor) {
    // A run that stops early leaves days given and never waited for, their owners gone.
    TTraceFormatter formatter(2);
    std::mt19937 random(9);
    for (int k = 0; k < 20; ++k) {
        auto day = std::make_shared<TTraceDay>();
        day->Rows = SomeRows(random, 1440);
        // The test's only pointer is moved away, so the day lives on only through what the
        // formatter holds.
        formatter.Give(std::move(day));
    }
}

}  // namespace

namespace {

TEST(TraceFormatter, StartsAndStopsWithDaysInEveryStateWithoutHanging) {
    // Formatters made and closed many times with days queued, under way, waited for and
    // never waited for: a lost wake-up leaves a thread asleep and the close hangs.
    std::mt19937 random(17);
    for (int round = 0; round < 400; ++round) {
        TTraceFormatter formatter(1 + round % 4, round % 2 == 0);
        // Declared after the formatter and so destroyed before it: the close runs when the test's
        // own pointers are gone.
        std::vector<std::shared_ptr<TTraceDay>> days;
        for (int k = 0; k < 6; ++k) {
            days.push_back(std::make_shared<TTraceDay>());
            days.back()->Rows = SomeRows(random, static_cast<int>(random() % 3));
            formatter.Give(days.back());
        }
        // From 0 to 6 of the six days are waited for, so some rounds close with none collected and
        // some with all.
        for (int k = 0; k < round % 7; ++k) formatter.Wait(*days[static_cast<size_t>(k) % days.size()], round % 3 == 0);
    }
    // Several givers at once, as the batch runner's workers are.
    for (int round = 0; round < 40; ++round) {
        TTraceFormatter formatter(4, round % 2 == 0);
        std::vector<std::thread> givers;
        for (int g = 0; g < 3; ++g)
            givers.emplace_back([&formatter, g, round] {
                // A generator for each thread, with a seed of its own; sharing one would be a data
                // race.
                std::mt19937 own(static_cast<unsigned>(round * 3 + g));
                const std::vector<std::shared_ptr<TTraceDay>> days = {std::make_shared<TTraceDay>(),
                                                                      std::make_shared<TTraceDay>()};
                for (int k = 0; k < 300; ++k) {
                    TTraceDay& day = *days[static_cast<size_t>(k % 2)];
                    day.Rows = SomeRows(own, static_cast<int>(own() % 3));
                    formatter.Give(days[static_cast<size_t>(k % 2)]);
                    // Each odd k waits for both days, so both are finished before the next two
                    // steps refill them. The last k is 299, so no giver leaves with a day
                    // outstanding.
                    if (k % 2) {
                        formatter.Wait(*days[0], g == 0);
                        formatter.Wait(*days[1], g == 0);
                    }
                }
            });
        // The givers hold a reference to the formatter, so they must end before it goes out of
        // scope.
        for (std::thread& t : givers) t.join();
    }
}

}  // namespace
