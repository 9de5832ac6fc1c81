// SPDX-License-Identifier: MIT
#pragma once
// halvorne.Simulation: one day of a scenario stepped minute by minute, exactly as a day of
// halvorne-batch runs with the same seed, and halvorne.MinuteReport, what a minute did.

#include <pybind11/pybind11.h>

namespace py = pybind11;

void BindSimulation(py::module_& module);
