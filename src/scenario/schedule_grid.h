// SPDX-License-Identifier: MIT
#pragma once
// The demand schedule as the main window's 25 x 3 grid of text cells.

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "input_errors.h"
#include "sim_types.h"

// Cell texts indexed [column][row]. Column 0 and row 0 are headings; column h + 1 holds
// hour h with Cars in row 1 and People in row 2.
inline constexpr int ScheduleGridColumns = static_cast<int>(HoursPerDay) + 1;
inline constexpr int ScheduleGridRows = 3;
using TScheduleCells = std::array<std::array<std::string, ScheduleGridRows>, ScheduleGridColumns>;

// Writes the headings: "Hours", "Cars", "People" in column 0 and "1".."24" in row 0.
void LabelScheduleGrid(TScheduleCells& cells);

// Writes the 48 value cells from the schedule; headings untouched.
void ScheduleToGrid(const TDaySchedule& schedule, TScheduleCells& cells);

// Puts "0" into every empty value cell. A cell of spaces is not empty.
void FillBlankCells(TScheduleCells& cells);

// Reads the 48 value cells into `schedule` (Cars then People, hour by hour) and gives the
// union of their flags: an empty cell is 0; a malformed one keeps the schedule's value; a
// value outside MinHourlyDemand..MaxHourlyDemand (full width) becomes 0 with ieOutOfRange. Cells untouched.
TInputErrors ReadScheduleGrid(const TScheduleCells& cells, TDaySchedule& schedule, char decimalSeparator = '.');

// The whole grid check: `inputErrors` := ReadScheduleGrid, one warning for the whole grid
// if it is not 0, then the cells rewritten from the schedule.
void CheckScheduleGrid(TScheduleCells& cells, TDaySchedule& schedule, TInputErrors& inputErrors,
                       TWarningDisplay& display, char decimalSeparator = '.');

// Sets all 48 values to 0 and rewrites the value cells.
void ClearSchedule(TDaySchedule& schedule, TScheduleCells& cells);

struct TTextSize {
    int Width;   // pixels
    int Height;  // pixels
};
// Measures a text in the main window's current font.
using TTextMeasure = std::function<TTextSize(const std::string&)>;

struct TScheduleGridSizes {
    std::array<int, ScheduleGridColumns> ColumnWidths;  // pixels
    std::array<int, ScheduleGridRows> RowHeights;       // pixels
};

// Column 0: 1.2 x the widest heading of column 0; columns 1..24: the width of "9999";
// every row: 1.2 x the height of a line of letters and digits. Rounded ties to even.
TScheduleGridSizes SizeScheduleGrid(const TScheduleCells& cells, const TTextMeasure& measure);
