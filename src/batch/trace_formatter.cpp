// SPDX-License-Identifier: MIT
#include "trace_formatter.h"

#include <algorithm>
#include <chrono>

#include "spin_wait.h"

void TTraceFormatter::WriteOut(TTraceDay& day) {
    day.TextLength = WriteTraceRows(day.Text, 0, day.Rows, day.Point);
}

TTraceFormatter::TTraceFormatter(unsigned threads, bool waitAwake) : WaitAwake(waitAwake) {
    Threads.reserve(threads);
    try {
        for (unsigned i = 0; i < threads; ++i) Threads.emplace_back(&TTraceFormatter::Run, this);
    } catch (...) {
        Stop();
        throw;
    }
}

TTraceFormatter::~TTraceFormatter() { Stop(); }

void TTraceFormatter::Stop() {
    {
        std::lock_guard guard(Lock);
        Stopping = true;
        Queue.clear();
        Pending.store(0, std::memory_order_relaxed);
    }
    DayGiven.notify_all();
    for (std::thread& t : Threads) t.join();
    Threads.clear();
}

void TTraceFormatter::Give(const std::shared_ptr<TTraceDay>& day) {
    day->Failure = nullptr;
    bool queued = false;
    bool wake = false;
    {
        std::lock_guard guard(Lock);
        // One day waiting per thread keeps every thread busy while its next day is made;
        // beyond that the threads are behind, and the giver writes the day itself.
        if (Queue.size() < Threads.size()) {
            Queue.push_back(day);
            Pending.store(Queue.size(), std::memory_order_relaxed);
            day->Done = false;
            queued = true;
            // A thread waiting awake takes the day without being woken: waking a sleeping
            // one costs the giver a call into the kernel, and on a busy virtual machine
            // hundreds of microseconds of its processor (measured: a third of a worker's time).
            wake = Queue.size() > Spinning;
        }
    }
    if (wake)
        DayGiven.notify_one();
    else if (!queued)
        WriteOut(*day);
}

std::string_view TTraceFormatter::Wait(TTraceDay& day, bool awake) {
    std::unique_lock guard(Lock);
    // A day no thread has begun yet is written here rather than waited for: a thread woken
    // for it may not get a processor soon on a busy machine.
    const auto queued = std::find_if(Queue.begin(), Queue.end(), [&](const auto& d) { return d.get() == &day; });
    if (queued != Queue.end()) {
        const std::shared_ptr<TTraceDay> keep = *queued;
        Queue.erase(queued);
        Pending.store(Queue.size(), std::memory_order_relaxed);
        guard.unlock();
        try {
            WriteOut(day);
        } catch (...) {
            guard.lock();
            day.Done = true;
            throw;
        }
        guard.lock();
        day.Done = true;
        return {day.Text.data(), day.TextLength};
    }
    if (awake && !day.Done) {
        // Waking this thread would cost the thread that finishes the day a call into the
        // kernel, and this one the time a busy host takes to give its processor back.
        guard.unlock();
        const auto until = std::chrono::steady_clock::now() + SpinTime;
        SpinUntil([&] { return day.Done.load(std::memory_order_acquire); }, until);
        guard.lock();
    }
    DayDone.wait(guard, [&] { return day.Done.load(std::memory_order_relaxed); });
    if (day.Failure) std::rethrow_exception(day.Failure);
    return {day.Text.data(), day.TextLength};
}

void TTraceFormatter::Run() {
    std::unique_lock guard(Lock);
    for (;;) {
        if (WaitAwake && Queue.empty() && !Stopping) {
            // Days come every few hundred microseconds: the next one is awaited awake, again
            // where another thread took the one seen, until the time is up.
            ++Spinning;
            const auto until = std::chrono::steady_clock::now() + SpinTime;
            do {
                guard.unlock();
                SpinUntil([&] {
                    return Pending.load(std::memory_order_relaxed) != 0 || Stopping.load(std::memory_order_relaxed);
                }, until);
                guard.lock();
            } while (Queue.empty() && !Stopping && std::chrono::steady_clock::now() < until);
            --Spinning;
        }
        DayGiven.wait(guard, [&] { return Stopping || !Queue.empty(); });
        if (Queue.empty()) return;  // stopping
        const std::shared_ptr<TTraceDay> day = std::move(Queue.front());
        Queue.pop_front();
        Pending.store(Queue.size(), std::memory_order_relaxed);
        guard.unlock();
        std::exception_ptr failure;
        try {
            WriteOut(*day);
        } catch (...) {
            failure = std::current_exception();
        }
        guard.lock();
        day->Failure = failure;
        day->Done = true;
        DayDone.notify_all();
    }
}
