// SPDX-License-Identifier: MIT
#pragma once
// The tables of --days (a row a day) and --hourly (24 rows a day), as CSV.

#include <cstdint>
#include <string>
#include <vector>

#include "results/figures.h"

// --days: "point,<varied>,replication,seed,<daily figure keys>".
std::string DaysHeader(const std::vector<std::string>& variedNames);
// One row of --days; `values` are the point's varied value texts.
void AppendDayRow(std::string& out, uint64_t point, const std::vector<std::string>& values, uint32_t replication,
                  uint32_t seed, const TDailyValues& day);

// --hourly: "point,<varied>,replication,hour,<hourly columns>".
std::string HoursHeader(const std::vector<std::string>& variedNames);
// The 24 rows of one day.
void AppendHourRows(std::string& out, uint64_t point, const std::vector<std::string>& values, uint32_t replication,
                    const THourlyValues& hours);
