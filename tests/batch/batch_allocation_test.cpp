// SPDX-License-Identifier: MIT
// An allocation that fails anywhere in a run of halvorne-batch, reading, planning, running
// days on worker threads or writing, ends in exit status 3 with a message, never in an
// abort: every allocation of a small run is made to fail in turn.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <new>

#include "batch_main.h"
#include "batch_test_support.h"

namespace {

// 0: no allocation fails. Otherwise allocation number FailAt (counted from 1 since the
// count was reset) throws, once.
std::atomic<long> AllocationCount{0};
std::atomic<long> FailAt{0};

void* Allocate(std::size_t size) {
    const long failAt = FailAt.load(std::memory_order_relaxed);
    if (failAt > 0 && AllocationCount.fetch_add(1, std::memory_order_relaxed) + 1 == failAt) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

TRunResult RunFailing(const std::vector<std::string>& args, long failAt) {
    char* outData = nullptr;
    char* errData = nullptr;
    size_t outSize = 0;
    size_t errSize = 0;
    std::FILE* out = open_memstream(&outData, &outSize);
    std::FILE* err = open_memstream(&errData, &errSize);
    AllocationCount = 0;
    FailAt = failAt;
    const int status = BatchMain(args, out, err, false);
    FailAt = 0;
    std::fclose(out);
    std::fclose(err);
    TRunResult r{status, std::string(outData, outSize), std::string(errData, errSize)};
    std::free(outData);
    std::free(errData);
    return r;
}

}  // namespace

TEST(BatchAllocation, EveryFailedAllocationEndsWithStatusThree) {
    TTempFolder folder;
    const std::string trace = folder.Path("t.csv").string();
    const std::vector<std::string> args = {"--seed", "5", "--replications", "2", "--threads", "2",
                                           "--format", "json", "--trace", trace, ExampleFile()};
    const TRunResult clean = RunFailing(args, 0);
    ASSERT_EQ(clean.Status, 0) << clean.Err;
    const std::string cleanTrace = ReadWholeFile(trace);

    // Its allocations counted (a few vary with the threads' timing, hence the margin below).
    RunFailing(args, std::numeric_limits<long>::max());
    const long allocations = AllocationCount;
    ASSERT_GT(allocations, 10);
    RecordProperty("allocations", std::to_string(allocations));

    int failed = 0;
    for (long n = 1; n <= allocations + 10; ++n) {
        std::filesystem::remove(trace);
        const TRunResult r = RunFailing(args, n);
        if (r.Status == 0) {
            // The failing allocation was not reached (or was one a thread could do without):
            // then the run is whole.
            EXPECT_EQ(r.Out, clean.Out) << "allocation " << n;
            EXPECT_EQ(ReadWholeFile(trace), cleanTrace) << "allocation " << n;
            continue;
        }
        ++failed;
        EXPECT_EQ(r.Status, 3) << "allocation " << n << ": " << r.Err;
        EXPECT_EQ(r.Err, "halvorne-batch: internal error: out of memory\n") << "allocation " << n;
        EXPECT_EQ(r.Out, "") << "allocation " << n;
        // The trace is there whole (the failure came after it was finished) or not at all.
        if (std::filesystem::exists(trace)) {
            EXPECT_EQ(ReadWholeFile(trace), cleanTrace) << "allocation " << n;
        }
    }
    EXPECT_GT(failed, allocations / 2);
}
