// SPDX-License-Identifier: MIT
#pragma once
// A scenario file as halvorne-batch takes it: exactly 54 lines, each one integer text of at
// most 32 characters, line ends CR LF or LF (mixed allowed, the last one optional), nothing
// after line 54. The window's Load reads more leniently; a batch run must not guess.

#include <string>
#include <string_view>

#include "expected.h"
#include "sim_types.h"

inline constexpr size_t ScenarioLineLength = 32;

// Reads `bytes` into `params` (lines 1 to 6, member order) and `schedule` (lines 7 to 54, Cars
// then People of each hour). A value is what the program's reader gives for the same line.
// On a problem nothing is stored and the first one is given, with the line it concerns (0 for
// the file as a whole).
// `cut` says that `bytes` are only the start of a longer file.
TExpected<void> ReadStrictScenario(std::string_view bytes, TSimParams& params, TDaySchedule& schedule,
                                   bool cut = false);
