// SPDX-License-Identifier: MIT
#include "trace.h"

#include <array>
#include <cstring>
#include <type_traits>

#include "decimal_text.h"
#include "simulation.h"

namespace {

// Longer than any row: 20 fields of at most 24 characters (a double's shortest text) and
// their separators, and the room a writer may use beyond the last.
constexpr size_t RowRoom = size_t{20} * 25 + DecimalRoom;

// "0," to "99," in the low bytes of a word, with the text's length in the top byte.
constexpr auto SmallFields = [] {
    std::array<uint32_t, 100> fields{};
    for (uint32_t k = 0; k < 100; ++k) {
        const uint32_t text = k < 10 ? ('0' + k) | uint32_t{','} << 8
                                     : ('0' + k / 10) | ('0' + k % 10) << 8 | uint32_t{','} << 16;
        fields[k] = text | (k < 10 ? 2u : 3u) << 24;
    }
    return fields;
}();

// Writes `value` and `separator` at `p`; returns the end.
template <class T>
char* Field(char* p, T value, char separator) {
    if constexpr (std::is_floating_point_v<T>) {
        p = WriteShortest(p, value);
    } else {
        // Most fields hold 0 to 99, one digit or two at random from row to row: one store,
        // with no branch on the digits.
        if (separator == ',' && static_cast<uint64_t>(value) < 100) {
            const uint32_t field = SmallFields[static_cast<size_t>(value)];
            std::memcpy(p, &field, sizeof field);
            return p + (field >> 24);
        }
        p = WriteDecimal(p, value);
    }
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

namespace {

// Writes the row, ending in LF, at `p`, which has RowRoom bytes of room; returns its end.
char* WriteRow(char* p, const TTraceRow& r) {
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
    return Field(p, r.TurnedAway, '\n');
}

}  // namespace

void AppendTraceRow(std::string& out, const TTraceRow& r) {
    // The row is made in a buffer of its own and appended whole: one copy, not one per field.
    char row[RowRoom];
    out.append(row, static_cast<size_t>(WriteRow(row, r) - row));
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
