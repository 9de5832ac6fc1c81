// SPDX-License-Identifier: MIT
#include "schedule_grid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "recording_display.h"

namespace {

// A labelled grid whose 48 value cells are empty, with the schedule behind it.
struct ScheduleGrid : ::testing::Test {
    // Indexed by column, then row. Column 0 holds the row headings and columns 1 to 24 the hours;
    // row 0 holds the column headings, row 1 the cars and row 2 the people.
    TScheduleCells Cells;
    TDaySchedule Schedule{};
    TInputErrors InputErrors = 0;
    TRecordingDisplay Display;

    ScheduleGrid() { LabelScheduleGrid(Cells); }

    // Takes an hour from 0 to 23 and skips the heading column, so CarsCell(0) is Cells[1][1], the
    // cell under the heading "1". The reference lets a test type into the cell as well as read it.
    std::string& CarsCell(int hour) { return Cells[static_cast<size_t>(hour) + 1][1]; }
    std::string& PeopleCell(int hour) { return Cells[static_cast<size_t>(hour) + 1][2]; }

    // Runs the check on the fixture's own members, so a test prepares Cells and Schedule first and
    // looks at the same members afterwards.
    void Check(char separator = '.') { CheckScheduleGrid(Cells, Schedule, InputErrors, Display, separator); }

    void ExpectEveryValueCell(const std::string& text) {
        for (int h = 0; h < 24; ++h) {
            EXPECT_EQ(CarsCell(h), text) << "hour " << h;
            EXPECT_EQ(PeopleCell(h), text) << "hour " << h;
        }
    }
    // Called after operations that rewrite values, to show that they stay inside the value cells.
    // The headings run from 1 to 24, one more than the hour index.
    void ExpectHeadings() {
        EXPECT_EQ(Cells[0][0], "Hours");
        EXPECT_EQ(Cells[0][1], "Cars");
        EXPECT_EQ(Cells[0][2], "People");
        for (int c = 1; c <= 24; ++c) EXPECT_EQ(Cells[static_cast<size_t>(c)][0], std::to_string(c));
    }
};

TEST_F(ScheduleGrid, LabelsHeadTheHoursFromOne) {
    ExpectHeadings();
    ExpectEveryValueCell("");
}

// The order in the struct is the reverse of the rows in the grid: {7, 3} means 7 people and 3
// cars, shown with the 3 on top. Filling hours 0 and 23 tests both ends of the column shift.
TEST_F(ScheduleGrid, ShowsCarsAbovePeople) {
    Schedule[0] = {7, 3};  // People, Cars
    Schedule[23] = {1000, 999};
    ScheduleToGrid(Schedule, Cells);
    EXPECT_EQ(CarsCell(0), "3");
    EXPECT_EQ(PeopleCell(0), "7");
    EXPECT_EQ(CarsCell(23), "999");
    EXPECT_EQ(PeopleCell(23), "1000");
    EXPECT_EQ(CarsCell(1), "0");
    ExpectHeadings();
}

// An empty cell means zero here, unlike an empty parameter box, which keeps its value. The 5 and 6
// set beforehand are therefore overwritten, and the grid then shows the zeros.
TEST_F(ScheduleGrid, BlankGridReadsAsZerosWithoutWarning) {
    for (THourDemand& hour : Schedule) hour = {5, 6};
    // A leftover word, to show that the check starts its flags afresh instead of adding to what
    // the caller passes in.
    InputErrors = 99;
    Check();
    EXPECT_EQ(InputErrors, 0);
    EXPECT_TRUE(Display.Warnings.empty());
    for (const THourDemand& hour : Schedule) {
        EXPECT_EQ(hour.People, 0);
        EXPECT_EQ(hour.Cars, 0);
    }
    ExpectEveryValueCell("0");
    ExpectHeadings();
}

// The two kinds of failure end differently: text that is no number keeps Previous, while a number
// outside 0 to 1000 gives 0. The range test also covers a kept value, so "abc" over a loaded 2000
// ends as 0 with 1 + 16 + 32 = 49.
struct TCellCase {
    std::string Text;
    int32_t Previous;  // the schedule's value for the cell before the check
    int32_t Value;
    TInputErrors Word;
    std::string Warning;
};

TEST_F(ScheduleGrid, EachCellKeepsAUsableValue) {
    const std::string ie = kIntegerExpected, real = kRealConverted, letter = kLetterFound, range = kOutOfRange;
    const TCellCase cases[] = {
        {"12.5", 30, 12, 5, ie + real},
        {"abc", 30, 30, 17, ie + letter},
        {"   ", 30, 30, 17, ie + letter},
        {"1000", 30, 1000, 0, ""},
        {"0", 30, 0, 0, ""},
        {"$3E8", 30, 1000, 0, ""},
        {"1001", 30, 0, 32, range},
        {"-5", 30, 0, 32, range},
        {"$FFFFFFFF", 30, 0, 32, range},
        {"4294967396", 30, 0, 37, ie + real + range},  // 2^32 + 100 must not wrap to 100
        {"1e30", 30, 30, 17, ie + letter},
        {"", 500, 0, 0, ""},
        {"abc", 2000, 0, 49, ie + letter + range},  // a loaded value out of range is not kept
    };
    for (const bool carsRow : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(carsRow ? "Cars" : "People") + " \"" + c.Text + "\"");
            TScheduleCells cells;
            LabelScheduleGrid(cells);
            TDaySchedule schedule{};
            // People 1 and Cars 2 differ, so a check that wrote into the wrong member of the hour
            // would show up in the neighbour test below.
            for (THourDemand& hour : schedule) hour = {1, 2};
            ScheduleToGrid(schedule, cells);
            int32_t& member = carsRow ? schedule[5].Cars : schedule[5].People;
            // Set after ScheduleToGrid, so the grid has not shown this number. A kept value can
            // then come from the schedule alone, not from a cell's earlier text.
            member = c.Previous;
            cells[6][carsRow ? 1 : 2] = c.Text;
            TInputErrors inputErrors = 0;
            TRecordingDisplay display;

            CheckScheduleGrid(cells, schedule, inputErrors, display);

            EXPECT_EQ(member, c.Value);
            EXPECT_EQ(inputErrors, c.Word);
            // A clean cell must lead to no warning at all, not to a warning with an empty text.
            EXPECT_EQ(display.Warnings, c.Warning.empty() ? std::vector<std::string>{}
                                                          : std::vector<std::string>{c.Warning});
            EXPECT_EQ(cells[6][carsRow ? 1 : 2], std::to_string(c.Value));
            EXPECT_EQ(carsRow ? schedule[5].People : schedule[5].Cars, carsRow ? 1 : 2);  // its neighbour untouched
        }
    }
}

