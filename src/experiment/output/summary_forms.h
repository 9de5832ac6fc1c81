// SPDX-License-Identifier: MIT
#pragma once
// What a run reports: the summary in its text, JSON and CSV forms.

#include <cstdint>
#include <string>
#include <vector>

#include "plan/run_description.h"
#include "results/figures.h"
#include "results/summary.h"

// The long forms (version 2, table text, long CSV) serve a sweep (by --vary or a design table)
// or a run by the hour; a plain run keeps the forms of version 1.
bool UsesSweepForms(const TRunDescription& run);

std::string SummaryText(const TSweepSummary& summary);
// With `version2`, a plain run too gets the JSON of version 2 and the long CSV (one point, no
// varied values), so a reader needs one schema; the text form is the same either way.
std::string SummaryJson(const TSweepSummary& summary, bool version2 = false);
std::string SummaryCsv(const TSweepSummary& summary, bool version2 = false);

// The line an interrupted run adds to its summary: "interrupted after N of M days".
std::string InterruptedLine(const TSweepSummary& summary);
