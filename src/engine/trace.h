// SPDX-License-Identifier: MIT
#pragma once
// The per-minute record of a run as CSV rows, shared by the batch runner and the day chart.

#include <cstdint>
#include <string>
#include <string_view>

#include "minute_report.h"
#include "sim_types.h"

// The header line, without its line end.
std::string_view TraceHeader();

// Appends one row for the state after tick `tick` (1..1440) of day `replication`, ending in LF.
// Averages are written in the shortest text that reads back as the same double.
void AppendTraceRow(std::string& out, uint32_t replication, int32_t tick, const TSimState& state);
// The same, with the position sum taken from the tick's minute report instead of the road.
void AppendTraceRow(std::string& out, uint32_t replication, int32_t tick, const TSimState& state,
                    const TMinuteReport& minute);

// The numbers of one row as a tick leaves them.
struct TTraceRow {
    uint32_t Replication = 0;
    int32_t Tick = 0;
    int32_t Hour = 0;
    int32_t Minute = 0;
    int32_t Vehicles = 0;
    int32_t Cars = 0;
    int32_t Buses = 0;
    int32_t Lorries = 0;
    int32_t People = 0;
    int32_t Countdown = 0;
    int32_t CrossingActive = 0;
    int32_t TotalVehicles = 0;
    int32_t MaxTime = 0;
    double AvgTime = 0;
    int32_t MaxVehicles = 0;
    double AvgVehicles = 0;
    int32_t MaxLength = 0;
    double AvgLength = 0;
    int64_t PositionSum = 0;
    int64_t TurnedAway = 0;
};

TTraceRow TraceRowOf(uint32_t replication, int32_t tick, const TSimState& state, const TMinuteReport& minute);

// Appends the row, ending in LF, exactly as AppendTraceRow writes it for the same state.
void AppendTraceRow(std::string& out, const TTraceRow& row);
