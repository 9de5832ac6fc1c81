// SPDX-License-Identifier: MIT
#pragma once
// A day as sums over its minutes, hour by hour and for the whole day, fed with the
// engine's minute reports. The day chart and the batch runner take their figures from it.

#include <array>
#include <cstdint>

#include "minute_report.h"
#include "sim_types.h"

// Sums and maxima over a span of minutes (an hour or the day).
struct TMinuteSums {
    int32_t Minutes = 0;
    int64_t VehiclesEntered = 0;
    int64_t VehiclesTurnedAway = 0;
    int64_t VehiclesLeft = 0;
    int64_t TimeOnRoadLeft = 0;        // sum of the TimeOnRoad of the vehicles that left
    int64_t VehicleMinutes = 0;        // sum of the vehicles on the road as each minute left it
    int32_t MostVehicles = 0;          // most vehicles on the road after a minute's arrivals
    int64_t LengthMinutes = 0;         // sum of the total vehicle length as each minute left it
    int32_t HeldMinutes = 0;           // minutes in which the crossing held the traffic
    int64_t PeopleArrived = 0;
    int64_t PeopleCrossed = 0;
    int64_t PeopleWaitingMinutes = 0;  // sum of the people waiting after each minute's crossing
    int32_t LongestQueue = 0;          // most people waiting after a minute's arrivals, before its crossing

    bool operator==(const TMinuteSums&) const = default;
};

struct TDayRecord {
    // Hour h holds the minutes that began while the clock showed hour h: after a reset,
    // minutes 1 to 60 are hour 0 and minutes 1381 to 1440 hour 23 (any later ones too).
    std::array<TMinuteSums, HoursPerDay> Hours{};
    TMinuteSums Day;

    bool operator==(const TDayRecord&) const = default;
};

// Adds `part` to `sums`: counts and sums add, maxima take the larger.
void AddSums(TMinuteSums& sums, const TMinuteSums& part);
// Adds the next minute of the day.
void AddMinute(TDayRecord& record, const TMinuteReport& minute);

// Means per minute over the span; 0 for a span without minutes.
double MeanVehiclesOnRoad(const TMinuteSums& sums);
double MeanTotalLength(const TMinuteSums& sums);
double MeanPeopleWaiting(const TMinuteSums& sums);
// Mean TimeOnRoad of the vehicles that left; NaN when none left.
double MeanTimeOnRoad(const TMinuteSums& sums);

// The hour with the most vehicle minutes, the earliest of equals.
int32_t BusiestHour(const TDayRecord& record);
