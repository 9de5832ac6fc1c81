// SPDX-License-Identifier: MIT
#pragma once
// A growing list of doubles that stays within a memory budget: beyond it, the values go to a
// temporary file (in TMPDIR, or /tmp), which no one else can see and which vanishes with the
// store, even when the process is killed.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "expected.h"

class TValueStore {
public:
    explicit TValueStore(size_t memoryBudgetBytes = DefaultBudget);
    ~TValueStore();
    TValueStore(TValueStore&& other) noexcept;
    TValueStore& operator=(TValueStore&& other) noexcept;
    TValueStore(const TValueStore&) = delete;
    TValueStore& operator=(const TValueStore&) = delete;

    // Appends `values`; a problem (the temporary file cannot be made or written) leaves the
    // store as it was.
    TExpected<void> Append(std::span<const double> values);
    // Values `first` to `first + out.size() - 1`, which must have been appended.
    TExpected<void> Read(uint64_t first, std::span<double> out) const;
    uint64_t Size() const { return Count; }
    // Empties the store; its file, if it had one, is emptied too and kept for reuse.
    void Clear();

    static constexpr size_t DefaultBudget = size_t{64} << 20;

private:
    size_t Budget;
    std::vector<double> Memory;  // the first values
    int Fd = -1;                 // the rest, after Memory.size() values
    uint64_t Count = 0;
};
