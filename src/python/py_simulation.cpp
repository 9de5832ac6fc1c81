// SPDX-License-Identifier: MIT
#include "py_simulation.h"

#include <pybind11/numpy.h>

#include <cstdio>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "minute_report.h"
#include "py_scenario.h"
#include "py_trace.h"
#include "py_values.h"
#include "random_source.h"
#include "run/day_run.h"
#include "simulation.h"
#include "trace.h"

using namespace pybind11::literals;

namespace {

// What minute `Tick` of the day did, as the engine told it.
struct TPyMinute {
    // Counted from 1: a default report holds 0, and TPySimulation::Tick fills in the number once
    // the engine has run the minute.
    int32_t Tick = 0;
    // Copied from the simulation's own report after the pointer to the leaving times was cleared,
    // so a report kept in Python holds no pointer into memory that is gone.
    TMinuteReport Report;          // its LeavingTimes unset: they are in Leaving
    std::vector<int32_t> Leaving;  // the TimeOnRoad of each vehicle that left, in order of leaving
};

// One readable field of a minute's report. The attributes, as_dict and the repr are built from the
// same entries, so a field added to the table below turns up in all three. Get is a plain function
// pointer, so the lambdas in the table must not capture anything.
struct TMinuteField {
    const char* Name;
    const char* Doc;
    py::object (*Get)(const TPyMinute& m);
};

// Gives the getters below one return type, py::object, whatever integer type the report uses for a
// count. Getters that return something else, such as the bool and the array, have to state
// py::object as their return type themselves, or they would not convert to the function pointer.
template <class T>
py::object Number(T value) {
    return py::int_(value);
}

// The order here is the order of as_dict and of the repr. The names become Python attributes and
// dict keys, so renaming one breaks scripts that read it.
const TMinuteField MinuteFields[] = {
    {"tick", "The minute of the day this report is of, 1 to 1440.", [](const TPyMinute& m) { return Number(m.Tick); }},
    {"cars_entered", "Cars that entered the road.", [](const TPyMinute& m) { return Number(m.Report.Entered[vkCar]); }},
    {"buses_entered", "Buses that entered the road.",
     [](const TPyMinute& m) { return Number(m.Report.Entered[vkBus]); }},
    {"lorries_entered", "Lorries that entered the road.",
     [](const TPyMinute& m) { return Number(m.Report.Entered[vkLorry]); }},
    {"vehicles_entered", "Vehicles of all kinds that entered the road.",
     [](const TPyMinute& m) { return Number(m.Report.VehiclesEntered()); }},
    {"vehicles_turned_away", "Arriving vehicles that found the vehicle table full.",
     [](const TPyMinute& m) { return Number(m.Report.VehiclesTurnedAway); }},
    {"vehicles_after_arrivals", "Vehicles on the road after the arrivals, before anything moved.",
     [](const TPyMinute& m) { return Number(m.Report.VehiclesAfterArrivals); }},
    {"traffic_held", "Whether the crossing held the traffic: its flag stood and the road had a vehicle.",
     [](const TPyMinute& m) -> py::object { return py::bool_(m.Report.TrafficHeld); }},
    {"vehicles_left", "Vehicles that left at the far end.",
     [](const TPyMinute& m) { return Number(m.Report.VehiclesLeft); }},
    {"time_on_road_left", "The summed time on the road of the vehicles that left, in minutes.",
     [](const TPyMinute& m) { return Number(m.Report.TimeOnRoadLeft); }},
    {"leaving_times", "The time on the road of each vehicle that left, in order of leaving (an int32 array).",
     [](const TPyMinute& m) -> py::object {
         // Given no owner object, array_t copies the numbers, so the array stays valid after the
         // report is gone and writing to it does not change the report. A minute in which nobody
         // left gives an array of length 0.
         return py::array_t<int32_t>(static_cast<py::ssize_t>(m.Leaving.size()), m.Leaving.data());
     }},
    {"people_arrived", "People who joined the queue at the crossing.",
     [](const TPyMinute& m) { return Number(m.Report.PeopleArrived); }},
    {"people_turned_away", "Arriving people who found the queue full.",
     [](const TPyMinute& m) { return Number(m.Report.PeopleTurnedAway); }},
    {"queue_before_crossing", "People waiting after the arrivals, before any crossing.",
     [](const TPyMinute& m) { return Number(m.Report.QueueBeforeCrossing); }},
    {"people_crossed", "People who crossed together this minute.",
     [](const TPyMinute& m) { return Number(m.Report.PeopleCrossed); }},
    {"vehicles_on_road", "Vehicles on the road as the minute left it.",
     [](const TPyMinute& m) { return Number(m.Report.VehiclesOnRoad); }},
    {"total_length", "The summed length of the vehicles on the road as the minute left it.",
     [](const TPyMinute& m) { return Number(m.Report.TotalLength); }},
    {"position_sum", "The summed position of the vehicles on the road as the minute left it.",
     [](const TPyMinute& m) { return Number(m.Report.PositionSum); }},
    {"people_waiting", "People waiting at the crossing as the minute left it.",
     [](const TPyMinute& m) { return Number(m.Report.PeopleWaiting); }},
};

// Builds a new dict on each call by running every getter; changing the dict leaves the report as
// it was. Keys keep the order of the table, as Python dicts keep insertion order.
py::dict MinuteDict(const TPyMinute& m) {
    py::dict fields;
    for (const TMinuteField& f : MinuteFields) fields[f.Name] = f.Get(m);
    return fields;
}

// Holds everything one day needs: its own copy of the scenario, the engine's state, the generator
// and the last minute's report. Tick is the one method that moves the day on; Done, Day and
// TraceRow just read what it left. The generator's draws carry over from minute to minute, so a
// day cannot be rewound: to repeat it, build a new object with the same scenario and seed.
class TPySimulation {
public:
    // Params and Schedule are copied by value, so the Python scenario may be changed or freed
    // while the day is still being stepped. State and Random are created in the initializer list,
    // which is why the body can already use the state.
    TPySimulation(const TPyScenario& scenario, uint32_t seed)
        : Seed(seed),
          Params(scenario.Params),
          Schedule(scenario.Schedule),
          State(std::make_unique<TSimState>()),
          Random(std::make_unique<TMersenneRandom>(seed)) {
        // A day as RunDay starts it: a fresh state, the crossing flag down, a reset.
        State->CrossingActive = false;
        ResetSimulation(*State);
    }

