// SPDX-License-Identifier: MIT
// The module halvorne: the engine and the experiment library for notebooks and scripts.

#include <pybind11/pybind11.h>

#include "py_runs.h"
#include "py_scenario.h"
#include "py_simulation.h"
#include "py_trace.h"

#ifndef HALVORNE_VERSION
// A build that passes no version still compiles, and the module then reports "unknown" as its
// __version__.
#define HALVORNE_VERSION "unknown"
#endif

PYBIND11_MODULE(halvorne, module) {
    // Checked before anything is bound: the throw makes Python's import statement raise
    // ImportError, so no notebook gets a trace table whose column names and fields disagree.
    if (!TraceColumnsMatchHeader()) throw py::import_error("halvorne: the trace's columns differ from its header");
    module.doc() = R"(Halvorne Simulation for notebooks and scripts.

One day of traffic on a road with a pedestrian crossing, minute by minute,
and many days of it, with the numbers halvorne-batch gives for the same
arguments:

    import halvorne
    sc = halvorne.Scenario.load("examples/example.Sim")
    sc["CrossingTime"] = 5
    days = halvorne.run_days(sc, 1000, seed=42)       # --days
    hours = halvorne.run_hours(sc, 100, seed=42)      # --hourly
    minutes = halvorne.trace(sc, seed=42)             # --trace
    summary = halvorne.sweep(sc, vary={"CrossingTime": range(3, 11)},
                             days=100, seed=42)       # --vary, --format csv
    sim = halvorne.Simulation(sc, 42)                 # a day, minute by minute
    report = sim.tick()

Tables are pandas DataFrames, or numpy structured arrays where pandas is not
installed.)";
    // The macro has to expand to a string literal, which becomes a Python str here; a bare 1.2
    // would give a float.
    module.attr("__version__") = HALVORNE_VERSION;
    BindScenario(module);
    BindSimulation(module);
    BindRuns(module);
}
