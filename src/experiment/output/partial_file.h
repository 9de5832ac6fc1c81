// SPDX-License-Identifier: MIT
#pragma once
// The partial result of one shard, and the merge of every shard of a plan into one summary.
//
// A partial file is JSON: the plan (everything that changes results, the scenario file's name
// and SHA-256, the number of shards), this shard's number and its (point, day) pairs, the
// scenario as run, and one row per day with every figure (and every hour's, with the hours).
// The keys come in a fixed order and each day's row is on a line of its own.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "expected.h"
#include "plan/experiment_plan.h"
#include "plan/run_description.h"
#include "results/figures.h"
#include "results/summary.h"

// Version 2 adds the head to what the check value covers; version 1 files are still read.
inline constexpr int PartialFormatVersion = 2;
inline constexpr uint32_t MaxShards = 100000;
// A partial file is read whole: a larger one is refused (its run takes more shards).
inline constexpr uint64_t MaxPartialBytes = uint64_t{2} << 30;

struct TPartialPlan {
    TRunDescription Run;         // what the shard ran (its plan and the scenario as run)
    std::string ScenarioSha256;  // of the scenario file's bytes
    uint32_t Shards = 1;         // N
    uint32_t Shard = 1;          // K, from 1
    TPairRange Pairs;            // this shard's pairs
};

// Writes a partial file as text, in three steps: the head, a row per day in pair order, the tail
// (which closes the rows with a check value of the head and the rows' numbers, so an edited key
// or figure is noticed).
class TPartialWriter {
public:
    explicit TPartialWriter(const TPartialPlan& plan);
    ~TPartialWriter();
    TPartialWriter(const TPartialWriter&) = delete;
    TPartialWriter& operator=(const TPartialWriter&) = delete;
    const std::string& Head() const { return HeadText; }
    // With the hours, each hour's columns follow the day's figures, hours 0 to 23.
    void AppendRow(std::string& out, uint64_t point, uint32_t replication, const TDayValues& day);
    std::string Tail() const;

private:
    struct TCheck;
    TPartialPlan Plan;
    std::unique_ptr<TCheck> Check;
    std::string HeadText;
    uint64_t Rows = 0;
};

// Reads the partial files (regular files, or standard input for "-", read once), checks that
// they belong to one plan and cover every (point, day) exactly once, and summarises them as the
// unsharded run would. On failure: a one-line message
// naming the file and the key, the plan field that differs, or the first missing or repeated part.
// When `*stop` becomes true (a signal), the merge gives up with "merge: interrupted". The summary
// gives what `options` ask for.
TExpected<TSweepSummary> MergePartials(const std::vector<std::string>& files, const TSummaryOptions& options = {},
                                       const std::atomic<bool>* stop = nullptr);
