// SPDX-License-Identifier: MIT
#pragma once
// The demand tables the benchmarks measure: the shipped example scenario and maximum demand.

#include <cstddef>

#include "sim_types.h"

// The example scenario's demand, as shipped in examples/example.Sim.
inline TDaySchedule ExampleSchedule() {
    const int32_t carsPeople[24][2] = {{12, 2},   {8, 1},    {5, 0},    {4, 0},    {6, 1},    {20, 4},
                                       {90, 25},  {240, 70}, {300, 90}, {180, 45}, {120, 30}, {110, 35},
                                       {130, 60}, {120, 45}, {110, 30}, {130, 40}, {200, 65}, {280, 85},
                                       {210, 50}, {120, 25}, {80, 15},  {50, 10},  {30, 5},   {20, 3}};
    TDaySchedule s{};
    for (size_t h = 0; h < 24; ++h) s[h] = THourDemand{carsPeople[h][1], carsPeople[h][0]};
    return s;
}

// 1000 cars and 1000 people in every hour.
inline TDaySchedule MaxSchedule() {
    TDaySchedule s{};
    s.fill(THourDemand{1000, 1000});
    return s;
}
