// SPDX-License-Identifier: MIT
#pragma once
// halvorne.Scenario: the six parameters and the demand table, read and set by the names --set
// uses, loaded and saved as scenario files. A Scenario always holds values within the
// program's checks: a value that would break one is refused and changes nothing.

#include <pybind11/pybind11.h>

#include <string>

#include "plan/experiment_plan.h"
#include "sim_types.h"

namespace py = pybind11;

struct TPyScenario {
    TSimParams Params;
    TDaySchedule Schedule{};  // zero demand, as the main window starts
    std::string Path;         // the file it was loaded from or last saved to, as given; empty: none

    // The scenario as a run takes it; the file is named "unsaved" when there is none.
    TBaseScenario Base() const;
};

void BindScenario(py::module_& module);
