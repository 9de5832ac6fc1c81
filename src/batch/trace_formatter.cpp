// SPDX-License-Identifier: MIT
#include "trace_formatter.h"

#include <algorithm>
#include <chrono>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

void WriteOut(TTraceDay& day) {
    day.Text.clear();
    AppendTraceRows(day.Text, day.Rows, day.Point);
}

// How long a thread that has written its day waits awake for the next.
constexpr std::chrono::microseconds SpinTime{2000};

void SpinPause() {
#if defined(__SSE2__)
    _mm_pause();
#endif
}

}  // namespace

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
    Stopping = true;
    {
        std::lock_guard guard(Lock);
        Queue.clear();
        Pending.store(0, std::memory_order_relaxed);
    }
    Given.release(static_cast<std::ptrdiff_t>(Threads.size()));
    for (std::thread& t : Threads) t.join();
    Threads.clear();
}

void TTraceFormatter::Give(const std::shared_ptr<TTraceDay>& day) {
    day->Failure = nullptr;
    bool queued = false;
    {
        std::lock_guard guard(Lock);
        // One day waiting per thread keeps every thread busy while its next day is made;
        // beyond that the threads are behind, and the giver writes the day itself.
        if (Queue.size() < Threads.size()) {
            day->Done.store(0, std::memory_order_relaxed);
            Queue.push_back(day);
            Pending.store(Queue.size(), std::memory_order_relaxed);
            queued = true;
        }
    }
    if (queued)
        Given.release();
    else
        WriteOut(*day);
}

const std::string& TTraceFormatter::Wait(TTraceDay& day) {
    // A day no thread has begun yet is written here rather than waited for: a thread woken
    // for it may not get a processor soon on a busy machine.
    std::shared_ptr<TTraceDay> mine;
    {
        std::lock_guard guard(Lock);
        const auto queued = std::find_if(Queue.begin(), Queue.end(), [&](const auto& d) { return d.get() == &day; });
        if (queued != Queue.end()) {
            mine = std::move(*queued);
            Queue.erase(queued);
            Pending.store(Queue.size(), std::memory_order_relaxed);
        }
    }
    if (mine) {
        day.Done.store(1, std::memory_order_relaxed);  // a failure is thrown from here
        WriteOut(day);
        return day.Text;
    }
    day.Done.wait(0, std::memory_order_acquire);
    if (day.Failure) std::rethrow_exception(day.Failure);
    return day.Text;
}

void TTraceFormatter::Run() {
    for (;;) {
        if (WaitAwake && Pending.load(std::memory_order_relaxed) == 0) {
            // Days come every few hundred microseconds: waiting for the next one awake spares
            // the giver a wake-up call into the kernel for each (a few percent of a day).
            const auto until = std::chrono::steady_clock::now() + SpinTime;
            do
                for (int k = 0; k < 64 && Pending.load(std::memory_order_relaxed) == 0; ++k) SpinPause();
            while (Pending.load(std::memory_order_relaxed) == 0 && !Stopping.load(std::memory_order_relaxed) &&
                   std::chrono::steady_clock::now() < until);
        }
        Given.acquire();
        if (Stopping) return;
        std::shared_ptr<TTraceDay> day;
        {
            std::lock_guard guard(Lock);
            if (Queue.empty()) continue;  // its owner took it
            day = std::move(Queue.front());
            Queue.pop_front();
            Pending.store(Queue.size(), std::memory_order_relaxed);
        }
        std::exception_ptr failure;
        try {
            WriteOut(*day);
        } catch (...) {
            failure = std::current_exception();
        }
        day->Failure = failure;
        day->Done.store(1, std::memory_order_release);
        day->Done.notify_all();
    }
}
