// SPDX-License-Identifier: MIT
#pragma once
// A sweep that runs on threads of its own while someone (a window) watches it: each point's
// running figures are kept as its days come in, and what changed is handed over on request.
// Memory stays bounded however many days a point has: the days run in blocks (see
// SweepBlockPair), so only a block of point 1's days is kept for the paired differences.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "plan/experiment_plan.h"
#include "results/summary.h"
#include "results/totals.h"
#include "run/ordered_pool.h"
#include "sim_types.h"

struct TSweepRequest {
    TExperimentPlan Plan;
    TBaseScenario Base;
    std::string ProgramVersion;
    uint32_t FirstSeed = 0;     // day r of every point uses FirstSeed + r modulo 2^32
    uint32_t Replications = 1;  // days per point
    unsigned Threads = 1;       // worker threads
    // The level of the intervals and the baseline of the differences (what else the summary
    // gives, too). The reports while the days run have differences only to point 1; to another
    // baseline they come with the summary.
    TSummaryOptions Summary;
};

// Runs one day of a point from a reset and fills every figure of it, the hours' too.
// `scratch` belongs to the calling worker alone.
using TSweepDay = std::function<void(const TSimParams& params, const TDaySchedule& schedule, uint32_t seed,
                                     TSimState& scratch, TDayValues& day)>;

// The days of one block per point: the order of the days is block by block, in each block
// the block's days of point 1, then of point 2, and so on. A plot thus fills point by point
// in the first block, and later blocks narrow every point's interval.
inline constexpr uint32_t SweepBlockDays = 1000;

// What changed since the last report.
struct TSweepReport {
    std::vector<TPointSummary> Points;  // the points that got days, in order, with their Values
    uint64_t DaysDone = 0;
    uint64_t DaysPlanned = 0;
    bool Finished = false;               // the sweep's threads are done (or about to be)
    TSweepEnd End = TSweepEnd::Done;     // once finished: done, or cancelled
    std::string Failure;                 // once finished: what stopped it, when something did
};

class TSweepSession {
public:
    // Starts at once on a thread of its own. `changed` runs on that thread when a report
    // becomes ready and the one before was taken; it should only pass the news on. Call
    // only for a plan that CheckExperiment passed.
    TSweepSession(TSweepRequest request, TSweepDay day, std::function<void()> changed);
    ~TSweepSession();  // cancels and waits
    TSweepSession(const TSweepSession&) = delete;
    TSweepSession& operator=(const TSweepSession&) = delete;

    // No new day starts; the workers finish the days they are running.
    void Cancel() { CancelRequest = true; }
    // Until every thread of the sweep has ended.
    void Wait();
    TSweepReport TakeReport();

    const TSweepRequest& Request() const { return Plan; }
    uint64_t Points() const { return PointCount; }
    uint64_t DaysPlanned() const { return PointCount * Plan.Replications; }
    // The summary of every day handed over, with the hours, made on the sweep's thread at its
    // end and moved out: once only. Waits for the end first.
    TSweepSummary TakeSummary();

private:
    void Run();
    void Publish(bool finished);

    TSweepRequest Plan;
    TSweepDay Day;
    std::function<void()> Changed;
    uint64_t PointCount = 1;
    std::atomic<bool> CancelRequest{false};

    // Only the sweep's thread touches these while it runs.
    TSweepTotals Totals;
    uint64_t DaysDone = 0;
    std::vector<uint64_t> ChangedPoints;
    std::vector<char> PointChanged;
    std::chrono::steady_clock::time_point LastPublished;
    TSweepEnd End = TSweepEnd::Done;
    TSweepSummary Final;  // once the days are done

    std::mutex ReportLock;
    TSweepReport Pending;  // under ReportLock
    bool Told = false;     // under ReportLock: `changed` ran and no report was taken since

    std::thread Thread;  // last: starts once everything above stands
};
