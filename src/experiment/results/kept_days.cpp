// SPDX-License-Identifier: MIT
#include "results/kept_days.h"

#include <algorithm>
#include <string>

// Appends each day's values as one fixed-size record to a store shared by every point, and notes
// for each point which stretches of records are its own. Add extends or opens such a run, and
// Columns walks the runs in order, turning rows into one vector a figure. Points count from 1 but
// are held from index 0.
TKeptDays::TKeptDays(uint64_t points, size_t figuresPerDay, size_t memoryBudget)
    : Figures(figuresPerDay), Points(points), Store(memoryBudget) {}

TExpected<void> TKeptDays::Add(uint64_t point, uint32_t replication, std::span<const double> values) {
    TPoint& p = Points[point - 1];
    // The first day may have any number; with FirstDay 5 and 3 days kept, only day 8 follows.
    if (p.Days > 0 && replication != p.FirstDay + p.Days)
        return TProblem{"day " + std::to_string(replication) + " of point " + std::to_string(point) +
                        " does not follow day " + std::to_string(p.FirstDay + p.Days - 1)};
    if (const TExpected<void> kept = Store.Append(values); !kept) return kept.Problem();
    if (p.Days == 0) p.FirstDay = replication;
    // Days added for points 1, 1, 2, 1 leave point 1 with two runs: records 0 to 1, then record 3.
    if (!p.Runs.empty() && p.Runs.back().FirstRecord + p.Runs.back().Records == Records)
        ++p.Runs.back().Records;
    else
        p.Runs.push_back({Records, 1});
    ++p.Days;
    ++Records;
    return {};
}

TExpected<void> TKeptDays::Columns(uint64_t point, size_t first, size_t count,
                                   std::vector<std::vector<double>>& out) const {
    const TPoint& p = Points[point - 1];
    out.assign(count, {});
    for (std::vector<double>& column : out) column.reserve(static_cast<size_t>(p.Days));
    // Read a run's records in pieces of about a megabyte.
    const uint64_t piece = std::max<uint64_t>(1, (uint64_t{1} << 17) / Figures);
    std::vector<double> buffer;
    for (const TRun& run : p.Runs)
        for (uint64_t r = 0; r < run.Records; r += piece) {
            const uint64_t records = std::min(piece, run.Records - r);
            buffer.resize(static_cast<size_t>(records * Figures));
            // The offset counts values, not records.
            if (const TExpected<void> read = Store.Read((run.FirstRecord + r) * Figures, buffer); !read)
                return read.Problem();
            for (uint64_t d = 0; d < records; ++d)
                for (size_t k = 0; k < count; ++k)
                    out[k].push_back(buffer[static_cast<size_t>(d * Figures + first + k)]);
        }
    return {};
}
