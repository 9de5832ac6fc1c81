// SPDX-License-Identifier: MIT
#include "trace_formatter.h"

#include <algorithm>

namespace {

void WriteOut(TTraceDay& day) {
    day.Text.clear();
    AppendTraceRows(day.Text, day.Rows, day.Point);
    day.Rows.clear();
}

}  // namespace

TTraceFormatter::TTraceFormatter(unsigned threads) {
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
    bool queued = false;
    {
        std::lock_guard guard(Lock);
        if (Free > Queue.size()) {
            Queue.push_back(day);
            day->Done = false;
            day->Failure = nullptr;
            queued = true;
        }
    }
    if (queued)
        DayGiven.notify_one();
    else
        WriteOut(*day);
}

const std::string& TTraceFormatter::Wait(TTraceDay& day) {
    std::unique_lock guard(Lock);
    // A day no thread has begun yet is written here rather than waited for: a thread woken
    // for it may not get a processor soon on a busy machine.
    const auto queued = std::find_if(Queue.begin(), Queue.end(), [&](const auto& d) { return d.get() == &day; });
    if (queued != Queue.end()) {
        const std::shared_ptr<TTraceDay> keep = *queued;
        Queue.erase(queued);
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
        return day.Text;
    }
    DayDone.wait(guard, [&] { return day.Done; });
    if (day.Failure) std::rethrow_exception(day.Failure);
    return day.Text;
}

void TTraceFormatter::Run() {
    std::unique_lock guard(Lock);
    for (;;) {
        ++Free;
        DayGiven.wait(guard, [&] { return Stopping || !Queue.empty(); });
        --Free;
        if (Queue.empty()) return;  // stopping
        const std::shared_ptr<TTraceDay> day = std::move(Queue.front());
        Queue.pop_front();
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