// Flags from the cells are combined with a bitwise or, and one warning follows for the whole grid.
// Two cells of 2000 give 32, not 64, which would be the percentage flag. In the last case 5, 17, 0
// and 32 combine to 1 + 4 + 16 + 32 = 53.
TEST_F(ScheduleGrid, ManyFaultyCellsGiveOneWarningWithTheUnionOfFlags) {
    struct TGridCase {
        std::vector<std::pair<int, std::string>> Cells;  // (value cell 0..47 in check order, text)
        TInputErrors Word;
        std::string Warning;
    };
    const TGridCase cases[] = {
        {{{0, "2000"}, {17, "2000"}}, 32, kOutOfRange},
        {{{0, "2000"}, {7, "abc"}}, 49, kIntegerExpected + kLetterFound + kOutOfRange},
        {{{2, "abc"}, {40, "2.5"}}, 21, kIntegerExpected + kRealConverted + kLetterFound},
        {{{0, "1.5"}, {1, "abc"}, {2, "7"}, {47, "-1"}}, 53,
         kIntegerExpected + kRealConverted + kLetterFound + kOutOfRange},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("word " + std::to_string(c.Word));
        TScheduleCells cells;
        LabelScheduleGrid(cells);
        TDaySchedule schedule{};
        ScheduleToGrid(schedule, cells);
        // Even indexes are cars and odd ones people, two to an hour: 17 gives column 17 / 2 + 1 =
        // 9 and row 2, the people of hour 8.
        for (const auto& [index, text] : c.Cells) cells[static_cast<size_t>(index / 2 + 1)][index % 2 == 0 ? 1 : 2] = text;
        TInputErrors inputErrors = 0;
        TRecordingDisplay display;
        CheckScheduleGrid(cells, schedule, inputErrors, display);
        EXPECT_EQ(inputErrors, c.Word);
        EXPECT_EQ(display.Warnings, std::vector<std::string>{c.Warning});
    }
}

// The second cell raises a flag that is already set, yet it must still be reset to 0. The
// correction has to follow the cell's own result, not a change in the combined word.
TEST_F(ScheduleGrid, TwoCellsOf2000BothBecomeZero) {
    ScheduleToGrid(Schedule, Cells);
    CarsCell(3) = "2000";
    PeopleCell(20) = "2000";
    Check();
    EXPECT_EQ(Display.Warnings, std::vector<std::string>{kOutOfRange});
    EXPECT_EQ(Schedule[3].Cars, 0);
    EXPECT_EQ(Schedule[20].People, 0);
    EXPECT_EQ(CarsCell(3), "0");
    EXPECT_EQ(PeopleCell(20), "0");
}

