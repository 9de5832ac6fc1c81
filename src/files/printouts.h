// SPDX-License-Identifier: MIT
#pragma once
// The two plain-text print-outs on the default printer, each one print job.

#include <cstddef>  // sim_types.h uses size_t without including it

#include "sim_types.h"
#include "work_file.h"

// Header line and one line per hour: hour, TAB, Cars, TAB, TAB, People; CR LF each.
void PrintDemandTable(TWorkFile& file, const TDaySchedule& schedule);

// Seven lines: label, TABs, ":", TAB, value; the averages rounded half to even.
void PrintStatistics(TWorkFile& file, const TSimStats& stats);
