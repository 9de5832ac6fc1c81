// SPDX-License-Identifier: MIT
#pragma once
// The per-minute record of a run as CSV rows, shared by the batch runner and the day chart.

#include <cstdint>
#include <string>
#include <string_view>

#include "minute_report.h"
#include "sim_types.h"

// The header line, without its line end.
std::string_view TraceHeader();

// Appends one row for the state after tick `tick` (1..1440) of day `replication`, ending in LF.
// Averages are written in the shortest text that reads back as the same double.
void AppendTraceRow(std::string& out, uint32_t replication, int32_t tick, const TSimState& state);
// The same, with the position sum taken from the tick's minute report instead of the road.
void AppendTraceRow(std::string& out, uint32_t replication, int32_t tick, const TSimState& state,
                    const TMinuteReport& minute);
