// SPDX-License-Identifier: MIT
#pragma once
// The ordered pool: runs a range of items (the (point, day) pairs of a run) on worker threads and
// hands each result back on the calling thread, in order, whatever the number of threads.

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
template <class TResult, class TWork, class TSink>
TSweepProgress RunSweepPairs(TPairRange pairs, unsigned threads, uint64_t window, const std::atomic<bool>* cancel,
                             TWork&& work, TSink&& sink) {
    struct TSlot {
        TResult Result;
        std::exception_ptr Failure;
    };
    const uint64_t count = pairs.Count();
    const unsigned workers =
        std::max(1u, static_cast<unsigned>(std::min<uint64_t>(threads, std::max<uint64_t>(count, 1))));
    window = std::max<uint64_t>(window, workers);
    // Set by a signal handler or another thread; read on its own, it guards nothing.
    const auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };

    // What the workers and the caller share: every member is read and written under Lock only.
    struct TShared {
        std::mutex Lock;
        // Pairs finished and not yet handed over, pair offset k in slot k % window.
        std::vector<std::optional<TSlot>> Finished;
        std::vector<TResult> Spares;  // results handed over, for later pairs to reuse
        uint64_t NextToStart = 0;     // offsets from pairs.First
        uint64_t NextToHand = 0;
        bool Stopping = false;
        // The pair at NextToHand finished (the caller waits on it).
        std::condition_variable AwaitedFinished;
        // NextToHand moved on, so a slot is free, or Stopping was set (the workers wait on it).
        std::condition_variable RoomOrStop;
    } shared;
    shared.Finished.resize(static_cast<size_t>(window));

    const auto run = [&](unsigned worker) {
        std::unique_lock guard(shared.Lock);
        for (;;) {
            shared.RoomOrStop.wait(guard, [&] {
                return shared.Stopping || shared.NextToStart >= count ||
                       shared.NextToStart < shared.NextToHand + window;
            });
            if (shared.Stopping || shared.NextToStart >= count || cancelled()) return;
            const uint64_t offset = shared.NextToStart++;
            TSlot slot;
            if (!shared.Spares.empty()) {
                slot.Result = std::move(shared.Spares.back());
                shared.Spares.pop_back();
            }
            guard.unlock();
            try {
                work(worker, pairs.First + offset, slot.Result);
            } catch (...) {
                slot.Failure = std::current_exception();
            }
            guard.lock();
            shared.Finished[static_cast<size_t>(offset % window)] = std::move(slot);
            if (offset == shared.NextToHand) shared.AwaitedFinished.notify_one();  // only the pair awaited wakes it
        }
    };

    std::vector<std::thread> pool;
    pool.reserve(workers);
    const auto stop = [&] {
        {
            std::lock_guard guard(shared.Lock);
            shared.Stopping = true;
        }
        shared.RoomOrStop.notify_all();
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
            std::unique_lock guard(shared.Lock);
            auto& waiting = shared.Finished[static_cast<size_t>(offset % window)];
            if (!draining) {
                // A signal cannot wake a condition variable: look at the request now and then.
                while (!shared.AwaitedFinished.wait_for(guard, std::chrono::milliseconds(50),
                                                        [&] { return waiting.has_value(); }))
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
            shared.NextToHand = offset + 1;
        }
        shared.RoomOrStop.notify_one();  // one more pair may start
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
            std::lock_guard guard(shared.Lock);
            shared.Spares.push_back(std::move(slot.Result));
        } catch (const std::bad_alloc&) {
            // A spare only saves a later pair an allocation: without memory for it, go on without.
        }
    }
    stop();
    if (draining || (cancelled() && progress.Handed < count)) progress.End = TSweepEnd::Cancelled;
    return progress;
}