// The same independence for conversion: a letter found in an earlier cell must not stop a later
// 2.5 from becoming 2. The word is 1 + 4 + 16 = 21.
TEST_F(ScheduleGrid, RealAfterLettersIsStillConverted) {
    ScheduleToGrid(Schedule, Cells);
    CarsCell(0) = "abc";
    PeopleCell(9) = "2.5";
    Check();
    EXPECT_EQ(InputErrors, 21);
    EXPECT_EQ(Schedule[9].People, 2);
    EXPECT_EQ(PeopleCell(9), "2");
}

// The same digits in two spellings: with a comma as separator "12,5" becomes 12, while "12.5" is
// malformed and keeps the schedule's 0.
TEST_F(ScheduleGrid, UsesTheGivenDecimalSeparator) {
    ScheduleToGrid(Schedule, Cells);
    CarsCell(0) = "12,5";
    PeopleCell(0) = "12.5";
    Check(',');
    EXPECT_EQ(InputErrors, ieIntegerExpected | ieRealConverted | ieLetterFound);
    EXPECT_EQ(Schedule[0].Cars, 12);
    EXPECT_EQ(Schedule[0].People, 0);
}

// Blank means the empty string and nothing else. Cells holding spaces or letters are left for the
// check to report, and the emptied corner heading stays empty because it is no value cell.
TEST_F(ScheduleGrid, FillBlankCellsTouchesOnlyEmptyValueCells) {
    Cells[0][0].clear();
    CarsCell(0) = "  ";
    PeopleCell(0) = "abc";
    PeopleCell(23) = "";
    FillBlankCells(Cells);
    EXPECT_EQ(Cells[0][0], "");
    EXPECT_EQ(CarsCell(0), "  ");
    EXPECT_EQ(PeopleCell(0), "abc");
    EXPECT_EQ(PeopleCell(23), "0");
    EXPECT_EQ(CarsCell(23), "0");
}

// Clearing overwrites the typed "abc" without checking it, so nothing has to be valid beforehand.
TEST_F(ScheduleGrid, ClearZeroesValuesAndKeepsHeadings) {
    for (THourDemand& hour : Schedule) hour = {40, 50};
    CarsCell(2) = "abc";
    ClearSchedule(Schedule, Cells);
    for (const THourDemand& hour : Schedule) {
        EXPECT_EQ(hour.People, 0);
        EXPECT_EQ(hour.Cars, 0);
    }
    ExpectEveryValueCell("0");
    ExpectHeadings();
}

TEST(SizeScheduleGrid, FollowsTheMeasuredTexts) {
    // Must equal the measured text character for character, doubled f included, because the stub
    // below gives a height to this string alone.
    const std::string letters = "abcdeffghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ1234567890";
    struct TCase {
        int CharWidth, LineHeight;
        std::string WideHeading;
        int Column0, Column1, Row;
    };
    // The heading column is 1.2 times its widest heading and a row 1.2 times the line height,
    // rounded to the nearest whole number. Hour columns come to four character widths without that
    // factor: 4 x 7 = 28.
    const TCase cases[] = {
        {7, 13, "People", 50, 28, 16},   // 1.2 x 42 = 50.4, 1.2 x 13 = 15.6
        {3, 2, "People", 22, 12, 2},     // 21.6 and 2.4
        {1, 15, "Demand per hour", 18, 4, 18},  // reads the headings from the cells
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.WideHeading);
        TScheduleCells cells;
        LabelScheduleGrid(cells);
        // Replaces a heading after labelling. With "Demand per hour" the widest text has 15
        // characters, so the width is 1.2 x 15 = 18; a width based on the usual "People" would
        // give 7.
        cells[0][2] = c.WideHeading;
        // Only the line of letters has a height, so the right text must be measured.
        const TTextMeasure measure = [&](const std::string& text) {
            return TTextSize{c.CharWidth * static_cast<int>(text.size()), text == letters ? c.LineHeight : 0};
        };
        const TScheduleGridSizes sizes = SizeScheduleGrid(cells, measure);
        EXPECT_EQ(sizes.ColumnWidths[0], c.Column0);
        for (size_t col = 1; col <= 24; ++col) EXPECT_EQ(sizes.ColumnWidths[col], c.Column1) << col;
        for (size_t row = 0; row < 3; ++row) EXPECT_EQ(sizes.RowHeights[row], c.Row) << row;
    }
}

}  // namespace
