// SPDX-License-Identifier: MIT
#pragma once
// The program's start and what every window shares: the random generator, the printer
// and the way the program ends.

#include <functional>

#include "random_source.h"

class TPrinterDevice;

// The program's one generator; the main window seeds it from the clock when it is created.
TMersenneRandom& ProgramRandom();

// Creates the main window, the colours dialog and the simulation window in this order.
// Each program-wide reference is set before its window's creation handler runs; an error
// in a creation handler is shown and the start goes on.
void CreateForms();

// The printer device the main window's text channel prints on: the program's start hands it
// the system's default printer; with none (nullptr, the default) printing fails as when there is
// no default printer. Takes effect for windows created afterwards.
void SetProgramPrinter(TPrinterDevice* printer);
TPrinterDevice* ProgramPrinter();

// Ends the process at once, after flushing the standard streams: no further handler runs.
void EndProgram();
// Replaces what EndProgram does (tests); an empty function brings back the real ending.
void SetEndProgram(std::function<void()> end);
