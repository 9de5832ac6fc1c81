// SPDX-License-Identifier: MIT
#pragma once
// Days' trace rows written as text on threads of their own, so that a worker goes on to its
// next day while the rows of the last one are being written: with one worker, the trace then
// costs it little more than keeping the rows' numbers. A day that finds as many days waiting
// as there are threads is written by the worker that gives it, so where the threads cannot
// keep up, the trace costs what writing it in place costs, with no worker waiting for them.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "trace.h"

// One day's rows and, once done, their text. A day may be given again once it is done.
struct TTraceDay {
    uint64_t Point = 0;  // the rows' point column; none when 0
    std::vector<TTraceRow> Rows;

private:
    friend class TTraceFormatter;
    std::string Text;  // the text is its first TextLength bytes; the rest is room kept for the next
    size_t TextLength = 0;
    std::atomic<bool> Done = true;  // set under the lock; read without it by a waiter awake
    std::exception_ptr Failure;
};

class TTraceFormatter {
public:
    // Starts `threads` threads (none: every day is written by its giver). `waitAwake`: the
    // threads wait for the next day awake for a while before they sleep (only where each of
    // them has a processor of its own, as a waiting thread keeps it).
    explicit TTraceFormatter(unsigned threads, bool waitAwake = false);
    // Days not begun are dropped; those under way are finished, as their owners may be gone.
    ~TTraceFormatter();
    TTraceFormatter(const TTraceFormatter&) = delete;
    TTraceFormatter& operator=(const TTraceFormatter&) = delete;

    // Its text is made from its rows (kept for the day's next use): by a thread, when fewer
    // days wait than there are threads, or else here and now (then a failure is thrown here).
    void Give(const std::shared_ptr<TTraceDay>& day);
    // Waits until the day is done (writing it here if no thread has begun it) and returns its
    // text; a failure in making it (out of memory) is thrown here. `awake`: for a while
    // awake before asleep (where the caller has a processor of its own).
    std::string_view Wait(TTraceDay& day, bool awake = false);

private:
    static void WriteOut(TTraceDay& day);
    void Run();
    void Stop();

    std::mutex Lock;
    std::condition_variable DayGiven;
    std::condition_variable DayDone;
    std::deque<std::shared_ptr<TTraceDay>> Queue;
    std::atomic<bool> Stopping = false;
    const bool WaitAwake;
    std::atomic<size_t> Pending = 0;  // the queue's length, for threads waiting awake
    size_t Spinning = 0;              // threads waiting awake for a day
    std::vector<std::thread> Threads;
};
