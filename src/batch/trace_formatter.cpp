// SPDX-License-Identifier: MIT
#include "trace_formatter.h"

#include <algorithm>

TTraceFormatter::TTraceFormatter(unsigned threads) {
    threads = std::max(1u, threads);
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
    }
    DayGiven.notify_all();
    for (std::thread& t : Threads) t.join();
    Threads.clear();
}

void TTraceFormatter::Give(const std::shared_ptr<TTraceDay>& day) {
    {
        std::lock_guard guard(Lock);
        day->Done = false;
        day->Failure = nullptr;
        try {
            Queue.push_back(day);
        } catch (...) {
            day->Done = true;
            throw;
        }
    }
    DayGiven.notify_one();
}

const std::string& TTraceFormatter::Wait(TTraceDay& day) {
    std::unique_lock guard(Lock);
    DayDone.wait(guard, [&] { return day.Done; });
    if (day.Failure) std::rethrow_exception(day.Failure);
    return day.Text;
}

void TTraceFormatter::Run() {
    std::unique_lock guard(Lock);
    for (;;) {
        DayGiven.wait(guard, [&] { return Stopping || !Queue.empty(); });
        if (Queue.empty()) return;  // stopping
        const std::shared_ptr<TTraceDay> day = std::move(Queue.front());
        Queue.pop_front();
        guard.unlock();
        std::exception_ptr failure;
        try {
            day->Text.clear();
            AppendTraceRows(day->Text, day->Rows, day->Point);
        } catch (...) {
            failure = std::current_exception();
        }
        day->Rows.clear();
        guard.lock();
        day->Failure = failure;
        day->Done = true;
        DayDone.notify_all();
    }
}
