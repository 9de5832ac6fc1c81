// SPDX-License-Identifier: MIT
#include "trace.h"

#include <type_traits>

#include "decimal_text.h"
#include "simulation.h"

namespace {

// Longer than any row: 20 fields of at most 24 characters (a double's shortest text) and
// their separators, and the room a writer may use beyond the last.
constexpr size_t RowRoom = size_t{20} * 25 + DecimalRoom;

// Writes `value` and `separator` at `p`; returns the end.
template <class T>
char* Field(char* p, T value, char separator) {
    if constexpr (std::is_floating_point_v<T>)
        p = WriteShortest(p, value);
    else
        p = WriteDecimal(p, value);
    *p = separator;
    return p + 1;
}

}  // namespace

std::string_view TraceHeader() {
    return "replication,tick,hour,minute,vehicles,cars,buses,lorries,people,countdown,crossing_active,"
           "total_vehicles,max_time,avg_time,max_vehicles,avg_vehicles,max_length,avg_length,position_sum,"
           "turned_away";
}

void AppendTraceRow(std::string& out, uint32_t replication, int32_t tick, const TSimState& state,
                    const TMinuteReport& minute) {
    // The row is made in a buffer of its own and appended whole: one copy, not one per field.
    const TSimStats& s = state.Stats;
    char row[RowRoom];
    char* p = row;
    p = Field(p, replication, ',');
    p = Field(p, tick, ',');
    p = Field(p, state.Hour, ',');
    p = Field(p, state.Minute, ',');
    p = Field(p, state.LastVehicle + 1, ',');
    p = Field(p, state.CarCount, ',');
    p = Field(p, state.BusCount, ',');
    p = Field(p, state.LorryCount, ',');
    p = Field(p, state.LastPerson + 1, ',');
    p = Field(p, state.CrossingCountdown, ',');
    p = Field(p, state.CrossingActive ? 1 : 0, ',');
    p = Field(p, s.TotalVehicles, ',');
    p = Field(p, s.MaxTimeOnRoad, ',');
    p = Field(p, s.AvgTimeOnRoad, ',');
    p = Field(p, s.MaxVehiclesOnRoad, ',');
    p = Field(p, s.AvgVehiclesOnRoad, ',');
    p = Field(p, s.MaxTotalLength, ',');
    p = Field(p, s.AvgTotalLength, ',');
    p = Field(p, minute.PositionSum, ',');
    p = Field(p, state.TurnedAwayVehicles, '\n');
    out.append(row, static_cast<size_t>(p - row));
}

void AppendTraceRow(std::string& out, uint32_t replication, int32_t tick, const TSimState& state) {
    TMinuteReport minute;
    minute.PositionSum = PositionSum(state);
    AppendTraceRow(out, replication, tick, state, minute);
}
