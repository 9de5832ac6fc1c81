// SPDX-License-Identifier: MIT
#include "results/figures.h"

#include <limits>

// Fills a day's values by running the taker of each table row, and derives an hour's mean only on
// request from the whole number held, so 90 over 4 leavers reads 22.5.
double HourFigure(const THourValues& hour, THourlyFigure f) {
    const auto held = static_cast<double>(hour[IndexOf(f)]);
    switch (Info(f).Mean) {
        case THourMean::None: return held;
        case THourMean::PerMinute: return held / MinutesPerHour;
        case THourMean::PerLeaver: {
            const int64_t leavers = hour[IndexOf(THourlyFigure::VehiclesLeft)];
            // NaN keeps an hour without leavers apart from a mean of 0.
            if (leavers == 0) return std::numeric_limits<double>::quiet_NaN();
            return held / static_cast<double>(leavers);
        }
    }
    return held;
}

TDayValues DayValues(const TDayFigures& day, bool withHours) {
    TDayValues v;
    for (const TDailyFigureInfo& f : DailyFigures) v.Daily[IndexOf(f.Figure)] = f.Take(day);
    // Without this step the hours stay at zero.
    if (withHours)
        for (size_t h = 0; h < HoursPerDay; ++h)
            for (const THourlyFigureInfo& f : HourlyFigures)
                v.Hourly[h][IndexOf(f.Figure)] = f.Take(day.Record.Hours[h]);
    return v;
}
