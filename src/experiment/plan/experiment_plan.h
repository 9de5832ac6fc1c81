// SPDX-License-Identifier: MIT
#pragma once
// An experiment: a scenario, the values set and varied on it, the points of the full factorial
// product, and the (point, day) pairs that a run or one shard of it works through.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "expected.h"
#include "plan/design_table.h"
#include "plan/override_names.h"
#include "sim_types.h"

// A scenario as read from its file.
struct TBaseScenario {
    std::string FileName;  // as given; messages name it
    TSimParams Params;
    TDaySchedule Schedule{};
    // The line each value was read from; a file as halvorne-batch takes it, or a scenario that
    // has no file yet, has each value on its own line.
    TScenarioLines Lines = ConsecutiveValueLines;
};

inline constexpr uint64_t MaxPoints = 100000;

class TExperimentPlan {
public:
    // Adds a --set or --vary. A name given twice (to --set, --vary or both) is refused
    // with a one-line message, as is a product of more than MaxPoints points.
    TExpected<void> Add(TOverride override);

    // Gives the points by a design table (--points) in place of --vary: point p is the table's
    // row p, its columns varied as --vary varies. Refused with a one-line message after a --vary,
    // and for a column that a --set names too (the message's Line is the header's).
    TExpected<void> SetDesign(TDesignTable table);

    const std::vector<TOverride>& Sets() const { return SetList; }
    // The --vary options, or the columns of the design table.
    const std::vector<TOverride>& Varies() const { return VaryList; }
    // The design table's file and SHA-256, when the points come from one.
    struct TDesignSource {
        std::string FileName;
        std::string Sha256;
    };
    const std::optional<TDesignSource>& Design() const { return DesignSource; }

    // Points, at least 1: of the full factorial product, or the rows of the design table. Point
    // numbers run from 1; the first --vary varies slowest.
    uint64_t PointCount() const;
    // For point `point` (from 1), the index into each --vary's (or column's) values.
    std::vector<size_t> PointValues(uint64_t point) const;
    // The canonical names of the varied values, in --vary order.
    std::vector<std::string> VariedNames() const;
    // The value texts of point `point`, in --vary order.
    std::vector<std::string> VariedTexts(uint64_t point) const;

private:
    std::vector<TOverride> SetList;
    std::vector<TOverride> VaryList;
    std::optional<TDesignSource> DesignSource;
};

// The scenario as run without the varied values: the file's, after every --set in order.
void ScenarioAfterSets(const TExperimentPlan& plan, const TBaseScenario& base, TSimParams& params,
                       TDaySchedule& schedule);

// The scenario of point `point` (from 1): the file's, after every --set in order, then the
// point's --vary values in --vary order. Call only for a plan that CheckExperiment passed.
void PointScenario(const TExperimentPlan& plan, const TBaseScenario& base, uint64_t point, TSimParams& params,
                   TDaySchedule& schedule);

// Holds every value of every point to the program's checks before any day runs. One message per
// bad value (each reported once, however many points share it), naming where the value came
// from: "--set RoadLength=499: RoadLength is 499, outside the allowed range 500 to 5000", or
// "FILE:LINE: ..." for a value of the file that no option replaced.
TExpected<void, TProblems> CheckExperiment(const TExperimentPlan& plan, const TBaseScenario& base);

// A (point, day) pair of a run.
struct TSweepPair {
    uint64_t Point = 1;        // from 1
    uint32_t Replication = 0;  // day, from 0
};

// Pair `index` (from 0) of a run in pair order, `days` per point: point by point, each point's
// days in order. Shards cut this order; the outputs follow it.
constexpr TSweepPair PairAt(uint64_t index, uint32_t days) {
    return {index / days + 1, static_cast<uint32_t>(index % days)};
}

// Pair `index` (from 0) of `points` x `days` pairs in blocks of `block` days: block by block,
// in each the block's days of point 1, then of point 2, and so on. Each point still gets its
// days in order.
TSweepPair SweepBlockPair(uint64_t index, uint64_t points, uint32_t days, uint32_t block);

// A run of consecutive pairs in pair order.
struct TPairRange {
    uint64_t First = 0;  // first pair
    uint64_t End = 0;    // one past the last
    uint64_t Count() const { return End - First; }
};

// Part `k` of `n` (1 <= k <= n) of `total` pairs: floor((k-1)T/n) to floor(kT/n) - 1; may be empty.
TPairRange ShardPairs(uint64_t total, uint32_t k, uint32_t n);

// Seed of day r of every point: the first seed + r modulo 2^32 (common random numbers).
inline uint32_t ReplicationSeed(uint32_t firstSeed, uint32_t replication) { return firstSeed + replication; }
