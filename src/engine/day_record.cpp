// SPDX-License-Identifier: MIT
#include "day_record.h"

#include <algorithm>
#include <limits>

namespace {

double PerMinute(int64_t sum, int32_t minutes) {
    // The casts keep the fraction: 3 over 2 minutes is 1.5, not 1.
    return minutes == 0 ? 0.0 : static_cast<double>(sum) / static_cast<double>(minutes);
}

}  // namespace

// A field added to TMinuteSums must be added here and filled in AddMinute, or it stays 0 in the
// record.
void AddSums(TMinuteSums& sums, const TMinuteSums& part) {
    sums.Minutes += part.Minutes;
    sums.VehiclesEntered += part.VehiclesEntered;
    sums.VehiclesTurnedAway += part.VehiclesTurnedAway;
    sums.VehiclesLeft += part.VehiclesLeft;
    sums.TimeOnRoadLeft += part.TimeOnRoadLeft;
    sums.VehicleMinutes += part.VehicleMinutes;
    // A peak is not a sum: peaks of 7 and 5 give 7, not 12.
    sums.MostVehicles = std::max(sums.MostVehicles, part.MostVehicles);
    sums.LengthMinutes += part.LengthMinutes;
    sums.HeldMinutes += part.HeldMinutes;
    sums.PeopleArrived += part.PeopleArrived;
    sums.PeopleCrossed += part.PeopleCrossed;
    sums.PeopleWaitingMinutes += part.PeopleWaitingMinutes;
    sums.LongestQueue = std::max(sums.LongestQueue, part.LongestQueue);
}

// The report becomes a span of one minute, so that the hour and the day both grow through AddSums
// and cannot drift apart.
void AddMinute(TDayRecord& record, const TMinuteReport& minute) {
    TMinuteSums one;
    one.Minutes = 1;
    one.VehiclesEntered = minute.VehiclesEntered();
    one.VehiclesTurnedAway = minute.VehiclesTurnedAway;
    one.VehiclesLeft = minute.VehiclesLeft;
    one.TimeOnRoadLeft = minute.TimeOnRoadLeft;
    one.VehicleMinutes = minute.VehiclesOnRoad;
    one.MostVehicles = minute.VehiclesAfterArrivals;
    one.LengthMinutes = minute.TotalLength;
    one.HeldMinutes = minute.TrafficHeld ? 1 : 0;
    one.PeopleArrived = minute.PeopleArrived;
    one.PeopleCrossed = minute.PeopleCrossed;
    one.PeopleWaitingMinutes = minute.PeopleWaiting;
    one.LongestQueue = minute.QueueBeforeCrossing;
    // Day.Minutes still counts only the earlier minutes here, so the day must be added to last.
    // The 60th minute finds 59 and goes to hour 0, the 61st finds 60 and goes to hour 1. A 1441st
    // would give 24, past the array, and is held at 23.
    const int32_t hour = std::min(record.Day.Minutes / MinutesPerHour, static_cast<int32_t>(HoursPerDay) - 1);
    AddSums(record.Hours[static_cast<size_t>(hour)], one);
    AddSums(record.Day, one);
}

// Each minute adds its own count: 3 vehicles, then 5, make 8 vehicle minutes and a mean of 4.
double MeanVehiclesOnRoad(const TMinuteSums& sums) { return PerMinute(sums.VehicleMinutes, sums.Minutes); }
double MeanTotalLength(const TMinuteSums& sums) { return PerMinute(sums.LengthMinutes, sums.Minutes); }
double MeanPeopleWaiting(const TMinuteSums& sums) { return PerMinute(sums.PeopleWaitingMinutes, sums.Minutes); }

double MeanTimeOnRoad(const TMinuteSums& sums) {
    // With no leavers a mean of 0 would read as instant passage, so callers must expect NaN.
    if (sums.VehiclesLeft == 0) return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(sums.TimeOnRoadLeft) / static_cast<double>(sums.VehiclesLeft);
}

int32_t BusiestHour(const TDayRecord& record) {
    // max_element keeps the first of equals, so a record without vehicles gives hour 0.
    const auto busiest = std::max_element(record.Hours.begin(), record.Hours.end(),
                                          [](const TMinuteSums& a, const TMinuteSums& b) {
                                              return a.VehicleMinutes < b.VehicleMinutes;
                                          });
    return static_cast<int32_t>(busiest - record.Hours.begin());
}