    // Runs the engine for one minute and returns a report that stands on its own. The same report
    // stays behind in Last, where TraceRow reads it.
    TPyMinute Tick() {
        // Checked before the engine is touched, so a call after the last minute raises and leaves
        // the state, the generator and the minute count as they were.
        if (Done()) {
            PyErr_SetString(PyExc_RuntimeError, "the day is over: all 1440 minutes have run");
            throw py::error_already_set();
        }
        TPyMinute minute;
        // The engine gets a pointer to the vector of this call's report, so the leaving times go
        // straight into the object that is returned. The vector starts empty each minute, so times
        // of earlier minutes cannot mix in.
        Last.LeavingTimes = &minute.Leaving;
        SimulationTick(*State, Params, Schedule, *Random, &Last);
        // The vector belongs to the local report, which is handed to the caller; the pointer has
        // to be cleared before Last is copied below, or both copies would keep an address that
        // soon means nothing.
        Last.LeavingTimes = nullptr;
        // Incremented first and then stored: the first call gives tick 1 and the last one 1440,
        // while Minutes is the number of minutes finished.
        minute.Tick = ++Minutes;
        minute.Report = Last;
        return minute;
    }

    // Equality is enough, since Minutes grows by one at a time and Tick refuses to go past
    // TicksPerDay.
    bool Done() const { return Minutes == TicksPerDay; }
    const TSimState& Day() const { return *State; }  // the state as the last minute left it

    // The row --trace writes after this minute, without its replication.
    py::dict TraceRow() const {
        // The 0 stands in the place of the replication, which a single day does not have; the loop
        // below leaves that column out. Before the first tick this passes minute 0 and a default
        // report.
        const TTraceRow row = TraceRowOf(0, Minutes, *State, Last);
        py::dict fields;
        // Starts at 1 because column 0 is the replication. That leaves 19 of the 20 columns, tick
        // first. If the order of TraceColumns changes, the replication has to stay in front or
        // this start has to change too.
        for (size_t i = 1; i < TraceColumns.size(); ++i)
            fields[TraceColumns[i].Name] = std::visit(
                [&row](auto member) -> py::object {
                    // The visitor is compiled once for each kind of member pointer in the variant.
                    // The double columns become Python floats and the three integer kinds become
                    // ints, so a whole-valued average such as 3.0 still reads as a float.
                    if constexpr (std::is_floating_point_v<std::decay_t<decltype(row.*member)>>)
                        return py::float_(row.*member);
                    else
                        return py::int_(row.*member);
                },
                TraceColumns[i].Member);
        return fields;
    }

