#include "trace.h"

#include <charconv>

#include "simulation.h"

namespace {

template <class T>
void AppendNumber(std::string& out, T value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

}  // namespace

std::string_view TraceHeader() {
    return "replication,tick,hour,minute,vehicles,cars,buses,lorries,people,countdown,crossing_active,"
           "total_vehicles,max_time,avg_time,max_vehicles,avg_vehicles,max_length,avg_length,position_sum,"
           "turned_away";
}

void AppendTraceRow(std::string& out, uint32_t replication, int32_t tick, const TSimState& state) {
    const TSimStats& s = state.Stats;
    const auto field = [&out](auto value) {
        AppendNumber(out, value);
        out.push_back(',');
    };
    field(replication);
    field(tick);
    field(state.Hour);
    field(state.Minute);
    field(state.LastVehicle + 1);
    field(state.CarCount);
    field(state.BusCount);
    field(state.LorryCount);
    field(state.LastPerson + 1);
    field(state.CrossingCountdown);
    field(state.CrossingActive ? 1 : 0);
    field(s.TotalVehicles);
    field(s.MaxTimeOnRoad);
    field(s.AvgTimeOnRoad);
    field(s.MaxVehiclesOnRoad);
    field(s.AvgVehiclesOnRoad);
    field(s.MaxTotalLength);
    field(s.AvgTotalLength);
    field(PositionSum(state));
    AppendNumber(out, state.TurnedAwayVehicles);
    out.push_back('\n');
}
