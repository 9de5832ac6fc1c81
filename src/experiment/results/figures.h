// SPDX-License-Identifier: MIT
#pragma once
// The figures of a day and of each of its hours: one table each, in the order of every form,
// with the figure's key, labels, kind and how it is taken from a day. Every form, window and
// test names a figure by its enumerator, never by its position.

#include <array>
#include <cstddef>
#include <cstdint>

#include "day_record.h"
#include "sim_types.h"

// What one day gives, read after its final tick.
struct TDayFigures {
    TSimStats Stats;    // the seven statistics as they stand after tick 1440
    TDayRecord Record;  // ticks 1..1440 summed by hour and for the day
};

// The daily figures in the order of every form: the seven of the statistics print-out, then the rest.
enum class TDailyFigure : uint8_t {
    TotalVehicles,
    MaxTimeOnRoad,
    AvgTimeOnRoad,
    MaxVehiclesOnRoad,
    AvgVehiclesOnRoad,
    MaxTotalLength,
    AvgTotalLength,
    MeanVehiclesOnRoad,
    MeanTimeOnRoad,
    VehiclesLeft,
    PeopleCrossed,
    LongestQueue,
    TurnedAwayVehicles,
};
inline constexpr size_t DailyFigureCount = 13;

// The hourly figures (the columns of --hourly) in order.
enum class THourlyFigure : uint8_t {
    VehiclesEntered,
    VehiclesLeft,
    MeanVehiclesOnRoad,
    MaxVehiclesOnRoad,
    MeanTimeOnRoad,
    PeopleArrived,
    PeopleCrossed,
    MeanPeopleWaiting,
    LongestQueue,
    HeldMinutes,
    TurnedAwayVehicles,
};
inline constexpr size_t HourlyFigureCount = 11;

constexpr size_t IndexOf(TDailyFigure f) { return static_cast<size_t>(f); }
constexpr size_t IndexOf(THourlyFigure f) { return static_cast<size_t>(f); }

using TDailyValues = std::array<double, DailyFigureCount>;  // NaN where the day gives no value

// An hour as whole numbers, one a figure: a mean is held as the sum it comes from, so that a
// partial file keeps it exactly and every form derives it alike.
using THourValues = std::array<int64_t, HourlyFigureCount>;
using THourlyValues = std::array<THourValues, HoursPerDay>;  // hour 0 (0:00 to 1:00) to 23

struct TDailyFigureInfo {
    TDailyFigure Figure;
    const char* Key;                         // name in the JSON and CSV forms
    const char* Label;                       // name in the text form
    const char* WindowLabel;                 // name in the windows: the simulation window's label where it has one
    bool Whole;                              // always a whole number: summed exactly across days
    bool MayBeMissing;                       // a day may lack it (no vehicle left)
    double (*Take)(const TDayFigures& day);  // NaN where the day lacks it
};

// How an hourly figure comes from the whole number held for it.
enum class THourMean : uint8_t {
    None,       // the held value itself
    PerMinute,  // held: a sum over the hour's minutes
    PerLeaver,  // held: a sum over the hour's leavers; none without leavers
};

struct THourlyFigureInfo {
    THourlyFigure Figure;
    const char* Key;      // name in the JSON and CSV forms
    const char* HeldKey;  // name of the held value in a partial file
    const char* Label;    // name in the text form and the windows
    bool Whole;
    THourMean Mean;
    int64_t (*Take)(const TMinuteSums& hour);  // the held value
};

inline constexpr std::array<TDailyFigureInfo, DailyFigureCount> DailyFigures = {{
    {TDailyFigure::TotalVehicles, "total_vehicles", "Total Cars On The Road", "Total Number Of Vehicles", true, false,
     [](const TDayFigures& d) { return static_cast<double>(d.Stats.TotalVehicles); }},
    {TDailyFigure::MaxTimeOnRoad, "max_time_on_road", "Time For Cars On The Road (Max)", "Car Time On Road (Max)", true,
     false, [](const TDayFigures& d) { return static_cast<double>(d.Stats.MaxTimeOnRoad); }},
    {TDailyFigure::AvgTimeOnRoad, "avg_time_on_road", "Time For Cars On The Road (Avg)", "Car Time On Road (Avg)",
     false, false, [](const TDayFigures& d) { return d.Stats.AvgTimeOnRoad; }},
    {TDailyFigure::MaxVehiclesOnRoad, "max_vehicles_on_road", "Number Of Cars On The Road (Max)", "Cars On Road (Max)",
     true, false, [](const TDayFigures& d) { return static_cast<double>(d.Stats.MaxVehiclesOnRoad); }},
    {TDailyFigure::AvgVehiclesOnRoad, "avg_vehicles_on_road", "Number Of Cars On The Road (Avg)", "Cars On Road (Avg)",
     false, false, [](const TDayFigures& d) { return d.Stats.AvgVehiclesOnRoad; }},
    {TDailyFigure::MaxTotalLength, "max_total_length", "Length Of Vehicles On The Road (Max)",
     "Total Vehicle Length (Max)", true, false,
     [](const TDayFigures& d) { return static_cast<double>(d.Stats.MaxTotalLength); }},
    {TDailyFigure::AvgTotalLength, "avg_total_length", "Length Of Vehicles On The Road (Avg)",
     "Total Vehicle Length (Avg)", false, false, [](const TDayFigures& d) { return d.Stats.AvgTotalLength; }},
    {TDailyFigure::MeanVehiclesOnRoad, "mean_vehicles_on_road", "Vehicles on the road, true mean",
     "Vehicles on the road, true mean", false, false,
     [](const TDayFigures& d) { return MeanVehiclesOnRoad(d.Record.Day); }},
    {TDailyFigure::MeanTimeOnRoad, "mean_time_on_road", "Time on the road, true mean", "Time on the road, true mean",
     false, true, [](const TDayFigures& d) { return MeanTimeOnRoad(d.Record.Day); }},
    {TDailyFigure::VehiclesLeft, "vehicles_left", "Vehicles that left", "Vehicles that left", true, false,
     [](const TDayFigures& d) { return static_cast<double>(d.Record.Day.VehiclesLeft); }},
    {TDailyFigure::PeopleCrossed, "people_crossed", "People who crossed", "People who crossed", true, false,
     [](const TDayFigures& d) { return static_cast<double>(d.Record.Day.PeopleCrossed); }},
    {TDailyFigure::LongestQueue, "longest_queue", "Longest queue of people", "Longest queue of people", true, false,
     [](const TDayFigures& d) { return static_cast<double>(d.Record.Day.LongestQueue); }},
    {TDailyFigure::TurnedAwayVehicles, "turned_away_vehicles", "Vehicles turned away", "Vehicles turned away", true,
     false, [](const TDayFigures& d) { return static_cast<double>(d.Record.Day.VehiclesTurnedAway); }},
}};

