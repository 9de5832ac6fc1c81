// SPDX-License-Identifier: MIT
#pragma once
// Runs the (point, day) pairs of a sweep on worker threads and hands them back in pair order.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "plan/experiment_plan.h"
#include "spin_wait.h"

enum class TSweepEnd {
    Done,       // every pair handed over
    Stopped,    // the sink asked to stop
    Cancelled,  // the stop request was seen; the unbroken run of finished pairs was handed over
};

struct TSweepProgress {
    TSweepEnd End = TSweepEnd::Done;
    uint64_t Handed = 0;  // pairs handed to the sink, from the first
};

// Runs `work(worker, pair, result)` for every pair of `pairs` on `threads` workers and calls
// `sink(pair, result)` on the calling thread for each pair in order, whatever the thread count;
// `sink` returning false stops the run. `worker` (0 to threads - 1) lets `work` keep scratch
// space of its own. At most `window` finished pairs wait to be handed over, so memory stays
// bounded however many pairs run; results are reused once handed over, so `work` must reset
// what it fills. When `*cancel` becomes true, no new pair starts, the workers finish their
// current pairs, and the pairs finished without a gap from the next one awaited are handed over.
// A failure in `work` or `sink` is rethrown here once every worker has stopped.
// `callerAwake`: the calling thread waits for the next pair awake for a while before it sleeps
// (only where it has a processor of its own); else every pair that finds it asleep costs the
// worker that finished it a wake-up.
template <class TResult, class TWork, class TSink>
TSweepProgress RunSweepPairs(TPairRange pairs, unsigned threads, uint64_t window, const std::atomic<bool>* cancel,
                             TWork&& work, TSink&& sink, bool callerAwake = false) {
    struct TSlot {
        TResult Result;
        std::exception_ptr Failure;
    };
    const uint64_t count = pairs.Count();
    const unsigned workers = std::max(1u, static_cast<unsigned>(std::min<uint64_t>(threads, std::max<uint64_t>(count, 1))));
    window = std::max<uint64_t>(window, workers);

    std::mutex lock;
    std::condition_variable pairDone;
    std::condition_variable roomFreed;
    std::vector<std::optional<TSlot>> finishedSlots(static_cast<size_t>(window));
    std::vector<TResult> spares;
    uint64_t nextToStart = 0;  // offsets from pairs.First
    uint64_t nextToHand = 0;
    bool stopping = false;
    std::atomic<uint64_t> awaitedDone = 0;  // 1 + the offset of the last pair finished while awaited
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };

    const auto run = [&](unsigned worker) {
        std::unique_lock guard(lock);
        for (;;) {
            roomFreed.wait(guard, [&] { return stopping || nextToStart >= count || nextToStart < nextToHand + window; });
            if (stopping || nextToStart >= count || cancelled()) return;
            const uint64_t offset = nextToStart++;
            TSlot slot;
            if (!spares.empty()) {
                slot.Result = std::move(spares.back());
                spares.pop_back();
            }
            guard.unlock();
            try {
                work(worker, pairs.First + offset, slot.Result);
            } catch (...) {
                slot.Failure = std::current_exception();
            }
            guard.lock();
            finishedSlots[static_cast<size_t>(offset % window)] = std::move(slot);
            if (offset == nextToHand) {  // only the pair awaited wakes the caller
                awaitedDone.store(offset + 1, std::memory_order_release);
                pairDone.notify_one();
            }
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(workers);
    const auto stop = [&] {
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        roomFreed.notify_all();
        for (std::thread& t : pool) t.join();
        pool.clear();
    };
    try {
        for (unsigned i = 0; i < workers; ++i) pool.emplace_back(run, i);
    } catch (...) {
        stop();
        throw;
    }

    TSweepProgress progress;
    bool draining = false;  // cancelled: hand over what finished, wait for nothing more
    for (uint64_t offset = 0; offset < count; ++offset) {
        TSlot slot;
        {
            std::unique_lock guard(lock);
            auto& waiting = finishedSlots[static_cast<size_t>(offset % window)];
            if (!draining && callerAwake && !waiting.has_value()) {
                // The worker that finishes it marks it in awaitedDone, as nextToHand is this offset.
                guard.unlock();
                SpinUntil([&] { return awaitedDone.load(std::memory_order_acquire) > offset; },
                          std::chrono::steady_clock::now() + SpinTime);
                guard.lock();
            }
            if (!draining) {
                // A signal cannot wake a condition variable: look at the request now and then.
                while (!pairDone.wait_for(guard, std::chrono::milliseconds(50), [&] { return waiting.has_value(); }))
                    if (cancelled()) break;
            }
            if (!waiting.has_value()) {
                guard.unlock();
                stop();  // the workers finish their current pairs
                guard.lock();
                draining = true;
                if (!waiting.has_value()) {
                    progress.End = TSweepEnd::Cancelled;
                    return progress;
                }
            }
            slot = std::move(*waiting);
            waiting.reset();
            nextToHand = offset + 1;
        }
        roomFreed.notify_one();  // one more pair may start
        if (slot.Failure) {
            stop();
            std::rethrow_exception(slot.Failure);
        }
        bool goOn = false;
        try {
            goOn = sink(pairs.First + offset, slot.Result);
        } catch (...) {
            stop();
            throw;
        }
        ++progress.Handed;
        if (!goOn) {
            stop();
            progress.End = TSweepEnd::Stopped;
            return progress;
        }
        try {
            std::lock_guard guard(lock);
            spares.push_back(std::move(slot.Result));
        } catch (const std::bad_alloc&) {
            // A spare only saves a later pair an allocation: without memory for it, go on without.
        }
    }
    stop();
    if (draining || (cancelled() && progress.Handed < count)) progress.End = TSweepEnd::Cancelled;
    return progress;
}
