#include "batch_runner.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace {

struct TDayResult {
    TDayFigures Figures;
    std::string Trace;
    std::exception_ptr Failure;
};

}  // namespace

bool RunBatch(const TBatchPlan& plan, const TDaySink& sink) {
    const unsigned workers = std::max(1u, std::min<unsigned>(plan.Threads, std::max<uint32_t>(plan.Days, 1)));
    // Days may finish out of order; a worker starts a day only while it lies within this
    // window of the next day to hand over. A wide window keeps the others busy while one
    // worker is held up; with traces (some 150 kB a day) it stays a few days per worker.
    const uint64_t window = static_cast<uint64_t>(workers) * (plan.Trace ? 4 : 64);

    std::mutex lock;
    std::condition_variable dayDone;
    std::condition_variable roomFreed;
    std::vector<std::optional<TDayResult>> slots(window);
    uint64_t nextToStart = 0;
    uint64_t nextToHand = 0;
    bool stopping = false;
    // Trace buffers handed back after writing, so that days reuse them instead of growing
    // new large strings, whose allocations the threads would contend for.
    std::vector<std::string> spareTraces;

    const auto work = [&] {
        const auto scratch = std::make_unique<TSimState>();
        std::unique_lock guard(lock);
        for (;;) {
            roomFreed.wait(guard, [&] { return stopping || nextToStart >= plan.Days || nextToStart < nextToHand + window; });
            if (stopping || nextToStart >= plan.Days) return;
            const auto day = static_cast<uint32_t>(nextToStart++);
            TDayResult result;
            if (!spareTraces.empty()) {
                result.Trace = std::move(spareTraces.back());
                spareTraces.pop_back();
                result.Trace.clear();
            }
            guard.unlock();
            try {
                result.Figures = RunDay(plan.Params, plan.Schedule, DaySeed(plan.FirstSeed, day), day,
                                        plan.Trace ? &result.Trace : nullptr, scratch.get());
            } catch (...) {
                result.Failure = std::current_exception();
            }
            guard.lock();
            slots[day % window] = std::move(result);
            if (day == nextToHand) dayDone.notify_one();  // only the day awaited wakes the caller
        }
    };

    std::vector<std::jthread> pool;
    pool.reserve(workers);
    for (unsigned i = 0; i < workers; ++i) pool.emplace_back(work);

    const auto stop = [&] {
        {
            std::lock_guard guard(lock);
            stopping = true;
        }
        roomFreed.notify_all();
        pool.clear();  // joins
    };

    for (uint64_t day = 0; day < plan.Days; ++day) {
        TDayResult result;
        {
            std::unique_lock guard(lock);
            auto& slot = slots[day % window];
            dayDone.wait(guard, [&] { return slot.has_value(); });
            result = std::move(*slot);
            slot.reset();
            nextToHand = day + 1;
        }
        roomFreed.notify_one();  // one more day may start
        if (result.Failure) {
            stop();
            std::rethrow_exception(result.Failure);
        }
        bool goOn = false;
        try {
            goOn = sink(static_cast<uint32_t>(day), result.Figures, result.Trace);
        } catch (...) {
            stop();
            throw;
        }
        if (!goOn) {
            stop();
            return false;
        }
        if (plan.Trace) {
            std::lock_guard guard(lock);
            spareTraces.push_back(std::move(result.Trace));
        }
    }
    stop();
    return true;
}
