// SPDX-License-Identifier: MIT
#include "progress.h"

#include <algorithm>
#include <cmath>

namespace {

// A rate or a time to a tenth, as JSON writes a number; null when it is not known.
std::string Tenths(double v) {
    // Line passes NAN for a rate it cannot work out, and JSON has no way to write NaN or infinity.
    if (!std::isfinite(v)) return "null";
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", std::max(0.0, v));
    return text;
}

}  // namespace

void TProgressLines::Plan(uint64_t days, uint64_t points) {
    DaysPlanned = days;
    Points = points;
}

void TProgressLines::Show(uint64_t done, uint64_t point) {
    // Stored before the time test, so that End reports the latest counts even when this call
    // writes nothing.
    DaysDone = done;
    Point = point;
    const auto now = std::chrono::steady_clock::now();
    // Measured from the last line written, not the last call: calls at 0, 300 and 600 ms write at
    // 0 and 600.
    if (Shown && now - LastShown < std::chrono::milliseconds(500)) return;
    Shown = true;
    LastShown = now;
    const std::string line = Line("progress", std::chrono::duration<double>(now - Start).count(), nullptr) + "\n";
    std::fwrite(line.data(), 1, line.size(), Err);
    // Flushed so that a reading program gets the line at once.
    std::fflush(Err);
}

void TProgressLines::End(int status) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    const std::string line = Line("end", seconds, &status) + "\n";
    std::fwrite(line.data(), 1, line.size(), Err);
    std::fflush(Err);
}

std::string TProgressLines::Line(const char* event, double seconds, const int* status) const {
    const double rate = seconds > 0 && DaysDone > 0 ? static_cast<double>(DaysDone) / seconds : NAN;
    // The test also keeps the unsigned subtraction from wrapping. With 50 of 200 days done in 10
    // seconds the rate is 5.0 and 30.0 seconds are left; an unknown rate makes this NaN, written
    // as null.
    const double left = DaysDone >= DaysPlanned ? 0.0 : static_cast<double>(DaysPlanned - DaysDone) / rate;
    std::string out = std::string("{\"event\": \"") + event + "\", \"days_done\": " + std::to_string(DaysDone) +
                      ", \"days_planned\": " + std::to_string(DaysPlanned) + ", \"point\": " + std::to_string(Point) +
                      ", \"points\": " + std::to_string(Points) + ", \"days_per_second\": " + Tenths(rate) +
                      ", \"seconds_left\": " + Tenths(left);
    if (status) out += ", \"exit_status\": " + std::to_string(*status);
    return out + "}";
}