    uint32_t Seed;
    // Both the count of finished minutes and the tick number of the last one; Python can read it
    // but not set it.
    int32_t Minutes = 0;

private:
    TSimParams Params;
    TDaySchedule Schedule;
    std::unique_ptr<TSimState> State;  // large: on the heap
    std::unique_ptr<TMersenneRandom> Random;
    // Tick passes this same object to the engine every minute and copies it into the report it
    // returns. TraceRow needs it because the state alone does not make up a trace row.
    TMinuteReport Last;  // of the last minute; none before the first
};

// Copies the figures into a new dict, so a dict taken earlier keeps its numbers while the day goes
// on.
py::dict Stats(const TSimStats& s) {
    py::dict stats;
    stats["total_vehicles"] = s.TotalVehicles;
    stats["max_time_on_road"] = s.MaxTimeOnRoad;
    stats["avg_time_on_road"] = s.AvgTimeOnRoad;
    stats["max_vehicles_on_road"] = s.MaxVehiclesOnRoad;
    stats["avg_vehicles_on_road"] = s.AvgVehiclesOnRoad;
    stats["max_total_length"] = s.MaxTotalLength;
    stats["avg_total_length"] = s.AvgTotalLength;
    return stats;
}

// Pads both numbers to two digits: hour 7 and minute 5 give 07:05. The end of the day shows as
// 24:00, not 00:00, so it can be told from the start.
std::string Clock(int32_t hour, int32_t minute) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", static_cast<int>(hour), static_cast<int>(minute));
    return text;
}

}  // namespace