inline constexpr std::array<THourlyFigureInfo, HourlyFigureCount> HourlyFigures = {{
    {THourlyFigure::VehiclesEntered, "vehicles_entered", "vehicles_entered", "Vehicles entered", true, THourMean::None,
     [](const TMinuteSums& h) { return h.VehiclesEntered; }},
    {THourlyFigure::VehiclesLeft, "vehicles_left", "vehicles_left", "Vehicles that left", true, THourMean::None,
     [](const TMinuteSums& h) { return h.VehiclesLeft; }},
    {THourlyFigure::MeanVehiclesOnRoad, "mean_vehicles_on_road", "vehicle_minutes", "Vehicles on the road, mean", false,
     THourMean::PerMinute, [](const TMinuteSums& h) { return h.VehicleMinutes; }},
    {THourlyFigure::MaxVehiclesOnRoad, "max_vehicles_on_road", "max_vehicles_on_road", "Vehicles on the road, most",
     true, THourMean::None, [](const TMinuteSums& h) { return int64_t{h.MostVehicles}; }},
    {THourlyFigure::MeanTimeOnRoad, "mean_time_on_road", "time_on_road_sum", "Time on the road of leavers, mean", false,
     THourMean::PerLeaver, [](const TMinuteSums& h) { return h.TimeOnRoadLeft; }},
    {THourlyFigure::PeopleArrived, "people_arrived", "people_arrived", "People arrived", true, THourMean::None,
     [](const TMinuteSums& h) { return h.PeopleArrived; }},
    {THourlyFigure::PeopleCrossed, "people_crossed", "people_crossed", "People who crossed", true, THourMean::None,
     [](const TMinuteSums& h) { return h.PeopleCrossed; }},
    {THourlyFigure::MeanPeopleWaiting, "mean_people_waiting", "people_waiting_minutes", "People waiting, mean", false,
     THourMean::PerMinute, [](const TMinuteSums& h) { return h.PeopleWaitingMinutes; }},
    {THourlyFigure::LongestQueue, "longest_queue", "longest_queue", "Longest queue of people", true, THourMean::None,
     [](const TMinuteSums& h) { return int64_t{h.LongestQueue}; }},
    {THourlyFigure::HeldMinutes, "held_minutes", "held_minutes", "Minutes the traffic was held", true, THourMean::None,
     [](const TMinuteSums& h) { return int64_t{h.HeldMinutes}; }},
    {THourlyFigure::TurnedAwayVehicles, "turned_away_vehicles", "turned_away_vehicles", "Vehicles turned away", true,
     THourMean::None, [](const TMinuteSums& h) { return h.VehiclesTurnedAway; }},
}};

// Each row stands at the place of its enumerator.
static_assert([] {
    for (size_t i = 0; i < DailyFigureCount; ++i)
        if (IndexOf(DailyFigures[i].Figure) != i) return false;
    for (size_t i = 0; i < HourlyFigureCount; ++i)
        if (IndexOf(HourlyFigures[i].Figure) != i) return false;
    return true;
}());

constexpr const TDailyFigureInfo& Info(TDailyFigure f) { return DailyFigures[IndexOf(f)]; }
constexpr const THourlyFigureInfo& Info(THourlyFigure f) { return HourlyFigures[IndexOf(f)]; }

// The hourly figure `f` of an hour as the forms give it; NaN for a mean per leaver of an hour
// in which no vehicle left.
double HourFigure(const THourValues& hour, THourlyFigure f);

// What one day of one point gives.
struct TDayValues {
    TDailyValues Daily{};
    THourlyValues Hourly{};  // filled only when the hours are asked for
};

// The figures of a day as every form gives them, and (`withHours`) its hours.
TDayValues DayValues(const TDayFigures& day, bool withHours);
