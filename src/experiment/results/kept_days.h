// SPDX-License-Identifier: MIT
#pragma once
// Every figure of every day of every point, kept for what only the whole set of days gives:
// quantiles, and differences to a point that comes later or to every other point. The values
// stay within a memory budget; beyond it they go to a temporary file (see TValueStore).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "expected.h"
#include "value_store.h"

class TKeptDays {
public:
    TKeptDays(uint64_t points, size_t figuresPerDay, size_t memoryBudget = TValueStore::DefaultBudget);

    // The day `replication` of `point` (from 1), after its earlier days: each point's days come
    // in order without a gap, as a run hands them over (points in turn, or in blocks).
    TExpected<void> Add(uint64_t point, uint32_t replication, std::span<const double> values);

    uint64_t Days(uint64_t point) const { return Points[point - 1].Days; }
    uint32_t FirstDay(uint64_t point) const { return Points[point - 1].FirstDay; }
    size_t FiguresPerDay() const { return Figures; }

    // The values of figures `first` to `first + count - 1` of `point`, each in day order:
    // out[k][i] is figure first + k of the point's day FirstDay + i.
    TExpected<void> Columns(uint64_t point, size_t first, size_t count, std::vector<std::vector<double>>& out) const;

private:
    struct TRun {
        uint64_t FirstRecord;  // a day's values are a record of the store
        uint64_t Records;
    };
    struct TPoint {
        uint64_t Days = 0;
        uint32_t FirstDay = 0;
        std::vector<TRun> Runs;  // the point's days in order
    };
    size_t Figures;
    std::vector<TPoint> Points;
    TValueStore Store;
    uint64_t Records = 0;
};
