// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <stdexcept>
#include <thread>

#include "experiment_test_support.h"
#include "session/sweep_session.h"

namespace {

// A made-up day that tells the points apart by their crossing time (3 to 10: points 1 to 8).
void MadeUpSweepDay(const TSimParams& params, const TDaySchedule&, uint32_t seed, TSimState&, TDayValues& day) {
    // Undoes the numbering of CrossingTimeSweep: crossing time 3 is point 1, and seed 9 is
    // replication 2 as the seeds start at 7. If the first seed or the value range changes there,
    // these offsets must follow, or the days no longer match those of PairOrderSummary.
    day = MadeUpDay(static_cast<uint64_t>(params.CrossingTime - 2), seed - 7);
}

// The default values make eight points, and the tests count on it: 100 days are 800 pairs, 20 days
// are 160.
TSweepRequest CrossingTimeSweep(uint32_t days, unsigned threads, const std::string& values = "3:10:1") {
    TSweepRequest request;
    request.Base = ExampleBase();
    AddOverride(request.Plan, true, "CrossingTime=" + values);
    request.FirstSeed = 7;
    request.Replications = days;
    request.Threads = threads;
    return request;
}

// The summary of the same days fed in pair order, as a batch run gathers them.
TSweepSummary PairOrderSummary(const TSweepRequest& request, bool withHours) {
    const uint64_t points = request.Plan.PointCount();
    TSweepTotals totals(points, withHours);
    // Points count from 1 and replications from 0, the same numbers that MadeUpSweepDay works out
    // from the crossing time and the seed.
    for (uint64_t p = 1; p <= points; ++p)
        for (uint32_t r = 0; r < request.Replications; ++r) EXPECT_TRUE(totals.Add(p, r, MadeUpDay(p, r)));
    const TRunDescription run = DescribeRun(request.ProgramVersion, request.Plan, request.Base, request.FirstSeed,
                                            request.Replications, withHours);
    return *Summarise(run, request.Plan, totals, points * request.Replications, false);
}

}  // namespace

TEST(SweepSession, BlocksHoldEveryPairOnceEachPointsDaysInOrder) {
    struct TCase {
        uint64_t Points;
        uint32_t Days;
        uint32_t Block;
    };
    // A single pair, fewer days than a block, a short last block (7 days in threes leave one), an
    // even split, and blocks of one day.
    for (const TCase c : {TCase{1, 1, 1000}, TCase{3, 7, 1000}, TCase{3, 7, 3}, TCase{4, 10, 5}, TCase{2, 9, 1}}) {
        SCOPED_TRACE(testing::Message() << c.Points << " x " << c.Days << " in blocks of " << c.Block);
        std::vector<uint32_t> nextDay(c.Points, 0);
        std::set<std::pair<uint64_t, uint32_t>> seen;
        uint32_t lastBlock = 0;
        for (uint64_t i = 0; i < c.Points * c.Days; ++i) {
            // For 3 points, 7 days and blocks of 3, the first nine indices hold days 0 to 2 of the
            // points, the next nine days 3 to 5, and the last three day 6.
            const TSweepPair pair = SweepBlockPair(i, c.Points, c.Days, c.Block);
            ASSERT_GE(pair.Point, 1u);
            ASSERT_LE(pair.Point, c.Points);
            EXPECT_EQ(pair.Replication, nextDay[pair.Point - 1]++);  // each point's days in order
            EXPECT_GE(pair.Replication / c.Block, lastBlock);       // block after block
            lastBlock = pair.Replication / c.Block;
            seen.insert({pair.Point, pair.Replication});
        }
        // The loop made exactly this many insertions, so an equal set size means that no pair came
        // twice.
        EXPECT_EQ(seen.size(), c.Points * c.Days);
    }
    // Without more days than a block, the order is the pair order of a batch run.
    for (uint64_t i = 0; i < 8 * 100; ++i) {
        const TSweepPair pair = SweepBlockPair(i, 8, 100, SweepBlockDays);
        EXPECT_EQ(pair.Point, i / 100 + 1);
        EXPECT_EQ(pair.Replication, i % 100);
    }
}

