// SPDX-License-Identifier: MIT
#pragma once
// The figures of a day and of each of its hours, as every summary form names and orders them.

#include <array>
#include <cstddef>

struct TFigureInfo {
    const char* Key;    // name in the JSON and CSV forms
    const char* Label;  // name in the text form
    bool Whole;         // always a whole number: summed exactly across days
};

inline constexpr size_t DailyFigureCount = 13;
inline constexpr size_t HourlyFigureCount = 11;
inline constexpr size_t HoursPerDay = 24;

// The daily figures in the order of every form: the seven of the statistics print-out, then the rest.
extern const std::array<TFigureInfo, DailyFigureCount> DailyFigures;
// The hourly columns in order.
extern const std::array<TFigureInfo, HourlyFigureCount> HourlyFigures;

using TDailyValues = std::array<double, DailyFigureCount>;  // NaN where the day gives no value
using THourValues = std::array<double, HourlyFigureCount>;   // NaN where the hour gives no value
using THourlyValues = std::array<THourValues, HoursPerDay>;   // hour 0 (0:00 to 1:00) to 23

// What one day of one point gives.
struct TDayValues {
    TDailyValues Daily{};
    THourlyValues Hourly{};  // filled only when the hours are asked for
};
