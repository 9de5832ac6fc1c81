// SPDX-License-Identifier: MIT
#pragma once
// The figures of a day and of each of its hours, as every summary form names and orders them.

#include <array>
#include <cstddef>
#include <cstdint>

#include "sim_types.h"

struct TFigureInfo {
    const char* Key;    // name in the JSON and CSV forms
    const char* Label;  // name in the text form
    bool Whole;         // always a whole number: summed exactly across days
};

inline constexpr size_t DailyFigureCount = 13;
inline constexpr size_t HourlyFigureCount = 11;

// The daily figures in the order of every form: the seven of the statistics print-out, then the rest.
extern const std::array<TFigureInfo, DailyFigureCount> DailyFigures;
// The hourly columns in order.
extern const std::array<TFigureInfo, HourlyFigureCount> HourlyFigures;

using TDailyValues = std::array<double, DailyFigureCount>;  // NaN where the day gives no value

// An hour as whole numbers: its columns, except that the three means are held as the sums they
// come from, so that a partial file keeps them exactly and every form derives them alike.
using THourValues = std::array<int64_t, HourlyFigureCount>;
using THourlyValues = std::array<THourValues, HoursPerDay>;  // hour 0 (0:00 to 1:00) to 23

inline constexpr size_t VehicleMinutesColumn = 2;   // sum over the hour's minutes of the vehicles on the road
inline constexpr size_t TimeOnRoadSumColumn = 4;    // sum of the TimeOnRoad of the hour's leavers
inline constexpr size_t PeopleMinutesColumn = 7;    // sum over the hour's minutes of the people waiting

// The names of the held values, as a partial file lists them.
extern const std::array<const char*, HourlyFigureCount> HourValueKeys;

// Column `column` of the hour as the forms give it; NaN for the mean time on the road of an
// hour in which no vehicle left.
double HourFigure(const THourValues& hour, size_t column);

// What one day of one point gives.
struct TDayValues {
    TDailyValues Daily{};
    THourlyValues Hourly{};  // filled only when the hours are asked for
};
