// SPDX-License-Identifier: MIT
#pragma once
// The module's long calls, run_days, run_hours, trace and sweep: many days of a scenario on the
// worker threads of the experiment library, with the batch runner's numbers, its --days,
// --hourly and --trace rows and its sweep's CSV long form, as tables. They run without the
// interpreter's lock and stop on Ctrl-C once each worker has finished its day.

#include <pybind11/pybind11.h>

namespace py = pybind11;

void BindRuns(py::module_& module);