void BindSimulation(py::module_& module) {
    // Has to run before an array of TVehicle is made, since pybind11 looks up the registered dtype
    // at that point and throws when there is none. The quoted names are the field names Python
    // code indexes by.
    PYBIND11_NUMPY_DTYPE_EX(TVehicle, Kind, "kind", Position, "position", TimeOnRoad, "time_on_road");

    py::class_<TPyMinute> minute(module, "MinuteReport", R"(What one minute of a day did, as the engine told it.

Simulation.tick() returns one. Its fields are read as attributes, or all at
once with as_dict(); the counts are of that minute only, the road and queue
fields as the minute left them.)");
    // Each property captures the getter by value, so it does not depend on the loop variable. The
    // name and doc are string literals and outlive the loop as well.
    for (const TMinuteField& f : MinuteFields)
        minute.def_property_readonly(
            f.Name, [get = f.Get](const TPyMinute& m) { return get(m); }, f.Doc);
    minute.def("as_dict", &MinuteDict, "Every field of the report as a dict, in the order of the attributes.");
    minute.def("__repr__", [](const TPyMinute& m) {
        std::string text = "<halvorne.MinuteReport";
        for (const TMinuteField& f : MinuteFields)
            text += std::string(" ") + f.Name + "=" + std::string(py::repr(f.Get(m)));
        return text + ">";
    });

    py::class_<TPySimulation>(module, "Simulation", R"(One day of a scenario, stepped minute by minute.

Simulation(scenario, seed) starts the day at 00:00 with the program's
generator seeded with `seed` (0 to 4294967295): the same day that
halvorne-batch runs as day r with the seed S + r, so that stepping it gives
exactly the rows of `halvorne-batch --trace` for that seed. tick() runs one
minute and returns its MinuteReport; after 1440 minutes the day is done.
Iterating over a Simulation ticks the minutes left:

    sim = halvorne.Simulation(sc, 42)
    for report in sim:
        if report.traffic_held: ...
    sim.stats["total_vehicles"]

The scenario is copied: changing it later does not change the day.)")
        .def(py::init([](const TPyScenario& scenario, const py::object& seed) {
                 // The range check comes before the narrowing, so the cast loses nothing:
                 // 4294967295 is accepted, while 4294967296 or -1 raises ValueError instead of
                 // wrapping round to another seed.
                 return std::make_unique<TPySimulation>(
                     scenario, static_cast<uint32_t>(WholeArgument(seed, "seed", 0, UINT32_MAX)));
             }),
             "scenario"_a, "seed"_a, "A day of `scenario` with the generator seeded with `seed`, at 00:00.")
        .def("tick", &TPySimulation::Tick, R"(Runs one minute: the clock, then the vehicles (arrivals,
movement, exits), then the people (arrivals, the crossing), and returns
what it did as a MinuteReport. RuntimeError once the day is done.)")
        .def("__iter__", [](py::object self) { return self; })
        .def("__next__",
             [](TPySimulation& s) {
                 // Ends a for loop in the usual way; without this check Tick would raise its
                 // RuntimeError out of the loop. As __iter__ returns the object itself, a second
                 // loop goes on from the current minute, and after a full day it ends at once.
                 if (s.Done()) throw py::stop_iteration();
                 return s.Tick();
             })
        .def_readonly("seed", &TPySimulation::Seed, "The seed of the day's generator.")
        .def_readonly("minutes", &TPySimulation::Minutes, "Minutes run so far, 0 to 1440.")
        .def_property_readonly("day_done", &TPySimulation::Done, "Whether all 1440 minutes have run.")
        .def_property_readonly(
            "clock", [](const TPySimulation& s) { return py::make_tuple(s.Day().Hour, s.Day().Minute); },
            "The clock as (hour, minute): (0, 0) at the start, (24, 0) when the day is done.")
        .def_property_readonly(
            "vehicles",
            [](const TPySimulation& s) {
                const TSimState& state = s.Day();
                // LastVehicle is the index of the last vehicle in use, so one more is the count,
                // and an empty road gives length 0. With no owner passed, the entries are copied
                // and later ticks do not alter the array.
                return py::array_t<TVehicle>(static_cast<py::ssize_t>(state.LastVehicle + 1), state.Vehicles.Data());
            },
            R"(The vehicles on the road in road order, the lead first, as a numpy
structured array with the int32 fields kind (0 car, 1 bus, 2 lorry),
position (from the start of the road to the rear end) and time_on_road
(minutes, counting the entry minute). A copy.)")
        .def_property_readonly(
            "people_waiting", [](const TPySimulation& s) { return s.Day().LastPerson + 1; },
            "The number of people waiting at the crossing.")
        .def_property_readonly(
            "wait_times",
            [](const TPySimulation& s) {
                const TSimState& state = s.Day();
                // Takes just the part of the table in use, LastPerson + 1 entries, and copies it:
                // with LastPerson at 2 the array has three waiting times.
                return py::array_t<int32_t>(static_cast<py::ssize_t>(state.LastPerson + 1), state.WaitTimes.data());
            },
            "How long each person waiting has waited, in minutes, first arrival first (an int32 array).")
        .def_property_readonly(
            "cars", [](const TPySimulation& s) { return s.Day().CarCount; }, "Cars that entered since 00:00.")
        .def_property_readonly(
            "buses", [](const TPySimulation& s) { return s.Day().BusCount; }, "Buses that entered since 00:00.")
        .def_property_readonly(
            "lorries", [](const TPySimulation& s) { return s.Day().LorryCount; }, "Lorries that entered since 00:00.")
        .def_property_readonly(
            "crossing_countdown", [](const TPySimulation& s) { return s.Day().CrossingCountdown; },
            "Minutes until the people cross; -1 when no countdown runs.")
        .def_property_readonly(
            "crossing_active", [](const TPySimulation& s) { return s.Day().CrossingActive; },
            "Whether the next minute with traffic stops before the crossing.")
        .def_property_readonly(
            "turned_away_vehicles", [](const TPySimulation& s) { return s.Day().TurnedAwayVehicles; },
            "Arriving vehicles that found the vehicle table full, since 00:00.")
        .def_property_readonly(
            "turned_away_people", [](const TPySimulation& s) { return s.Day().TurnedAwayPeople; },
            "Arriving people who found the queue full, since 00:00.")
        .def_property_readonly(
            "stats", [](const TPySimulation& s) { return Stats(s.Day().Stats); },
            R"(The seven running statistics of the simulation window and its print-out, by
the keys of halvorne-batch's figures: total_vehicles, max_time_on_road,
avg_time_on_road, max_vehicles_on_road, avg_vehicles_on_road,
max_total_length, avg_total_length. The averages are the program's halving
averages.)")
        .def("trace_row", &TPySimulation::TraceRow, R"(The row halvorne-batch --trace writes after this minute, as a
dict by the trace's column names, without replication: tick, hour,
minute, vehicles, cars, buses, lorries, people, countdown,
crossing_active, total_vehicles, max_time, avg_time, max_vehicles,
avg_vehicles, max_length, avg_length, position_sum, turned_away.)")
        .def("__repr__", [](const TPySimulation& s) {
            const TSimState& state = s.Day();
            // The indices become counts here too: LastVehicle 4 reads as 5 vehicles on the road.
            return "<halvorne.Simulation seed " + std::to_string(s.Seed) + " at " + Clock(state.Hour, state.Minute) +
                   ": " + std::to_string(state.LastVehicle + 1) + " vehicles on the road, " +
                   std::to_string(state.LastPerson + 1) + " people waiting>";
        });
}
