// SPDX-License-Identifier: MIT
#include "results/figures.h"

#include <limits>

const std::array<TFigureInfo, DailyFigureCount> DailyFigures = {{
    {"total_vehicles", "Total Cars On The Road", true},
    {"max_time_on_road", "Time For Cars On The Road (Max)", true},
    {"avg_time_on_road", "Time For Cars On The Road (Avg)", false},
    {"max_vehicles_on_road", "Number Of Cars On The Road (Max)", true},
    {"avg_vehicles_on_road", "Number Of Cars On The Road (Avg)", false},
    {"max_total_length", "Length Of Vehicles On The Road (Max)", true},
    {"avg_total_length", "Length Of Vehicles On The Road (Avg)", false},
    {"mean_vehicles_on_road", "Vehicles on the road, true mean", false},
    {"mean_time_on_road", "Time on the road, true mean", false},
    {"vehicles_left", "Vehicles that left", true},
    {"people_crossed", "People who crossed", true},
    {"longest_queue", "Longest queue of people", true},
    {"turned_away_vehicles", "Vehicles turned away", true},
}};

const std::array<const char*, HourlyFigureCount> HourValueKeys = {
    "vehicles_entered", "vehicles_left", "vehicle_minutes", "max_vehicles_on_road", "time_on_road_sum",
    "people_arrived", "people_crossed", "people_waiting_minutes", "longest_queue", "held_minutes",
    "turned_away_vehicles"};

double HourFigure(const THourValues& hour, size_t column) {
    switch (column) {
        case VehicleMinutesColumn:
        case PeopleMinutesColumn: return static_cast<double>(hour[column]) / MinutesPerHour;
        case TimeOnRoadSumColumn:
            if (hour[1] == 0) return std::numeric_limits<double>::quiet_NaN();
            return static_cast<double>(hour[column]) / static_cast<double>(hour[1]);
        default: return static_cast<double>(hour[column]);
    }
}

const std::array<TFigureInfo, HourlyFigureCount> HourlyFigures = {{
    {"vehicles_entered", "Vehicles entered", true},
    {"vehicles_left", "Vehicles that left", true},
    {"mean_vehicles_on_road", "Vehicles on the road, mean", false},
    {"max_vehicles_on_road", "Vehicles on the road, most", true},
    {"mean_time_on_road", "Time on the road of leavers, mean", false},
    {"people_arrived", "People arrived", true},
    {"people_crossed", "People who crossed", true},
    {"mean_people_waiting", "People waiting, mean", false},
    {"longest_queue", "Longest queue of people", true},
    {"held_minutes", "Minutes the traffic was held", true},
    {"turned_away_vehicles", "Vehicles turned away", true},
}};
