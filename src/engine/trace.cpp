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

TTraceRow TraceRowOf(uint32_t replication, int32_t tick, const TSimState& state, const TMinuteReport& minute) {
    const TSimStats& s = state.Stats;
    TTraceRow r;
    r.Replication = replication;
    r.Tick = tick;
    r.Hour = state.Hour;
    r.Minute = state.Minute;
    r.Vehicles = state.LastVehicle + 1;
    r.Cars = state.CarCount;
    r.Buses = state.BusCount;
    r.Lorries = state.LorryCount;
    r.People = state.LastPerson + 1;
    r.Countdown = state.CrossingCountdown;
    r.CrossingActive = state.CrossingActive ? 1 : 0;
    r.TotalVehicles = s.TotalVehicles;
    r.MaxTime = s.MaxTimeOnRoad;
    r.AvgTime = s.AvgTimeOnRoad;
    r.MaxVehicles = s.MaxVehiclesOnRoad;
    r.AvgVehicles = s.AvgVehiclesOnRoad;
    r.MaxLength = s.MaxTotalLength;
    r.AvgLength = s.AvgTotalLength;
    r.PositionSum = minute.PositionSum;
    r.TurnedAway = state.TurnedAwayVehicles;
    return r;
}

void AppendTraceRow(std::string& out, const TTraceRow& r) {
    // The row is made in a buffer of its own and appended whole: one copy, not one per field.
    char row[RowRoom];
    char* p = row;
    p = Field(p, r.Replication, ',');
    p = Field(p, r.Tick, ',');
    p = Field(p, r.Hour, ',');
    p = Field(p, r.Minute, ',');
    p = Field(p, r.Vehicles, ',');
    p = Field(p, r.Cars, ',');
    p = Field(p, r.Buses, ',');
    p = Field(p, r.Lorries, ',');
    p = Field(p, r.People, ',');
    p = Field(p, r.Countdown, ',');
    p = Field(p, r.CrossingActive, ',');
    p = Field(p, r.TotalVehicles, ',');
    p = Field(p, r.MaxTime, ',');
    p = Field(p, r.AvgTime, ',');
    p = Field(p, r.MaxVehicles, ',');
    p = Field(p, r.AvgVehicles, ',');
    p = Field(p, r.MaxLength, ',');
    p = Field(p, r.AvgLength, ',');
    p = Field(p, r.PositionSum, ',');
    p = Field(p, r.TurnedAway, '\n');
    out.append(row, static_cast<size_t>(p - row));
}

void AppendTraceRows(std::string& out, const std::vector<TTraceRow>& rows, uint64_t point) {
    const std::string pointColumn = point ? std::to_string(point) + "," : std::string();
    for (const TTraceRow& row : rows) {
        out += pointColumn;
        AppendTraceRow(out, row);
    }
}

void AppendTraceRow(std::string& out, uint32_t replication, int32_t tick, const TSimState& state,
                    const TMinuteReport& minute) {
    AppendTraceRow(out, TraceRowOf(replication, tick, state, minute));
}

void AppendTraceRow(std::string& out, uint32_t replication, int32_t tick, const TSimState& state) {
    TMinuteReport minute;
    minute.PositionSum = PositionSum(state);
    AppendTraceRow(out, replication, tick, state, minute);
}
