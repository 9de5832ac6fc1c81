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

// Worker threads running the days of a plan. Days may finish out of order; a worker starts
// a day only while it lies within a window of the next day to hand over, so memory stays
// bounded. The workers stop (after their current day) and are joined when the pool goes.
class TDayPool {
public:
    explicit TDayPool(const TBatchPlan& plan)
        : Plan(plan),
          Workers(std::max(1u, std::min<unsigned>(plan.Threads, std::max<uint32_t>(plan.Days, 1)))),
          // A wide window keeps the others busy while one worker is held up; with traces
          // (some 150 kB a day) it stays a few days per worker.
          Window(static_cast<uint64_t>(Workers) * (plan.Trace ? 4 : 64)),
          Slots(Window) {
        Threads.reserve(Workers);
        for (unsigned i = 0; i < Workers; ++i) Threads.emplace_back([this] { Work(); });
    }
    ~TDayPool() {
        {
            std::lock_guard guard(Lock);
            Stopping = true;
        }
        RoomFreed.notify_all();
        Threads.clear();  // joins
    }
    TDayPool(const TDayPool&) = delete;
    TDayPool& operator=(const TDayPool&) = delete;

    // Waits for day `day`, the next to hand over, and lets one more day start.
    TDayResult Take(uint64_t day) {
        TDayResult result;
        {
            std::unique_lock guard(Lock);
            auto& slot = Slots[day % Window];
            DayDone.wait(guard, [&] { return slot.has_value(); });
            result = std::move(*slot);
            slot.reset();
            NextToHand = day + 1;
        }
        RoomFreed.notify_one();
        return result;
    }

    // A written trace buffer, for a later day to reuse instead of growing a new large
    // string, whose allocations the threads would contend for.
    void GiveBack(std::string trace) {
        if (!Plan.Trace) return;
        std::lock_guard guard(Lock);
        SpareTraces.push_back(std::move(trace));
    }

private:
    void Work() {
        const auto scratch = std::make_unique<TSimState>();
        std::unique_lock guard(Lock);
        for (;;) {
            RoomFreed.wait(guard, [&] { return Stopping || NextToStart >= Plan.Days || NextToStart < NextToHand + Window; });
            if (Stopping || NextToStart >= Plan.Days) return;
            const auto day = static_cast<uint32_t>(NextToStart++);
            TDayResult result;
            if (!SpareTraces.empty()) {
                result.Trace = std::move(SpareTraces.back());
                SpareTraces.pop_back();
                result.Trace.clear();
            }
            guard.unlock();
            RunOneDay(day, result, *scratch);
            guard.lock();
            Slots[day % Window] = std::move(result);
            if (day == NextToHand) DayDone.notify_one();  // only the day awaited wakes the caller
        }
    }

    void RunOneDay(uint32_t day, TDayResult& result, TSimState& scratch) const {
        try {
            result.Figures = RunDay(Plan.Params, Plan.Schedule, DaySeed(Plan.FirstSeed, day), day,
                                    Plan.Trace ? &result.Trace : nullptr, &scratch);
        } catch (...) {
            result.Failure = std::current_exception();
        }
    }

    const TBatchPlan& Plan;
    const unsigned Workers;
    const uint64_t Window;
    std::mutex Lock;
    std::condition_variable DayDone;
    std::condition_variable RoomFreed;
    std::vector<std::optional<TDayResult>> Slots;
    uint64_t NextToStart = 0;
    uint64_t NextToHand = 0;
    bool Stopping = false;
    std::vector<std::string> SpareTraces;
    std::vector<std::jthread> Threads;  // last: the workers go before what they use
};

}  // namespace

bool RunBatch(const TBatchPlan& plan, const TDaySink& sink) {
    TDayPool pool(plan);
    for (uint64_t day = 0; day < plan.Days; ++day) {
        TDayResult result = pool.Take(day);
        if (result.Failure) std::rethrow_exception(result.Failure);
        if (!sink(static_cast<uint32_t>(day), result.Figures, result.Trace)) return false;
        pool.GiveBack(std::move(result.Trace));
    }
    return true;
}
