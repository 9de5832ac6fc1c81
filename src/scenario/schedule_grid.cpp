// SPDX-License-Identifier: MIT
#include "schedule_grid.h"

#include <algorithm>

#include "rounding.h"
#include "typed_number.h"

namespace {

// Moves a day's demand between the text cells of the grid and the schedule. The check reads the
// cells into the schedule, warns once, and then writes the cells anew from the schedule, so a
// refused text gives way to the value kept. Grid column c belongs to schedule entry c - 1, because
// column 0 holds the headings.
constexpr int CarsRow = 1;
constexpr int PeopleRow = 2;

// Reads one value cell; `value` is the schedule's value for it and receives the result.
TInputErrors ReadCell(const std::string& text, int32_t& value, char decimalSeparator) {
    TInputErrors flags = 0;
    // An empty cell ends as 0 and drops the schedule's old value, unlike an empty parameter box,
    // which keeps it.
    int64_t result = 0;
    if (!text.empty()) {
        // The schedule's own value goes in as the current one, so a malformed text returns it, and
        // it then passes the same range test as a typed value.
        const TConvertedNumber converted = ConvertTypedNumber(text, value, decimalSeparator);
        result = converted.Value;
        flags |= converted.Flags;
    }
    if (result < MinHourlyDemand || result > MaxHourlyDemand) {
        flags |= ieOutOfRange;
        result = 0;
    }
    value = static_cast<int32_t>(result);
    return flags;
}

}  // namespace

void LabelScheduleGrid(TScheduleCells& cells) {
    cells[0][0] = "Hours";
    cells[0][CarsRow] = "Cars";
    cells[0][PeopleRow] = "People";
    for (size_t c = 1; c <= HoursPerDay; ++c) cells[c][0] = std::to_string(c);
}

void ScheduleToGrid(const TDaySchedule& schedule, TScheduleCells& cells) {
    for (size_t c = 1; c <= HoursPerDay; ++c) {
        cells[c][CarsRow] = std::to_string(schedule[c - 1].Cars);
        cells[c][PeopleRow] = std::to_string(schedule[c - 1].People);
    }
}

void FillBlankCells(TScheduleCells& cells) {
    // push_back rather than = "0": GCC 12 at -O3 gives a false -Wrestrict on assigning a literal here.
    const auto fill = [](std::string& cell) {
        if (cell.empty()) cell.push_back('0');
    };
    for (size_t c = 1; c <= HoursPerDay; ++c) {
        fill(cells[c][CarsRow]);
        fill(cells[c][PeopleRow]);
    }
}

TInputErrors ReadScheduleGrid(const TScheduleCells& cells, TDaySchedule& schedule, char decimalSeparator) {
    TInputErrors flags = 0;
    for (size_t h = 0; h < HoursPerDay; ++h) {
        flags |= ReadCell(cells[h + 1][CarsRow], schedule[h].Cars, decimalSeparator);
        flags |= ReadCell(cells[h + 1][PeopleRow], schedule[h].People, decimalSeparator);
    }
    return flags;
}

void CheckScheduleGrid(TScheduleCells& cells, TDaySchedule& schedule, TInputErrors& inputErrors,
                       TWarningDisplay& display, char decimalSeparator) {
    inputErrors = 0;
    inputErrors = ReadScheduleGrid(cells, schedule, decimalSeparator);
    // At this point the cells still hold the typed texts; they are overwritten just after.
    if (inputErrors != 0) ShowInputErrors(inputErrors, display);
    ScheduleToGrid(schedule, cells);
}

void ClearSchedule(TDaySchedule& schedule, TScheduleCells& cells) {
    for (THourDemand& hour : schedule) hour = THourDemand{0, 0};
    ScheduleToGrid(schedule, cells);
}

TScheduleGridSizes SizeScheduleGrid(const TScheduleCells& cells, const TTextMeasure& measure) {
    TScheduleGridSizes sizes{};
    const int hourWidth = measure("9999").Width;
    for (size_t c = 1; c <= HoursPerDay; ++c) sizes.ColumnWidths[c] = hourWidth;

    // Measures the texts now in column 0, so LabelScheduleGrid must have run before.
    const int widestHeading =
        std::max({measure(cells[0][0]).Width, measure(cells[0][1]).Width, measure(cells[0][2]).Width});
    // A widest heading of 42 pixels gives 50.4, which becomes 50.
    sizes.ColumnWidths[0] = static_cast<int>(RoundHalfEven(1.2 * widestHeading));

    const int lineHeight =
        measure("abcdeffghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890").Height;
    sizes.RowHeights[0] = static_cast<int>(RoundHalfEven(1.2 * lineHeight));
    sizes.RowHeights[1] = sizes.RowHeights[0];
    sizes.RowHeights[2] = sizes.RowHeights[0];
    return sizes;
}
