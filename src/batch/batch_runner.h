#pragma once
// Runs many days on worker threads and hands them back in day order.

#include <cstdint>
#include <functional>
#include <string>

#include "day_run.h"
#include "sim_types.h"

struct TBatchPlan {
    TSimParams Params;
    TDaySchedule Schedule{};
    uint32_t FirstSeed = 0;  // day r uses FirstSeed + r modulo 2^32
    uint32_t Days = 1;
    unsigned Threads = 1;    // worker threads, 1 or more
    bool Trace = false;      // build each day's trace rows
};

// Receives day `replication` with its figures and (when traced) its rows; false stops the batch.
using TDaySink = std::function<bool(uint32_t replication, const TDayFigures& figures, const std::string& trace)>;

// Seed of day r: FirstSeed + r modulo 2^32.
inline uint32_t DaySeed(uint32_t firstSeed, uint32_t replication) { return firstSeed + replication; }

// Calls `sink` on the calling thread for day 0, 1, ... in order, whatever the thread count.
// At most a small window of finished days waits to be handed over, so memory stays bounded
// however many days run. Returns false when the sink stopped the batch. A failure in a day
// is rethrown here.
bool RunBatch(const TBatchPlan& plan, const TDaySink& sink);
