// SPDX-License-Identifier: MIT
#pragma once
// Progress for another program to read (--progress-format jsonl): one JSON object a line on
// standard error, never a carriage return, about twice a second while the days run and once at
// the end with the exit status.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>

class TProgressLines {
public:
    explicit TProgressLines(std::FILE* err) : Err(err), Start(std::chrono::steady_clock::now()) {}

    // What the run sets out to do: `days` (point, day) pairs of `points` points.
    void Plan(uint64_t days, uint64_t points);
    // `done` days are finished, the last of point `point`; a line when half a second has gone by
    // since the last one (and for the first day).
    void Show(uint64_t done, uint64_t point);
    // The last line, with the run's exit status.
    void End(int status);

    // A line as it is written, without its end: {"event": ..., "days_done": ..., ...}.
    std::string Line(const char* event, double seconds, const int* status) const;

private:
    std::FILE* Err;
    std::chrono::steady_clock::time_point Start;
    std::chrono::steady_clock::time_point LastShown;
    bool Shown = false;
    uint64_t DaysPlanned = 0;
    uint64_t Points = 0;
    uint64_t DaysDone = 0;
    uint64_t Point = 0;
};
