// SPDX-License-Identifier: MIT
#pragma once
// The trace's columns, in the order of its header, and where each is held in a row: the one
// list the stepping's rows and the trace tables take their names and numbers from.

#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "trace.h"

struct TTraceColumn {
    const char* Name;
    std::variant<uint32_t TTraceRow::*, int32_t TTraceRow::*, int64_t TTraceRow::*, double TTraceRow::*> Member;
};

inline const std::array<TTraceColumn, 20> TraceColumns = {{
    {"replication", &TTraceRow::Replication},
    {"tick", &TTraceRow::Tick},
    {"hour", &TTraceRow::Hour},
    {"minute", &TTraceRow::Minute},
    {"vehicles", &TTraceRow::Vehicles},
    {"cars", &TTraceRow::Cars},
    {"buses", &TTraceRow::Buses},
    {"lorries", &TTraceRow::Lorries},
    {"people", &TTraceRow::People},
    {"countdown", &TTraceRow::Countdown},
    {"crossing_active", &TTraceRow::CrossingActive},
    {"total_vehicles", &TTraceRow::TotalVehicles},
    {"max_time", &TTraceRow::MaxTime},
    {"avg_time", &TTraceRow::AvgTime},
    {"max_vehicles", &TTraceRow::MaxVehicles},
    {"avg_vehicles", &TTraceRow::AvgVehicles},
    {"max_length", &TTraceRow::MaxLength},
    {"avg_length", &TTraceRow::AvgLength},
    {"position_sum", &TTraceRow::PositionSum},
    {"turned_away", &TTraceRow::TurnedAway},
}};

// Whether the names above are the trace's header, in its order.
inline bool TraceColumnsMatchHeader() {
    std::string names;
    for (const TTraceColumn& c : TraceColumns) names += (names.empty() ? "" : ",") + std::string(c.Name);
    return names == TraceHeader();
}
