// SPDX-License-Identifier: MIT
// The design table's reader on any bytes. Whatever they hold, a refusal is one line as
// halvorne-batch prints it, with the line it concerns; an accepted table has a value of every
// column in each row, in rows of rising lines, reads back the same when written as CSV, and
// gives a plan whose points are its rows, every value of them held to the checks.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "plan/design_table.h"
#include "plan/experiment_plan.h"
#include "printable_text.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "design table: %s\n", what);
    std::abort();
}

bool Runnable(const TSimParams& p, const TDaySchedule& schedule) {
    for (const TScenarioField& f : ScenarioFields)
        if (p.*f.Member < f.Lowest || p.*f.Member > f.Highest) return false;
    if (p.LorryPercent + p.BusPercent > MaxPercentSum) return false;
    for (const THourDemand& h : schedule)
        if (h.Cars < MinHourlyDemand || h.Cars > MaxHourlyDemand || h.People < MinHourlyDemand ||
            h.People > MaxHourlyDemand)
            return false;
    return true;
}

// Tables of a few points are checked whole; larger ones cost too much for each input.
constexpr size_t CheckedPoints = 64;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const TExpected<TDesignTable> table = ParseDesignTable("d.csv", input);
    const auto lines = static_cast<int>(std::count(input.begin(), input.end(), '\n')) + 1;
    if (!table) {
        const TProblem& p = table.Problem();
        const std::string shown = PrintableText(p.Message);
        if (shown.empty() || shown.find_first_of("\r\n") != std::string::npos) Fail("a refusal that is not one line");
        if (p.Line < 1 || p.Line > lines) Fail("a refusal naming a line the file does not have");
        return 0;
    }
    const size_t rows = table->Rows();
    if (rows < 1 || rows > MaxPoints || table->Columns.empty()) Fail("a table without points or of too many");
    std::string csv;
    for (size_t c = 0; c < table->Columns.size(); ++c) {
        const TOverride& column = table->Columns[c];
        if (column.Values.size() != rows || column.FromLines.size() != rows) Fail("a row without every column");
        for (size_t r = 0; r < rows; ++r)
            if (column.FromLines[r] <= (r ? column.FromLines[r - 1] : 1) || column.FromLines[r] > lines)
                Fail("a row's line out of order or beyond the file");
        for (size_t before = 0; before < c; ++before)
            if (table->Columns[before].Name.Canonical == column.Name.Canonical) Fail("a name given twice");
        csv += (c ? "," : "") + column.Name.Canonical;
    }
    for (size_t r = 0; r < rows; ++r) {
        csv += "\n";
        for (size_t c = 0; c < table->Columns.size(); ++c) csv += (c ? "," : "") + table->Columns[c].Values[r].Text;
    }
    const TExpected<TDesignTable> back = ParseDesignTable("d.csv", csv);
    if (!back || back->Rows() != rows || back->Columns.size() != table->Columns.size())
        Fail("the table written as CSV reads as another table");
    for (size_t c = 0; c < table->Columns.size(); ++c)
        for (size_t r = 0; r < rows; ++r)
            if (back->Columns[c].Values[r].Text != table->Columns[c].Values[r].Text)
                Fail("a value written as CSV reads as another value");

    TExperimentPlan plan;
    if (!plan.SetDesign(*table)) Fail("a table refused by a plan without --set");
    if (plan.PointCount() != rows) Fail("a plan whose points are not the table's rows");
    if (rows > CheckedPoints) return 0;
    TBaseScenario base;
    base.FileName = "s.Sim";
    if (!CheckExperiment(plan, base)) return 0;
    for (uint64_t p = 1; p <= rows; ++p) {
        TSimParams params;
        TDaySchedule schedule{};
        PointScenario(plan, base, p, params, schedule);
        if (!Runnable(params, schedule)) Fail("a table its checks passed gives a point a value out of range");
    }
    return 0;
}
