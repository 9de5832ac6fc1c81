// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>

#include "day_record.h"

namespace {

// A minute whose every field is told apart from the others' by a small multiple of `k`.
TMinuteReport Minute(int32_t k) {
    TMinuteReport m;
    m.Entered = {k, 2 * k, 3 * k};
    m.VehiclesTurnedAway = 4 * k;
    m.VehiclesAfterArrivals = 100 + k;
    // Odd k counts as held, so of minutes 1 and 2 exactly one adds to HeldMinutes.
    m.TrafficHeld = k % 2 == 1;
    m.VehiclesLeft = 5 * k;
    m.TimeOnRoadLeft = 60 * k;
    m.PeopleArrived = 6 * k;
    m.PeopleTurnedAway = 7 * k;
    m.QueueBeforeCrossing = 200 + k;
    m.PeopleCrossed = 8 * k;
    m.VehiclesOnRoad = 9 * k;
    m.TotalLength = 10 * k;
    m.PositionSum = 11 * k;
    m.PeopleWaiting = 12 * k;
    return m;
}

}  // namespace

TEST(DayRecord, SumsEachMinuteIntoItsHourAndTheDay) {
    TDayRecord record;
    AddMinute(record, Minute(1));
    AddMinute(record, Minute(2));
    const TMinuteSums& h = record.Hours[0];
    EXPECT_EQ(h.Minutes, 2);
    // The three entries of Entered are added together: 1 + 2 + 3 for the first minute, 2 + 4 + 6
    // for the second.
    EXPECT_EQ(h.VehiclesEntered, 6 + 12);
    EXPECT_EQ(h.VehiclesTurnedAway, 4 + 8);
    EXPECT_EQ(h.VehiclesLeft, 5 + 10);
    EXPECT_EQ(h.TimeOnRoadLeft, 60 + 120);
    EXPECT_EQ(h.VehicleMinutes, 9 + 18);
    // A maximum, not a sum: the minutes bring 101 and 102 vehicles after arrivals. LongestQueue
    // likewise takes 202 from 201 and 202.
    EXPECT_EQ(h.MostVehicles, 102);
    EXPECT_EQ(h.LengthMinutes, 10 + 20);
    EXPECT_EQ(h.HeldMinutes, 1);
    EXPECT_EQ(h.PeopleArrived, 6 + 12);
    EXPECT_EQ(h.PeopleCrossed, 8 + 16);
    EXPECT_EQ(h.PeopleWaitingMinutes, 12 + 24);
    EXPECT_EQ(h.LongestQueue, 202);
    // Both minutes fall in hour 0, so the day's sums must equal that hour's in full.
    EXPECT_TRUE(record.Day == h);
    // The first three means divide by the 2 minutes, as in 27 / 2 = 13.5. The time on the road
    // divides by the vehicles that left: 180 / 15 = 12.
    EXPECT_DOUBLE_EQ(MeanVehiclesOnRoad(h), 13.5);
    EXPECT_DOUBLE_EQ(MeanTotalLength(h), 15);
    EXPECT_DOUBLE_EQ(MeanPeopleWaiting(h), 18);
    EXPECT_DOUBLE_EQ(MeanTimeOnRoad(h), 12);
}

// Minute k of the day (from 1) belongs to the hour the clock showed when it began.
TEST(DayRecord, MinuteBelongsToTheHourItBeganIn) {
    struct Case {
        int32_t minutes;  // minutes added after a fresh record
        size_t hour;      // the hour the last of them went to
        int32_t inThatHour;
    };
    // Minute k goes to hour (k - 1) / 60, so 60 still belongs to hour 0 and 61 opens hour 1.
    // Minutes past 1440 stay in hour 23, which makes 60 + 10 = 70 for the last case.
    const Case cases[] = {{1, 0, 1}, {60, 0, 60}, {61, 1, 1}, {1380, 22, 60}, {1440, 23, 60}, {1450, 23, 70}};
    for (const Case& c : cases) {
        TDayRecord record;
        for (int32_t k = 1; k <= c.minutes; ++k) AddMinute(record, TMinuteReport{});
        EXPECT_EQ(record.Hours[c.hour].Minutes, c.inThatHour) << c.minutes;
        EXPECT_EQ(record.Day.Minutes, c.minutes);
    }
}

TEST(DayRecord, EmptySpansAndBusiestHour) {
    const TMinuteSums none;
    EXPECT_EQ(MeanVehiclesOnRoad(none), 0);
    EXPECT_EQ(MeanPeopleWaiting(none), 0);
    // With no vehicle left there is no mean time, unlike the two means above, which give 0. NaN
    // equals nothing, itself included, hence isnan.
    EXPECT_TRUE(std::isnan(MeanTimeOnRoad(none)));

    TDayRecord record;
    // With all hours equal at zero the first one wins.
    EXPECT_EQ(BusiestHour(record), 0);
    record.Hours[5].VehicleMinutes = 7;
    record.Hours[9].VehicleMinutes = 7;
    EXPECT_EQ(BusiestHour(record), 5);  // the earliest of equals
    record.Hours[20].VehicleMinutes = 8;
    EXPECT_EQ(BusiestHour(record), 20);
}

TEST(DayRecord, AddingSpansAddsSumsAndKeepsTheLargerMaxima) {
    TMinuteSums a;
    a.Minutes = 60;
    a.VehiclesLeft = 3;
    a.MostVehicles = 40;
    a.LongestQueue = 2;
    TMinuteSums b;
    b.Minutes = 60;
    b.VehiclesLeft = 4;
    b.MostVehicles = 30;
    b.LongestQueue = 9;
    // Each side holds one of the larger maxima, 40 in a and 9 in b, so taking both from the same
    // side would fail.
    AddSums(a, b);
    EXPECT_EQ(a.Minutes, 120);
    EXPECT_EQ(a.VehiclesLeft, 7);
    EXPECT_EQ(a.MostVehicles, 40);
    EXPECT_EQ(a.LongestQueue, 9);
}
