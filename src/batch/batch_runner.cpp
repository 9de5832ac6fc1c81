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
    // window of the next day to hand over.
    const uint64_t window = 4 * static_cast<uint64_t>(workers);

    std::mutex lock;
    std::condition_variable dayDone;
    std::condition_variable roomFreed;
    std::vector<std::optional<TDayResult>> slots(window);
    uint64_t nextToStart = 0;
    uint64_t nextToHand = 0;
    bool stopping = false;

    const auto work = [&] {
        const auto scratch = std::make_unique<TSimState>();
        std::unique_lock guard(lock);
        for (;;) {
            roomFreed.wait(guard, [&] { return stopping || nextToStart >= plan.Days || nextToStart < nextToHand + window; });
            if (stopping || nextToStart >= plan.Days) return;
            const auto day = static_cast<uint32_t>(nextToStart++);
            guard.unlock();
            TDayResult result;
            try {
                result.Figures = RunDay(plan.Params, plan.Schedule, DaySeed(plan.FirstSeed, day), day,
                                        plan.Trace ? &result.Trace : nullptr, scratch.get());
            } catch (...) {
                result.Failure = std::current_exception();
            }
            guard.lock();
            slots[day % window] = std::move(result);
            dayDone.notify_all();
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
        roomFreed.notify_all();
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
    }
    stop();
    return true;
}