// Whatever the threads and however the days fall into blocks, the summary forms come out as a
// batch run's, and the reports end with every point as the summary has it.
TEST(SweepSession, GivesTheSummaryOfPairOrderWhateverTheThreads) {
    for (const auto& [days, threads] : {std::pair{50u, 1u}, std::pair{50u, 4u}, std::pair{2300u, 7u}}) {
        SCOPED_TRACE(testing::Message() << days << " days on " << threads << " threads");
        const TSweepRequest request = CrossingTimeSweep(days, threads);
        std::atomic<int> told{0};
        // The callback holds a reference to the counter, which is declared first so that it
        // outlives the session.
        TSweepSession session(request, MadeUpSweepDay, [&] { ++told; });
        std::vector<TPointSummary> latest(8);
        TSweepReport report;
        int taken = 0;
        // A fresh report is unfinished, so at least one is taken, and the loop leaves the last one
        // in place for the checks below.
        while (!report.Finished) {
            report = session.TakeReport();
            ++taken;
            for (TPointSummary& p : report.Points) {
                EXPECT_GE(p.Days, latest[p.Point - 1].Days);
                // Merged by point number, which works whether a report holds some of the points or
                // all of them.
                latest[p.Point - 1] = p;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        session.Wait();
        EXPECT_LE(told.load(), taken + 1);  // told again only once a report was taken
        EXPECT_EQ(report.End, TSweepEnd::Done);
        EXPECT_EQ(report.DaysDone, 8u * days);
        EXPECT_EQ(report.Failure, "");

        const TSweepSummary whole = session.TakeSummary();
        EXPECT_FALSE(whole.Interrupted);
        for (const bool withHours : {false, true}) {
            const TSweepSummary want = PairOrderSummary(request, withHours);
            // The hours are stripped from a copy of the one summary taken, so a single sweep
            // serves both forms.
            const TSweepSummary got = withHours ? whole : WithoutHours(whole);
            EXPECT_EQ(SummaryCsv(got), SummaryCsv(want));
            EXPECT_EQ(SummaryJson(got), SummaryJson(want));
        }
        // What the reports added up to must equal the summary exactly, without a tolerance, so the
        // order in which threads finish may not show even in the last digits. One daily figure and
        // one hourly figure, at hour 5, serve as samples.
        for (size_t k = 0; k < 8; ++k) {
            EXPECT_EQ(latest[k].Values, whole.Points[k].Values);
            EXPECT_EQ(latest[k].Days, days);
            const size_t daily = IndexOf(TDailyFigure::AvgTimeOnRoad);
            const size_t hourly = IndexOf(THourlyFigure::MeanPeopleWaiting);
            EXPECT_EQ(latest[k].Daily[daily].Mean, whole.Points[k].Daily[daily].Mean);
            EXPECT_EQ(latest[k].Hours[5][hourly].Sd, whole.Points[k].Hours[5][hourly].Sd);
        }
    }
}

TEST(SweepSession, CancelStopsWithinOneDayPerThread) {
    constexpr unsigned threads = 4;
    std::atomic<uint64_t> started{0};
    std::atomic<uint64_t> startedAtCancel{0};
    std::atomic<bool> cancelled{false};
    // The day needs the session's address, but days may start before the constructor has returned.
    // They therefore spin on the atomic flag, which is set after this plain pointer; that order
    // makes the pointer visible to the threads.
    TSweepSession* self = nullptr;
    std::atomic<bool> ready{false};
    const auto day = [&](const TSimParams& params, const TDaySchedule& schedule, uint32_t seed, TSimState& scratch,
                         TDayValues& out) {
        while (!ready) std::this_thread::yield();
        if (++started == 40 && !cancelled.exchange(true)) {
            // Read again rather than taken as 40, since other threads may have started days in
            // between. Cancel is called from one of the session's own days, so it must not wait
            // for them to end.
            startedAtCancel = started.load();
            self->Cancel();
        }
        // Keeps each other thread busy with its day while the cancel takes hold; with instant days
        // many more could start between the count and the cancel.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        MadeUpSweepDay(params, schedule, seed, scratch, out);
    };
    TSweepSession session(CrossingTimeSweep(100, threads), day, {});
    self = &session;
    ready = true;
    session.Wait();
    const TSweepReport report = session.TakeReport();
    EXPECT_TRUE(report.Finished);
    EXPECT_EQ(report.End, TSweepEnd::Cancelled);
    EXPECT_LE(started.load(), startedAtCancel.load() + threads);
    EXPECT_LT(report.DaysDone, 800u);
    // Of the 40 days started by then, at most one per thread can be missing from the count, which
    // leaves 36.
    EXPECT_GE(report.DaysDone, 40u - threads);
    const TSweepSummary summary = WithoutHours(session.TakeSummary());
    EXPECT_TRUE(summary.Interrupted);
    EXPECT_EQ(summary.DaysDone, report.DaysDone);
    uint64_t days = 0;
    for (const TPointSummary& p : summary.Points) days += p.Days;
    EXPECT_EQ(days, report.DaysDone);

    // Destroying a running session cancels it and waits for its threads.
    std::atomic<uint64_t> ran{0};
    {
        TSweepSession running(CrossingTimeSweep(100000, threads),
                              [&](const TSimParams& p, const TDaySchedule& s, uint32_t seed, TSimState& st,
                                  TDayValues& out) {
                                  ++ran;
                                  MadeUpSweepDay(p, s, seed, st, out);
                              },
                              {});
        while (ran < 100) std::this_thread::yield();
    }
    const uint64_t after = ran;
    // Gives a thread that outlived the session time to raise the count, which the next check would
    // catch.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ran.load(), after);
    EXPECT_LT(after, 800000u);
}

TEST(SweepSession, AFailingDayEndsTheSweepWithItsMessage) {
    std::atomic<int> days{0};
    TSweepSession session(CrossingTimeSweep(20, 3),
                          [&](const TSimParams&, const TDaySchedule&, uint32_t, TSimState&, TDayValues&) {
                              // The 25th day to start throws, whichever thread and point it falls
                              // to. It has no result to add, so the days done stay below the full
                              // 160.
                              if (++days == 25) throw std::runtime_error("out of memory for the day");
                          },
                          {});
    session.Wait();
    const TSweepReport report = session.TakeReport();
    EXPECT_TRUE(report.Finished);
    EXPECT_EQ(report.Failure, "out of memory for the day");
    EXPECT_LT(report.DaysDone, 160u);
}
