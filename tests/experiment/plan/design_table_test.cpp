// SPDX-License-Identifier: MIT
// Design tables: what another tool writes is read as the points it means, every malformed
// table is refused with its line, and a plan of a table gives its rows as points with every
// value held to the checks by its line.
#include <gtest/gtest.h>

#include "experiment_test_support.h"
#include "plan/design_table.h"
#include "plan/experiment_plan.h"

namespace {

// Feeds design table texts to ParseDesignTable and compares the cells, column names and source
// lines, or the refusal, with what is expected. Tables that parse are then given to a
// TExperimentPlan through SetDesign, where the tests look at points, range checks and clashes with
// --set and --vary. A table holds its values by column, so Cells turns them into rows of text that
// can be compared with the lines of the input. Parsed unwraps a table that is expected to be good,
// while the refusal tests call the parser directly to read the problem's line and message.
std::vector<std::vector<std::string>> Cells(const TDesignTable& table) {
    std::vector<std::vector<std::string>> rows(table.Rows());
    for (const TOverride& column : table.Columns)
        for (size_t r = 0; r < column.Values.size(); ++r) rows[r].push_back(column.Values[r].Text);
    return rows;
}

// A refusal is recorded with ADD_FAILURE because the ASSERT macros return without a value and do
// not fit a function that returns a table. The caller then goes on with an empty table, so it must
// check the column count before it indexes a column.
TDesignTable Parsed(const std::string& text) {
    TExpected<TDesignTable> table = ParseDesignTable("d.csv", text);
    if (!table) {
        ADD_FAILURE() << table.Problem().Line << ": " << table.Problem().Message;
        return {};
    }
    return std::move(*table);
}

}  // namespace

// The spellings other tools write: CR LF, quotes (R quotes its header), blanks after commas,
// a byte-order mark (a spreadsheet's), no line end after the last row, names in any case.
TEST(DesignTable, ReadsWhatOtherToolsWrite) {
    // Cells are compared in their normal form: 1.50 is held as 1.5, 0600 as 600 and 0.000 as 0, so
    // the four spellings share one expectation.
    const std::vector<std::vector<std::string>> expected = {{"600", "3", "1.5"}, {"1200", "10", "0"}};
    for (const char* text : {"RoadLength,CrossingTime,PeopleScale\n600,3,1.5\n1200,10,0\n",
                             "\"RoadLength\",\"CrossingTime\",\"PeopleScale\"\r\n600,3,1.50\r\n1200,10,0\r\n",
                             "\xEF\xBB\xBFroadlength, crossingtime ,peoplescale\n 600 ,3,1.5\n1200,\"10\",0",
                             "RoadLength,CrossingTime,PeopleScale\n0600,3,1.5\n1200,10,0.000\n"}) {
        SCOPED_TRACE(text);
        const TDesignTable table = Parsed(text);
        EXPECT_EQ(Cells(table), expected);
        // This has to be an ASSERT: the lines below index columns 0 to 2, which an empty table
        // from Parsed does not have.
        ASSERT_EQ(table.Columns.size(), 3u);
        EXPECT_EQ(table.Columns[0].Name.Canonical, "RoadLength");
        EXPECT_EQ(table.Columns[2].Name.Canonical, "PeopleScale");
        EXPECT_EQ(table.Columns[1].FromLines, (std::vector<int>{2, 3}));
        EXPECT_EQ(table.Columns[1].FromFile, "d.csv");
        EXPECT_TRUE(table.Columns[1].Varied);
    }
    // A quote inside a quoted field is doubled.
    const TExpected<TDesignTable> quoted = ParseDesignTable("d.csv", "\"Cars\"\"9\"\n1\n");
    // The refusal is what shows the decoded field: the doubled quote becomes one, and the
    // resulting text is not a known name, so the message quotes it.
    ASSERT_FALSE(quoted);
    EXPECT_NE(quoted.Problem().Message.find("unknown name 'Cars\"9'"), std::string::npos);
}

TEST(DesignTable, EveryMalformedTableIsRefusedWithItsLine) {
    struct TCase {
        std::string Text;
        int Line;
        std::string Message;
    };
    const TCase cases[] = {
        {"", 1, "empty: a design table is a header of names and a row for each point"},
        {"\xEF\xBB\xBF", 1, "empty: a design table is a header of names and a row for each point"},
        {"RoadLength\n", 1, "no points: the header is followed by no row"},
        {"\nRoadLength\n600\n", 1, "an empty header: it names the values of the points"},
        {"RoadLength\n600\n\n700\n", 3, "an empty line: every line after the header is a point"},
        {"RoadLength\n600\n\n", 3, "an empty line: every line after the header is a point"},
        {"RoadLength,,CrossingTime\n", 1, "column 2 of the header has no name"},
        {"RoadLength,Speed\n", 1,
         "column 2 of the header: unknown name 'Speed' (RoadLength, BusPercent, "
         "LorryPercent, CrossingTime, MoveForward, MoveVariation, Cars1..Cars24, "
         "People1..People24, Cars, People, CarsScale, PeopleScale)"},
        {"RoadLength,roadlength\n", 1, "RoadLength is named twice in the header (columns 1 and 2)"},
        {"RoadLength,CrossingTime\n600,3\n700\n", 3, "1 value, but the header names 2"},
        {"RoadLength\n600,3\n", 2, "2 values, but the header names 1"},
        {"RoadLength\n600.0\n", 2, "RoadLength needs a whole number, not '600.0'"},
        {"RoadLength\n\"\"\n", 2, "RoadLength needs a whole number, not ''"},
        {"RoadLength\n1e3\n", 2, "RoadLength needs a whole number, not '1e3'"},
        {"CarsScale\n1.2345678\n", 2,
         "CarsScale needs a decimal factor from 0 to 10 with at most 6 decimals, not '1.2345678'"},
        {"RoadLength\n\"600\n", 2, "field 1 opens a quote that this line does not close"},
        {"RoadLength\n\"600\"x\n", 2, "field 1 goes on after its closing quote"},
        {"RoadLength\n600\r\r\n", 2, "RoadLength needs a whole number, not '600\r'"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TExpected<TDesignTable> table = ParseDesignTable("d.csv", c.Text);
        // Stops the test at the first text that is accepted, since the lines below read a problem
        // that would not be there.
        ASSERT_FALSE(table);
        EXPECT_EQ(table.Problem().Line, c.Line);
        EXPECT_EQ(table.Problem().Message, c.Message);
    }
}

TEST(DesignTable, AtMostAPlansPoints) {
    std::string text = "CrossingTime\n";
    for (uint64_t r = 0; r < MaxPoints; ++r) text += "4\n";
    // Exactly MaxPoints rows are still accepted; the limit itself is allowed.
    EXPECT_EQ(Parsed(text).Rows(), MaxPoints);
    text += "5\n";
    const TExpected<TDesignTable> more = ParseDesignTable("d.csv", text);
    ASSERT_FALSE(more);
    EXPECT_EQ(more.Problem().Line, static_cast<int>(MaxPoints) + 2);
    EXPECT_EQ(more.Problem().Message, "more than the 100000 points a plan may have");
}

// Point p is row p: each column varies as --vary varies, the rows zipped, not multiplied.
TEST(DesignTable, APlanOfATableHasItsRowsForPoints) {
    TExperimentPlan plan;
    // A --set of a name that is not a column may stand beside a table and holds at its points:
    // point 2 below still has BusPercent 20.
    AddOverride(plan, false, "BusPercent=20");
    ASSERT_TRUE(plan.SetDesign(Parsed("RoadLength,CrossingTime\n600,3\n1200,5\n2400,8\n")));
    EXPECT_EQ(plan.PointCount(), 3u);
    // Points count from 1 but value indices from 0, so point 2 takes index 1 in both columns. A
    // full product of the two columns would have had 9 points instead of 3.
    EXPECT_EQ(plan.PointValues(2), (std::vector<size_t>{1, 1}));
    EXPECT_EQ(plan.VariedNames(), (std::vector<std::string>{"RoadLength", "CrossingTime"}));
    EXPECT_EQ(plan.VariedTexts(3), (std::vector<std::string>{"2400", "8"}));
    TSimParams params;
    TDaySchedule schedule{};
    PointScenario(plan, ExampleBase(), 2, params, schedule);
    EXPECT_EQ(params.RoadLength, 1200);
    EXPECT_EQ(params.CrossingTime, 5);
    EXPECT_EQ(params.BusPercent, 20);
    ASSERT_TRUE(plan.Design());
    EXPECT_EQ(plan.Design()->FileName, "d.csv");
}

// Every value is held to the checks, each bad one named by the table's file and line.
TEST(DesignTable, ValuesOutOfRangeAreNamedByTheirLine) {
    TExperimentPlan plan;
    // Only 499 is reported here, although a factor of 4 also takes an hour out of range. The
    // scaled hours are not reported while a value breaks its own range, which is why the second
    // plan below repeats the table with 600 in place of 499.
    ASSERT_TRUE(plan.SetDesign(Parsed("RoadLength,CarsScale\n499,1\n600,4\n5000,4\n")));
    const TExpected<void, TProblems> checked = CheckExperiment(plan, ExampleBase());
    ASSERT_FALSE(checked);
    std::vector<std::string> messages;
    for (const TProblem& p : checked.Problem()) messages.push_back(p.Message);
    EXPECT_EQ(messages,
              (std::vector<std::string>{"d.csv:2: RoadLength is 499, outside the allowed range 500 to 5000"}));
    TExperimentPlan scaled;
    ASSERT_TRUE(scaled.SetDesign(Parsed("RoadLength,CarsScale\n600,1\n600,4\n5000,4\n")));
    const TExpected<void, TProblems> again = CheckExperiment(scaled, ExampleBase());
    ASSERT_FALSE(again);
    EXPECT_EQ(again.Problem().front().Message, "d.csv:3: Cars9 is 1200, outside the allowed range 0 to 1000");
}

// A table stands in place of --vary: both together are refused, as is a column a --set names.
TEST(DesignTable, ATableAndVaryDoNotGoTogether) {
    TExperimentPlan varied;
    AddOverride(varied, true, "CrossingTime=3,4");
    const TExpected<void> refused = varied.SetDesign(Parsed("RoadLength\n600\n"));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.Problem().Message,
              "--points d.csv: the points are given by --vary CrossingTime; --vary and --points do not go together");

    TExperimentPlan tabled;
    ASSERT_TRUE(tabled.SetDesign(Parsed("RoadLength\n600\n")));
    // The option parses because ParseOverride knows nothing of the plan; the clash is found when
    // Add compares it with the design already set.
    const TExpected<TOverride> vary = ParseOverride(true, "CrossingTime=3,4");
    const TExpected<void> added = tabled.Add(*vary);
    ASSERT_FALSE(added);
    EXPECT_EQ(added.Problem().Message,
              "--vary CrossingTime: the points are given by --points d.csv; --vary and --points do not go together");
    // The name is matched in its canonical form, so the lower-case spelling still clashes with the
    // column. The refused --vary before it has left the table in place.
    const TExpected<void> set = tabled.Add(*ParseOverride(false, "roadlength=700"));
    ASSERT_FALSE(set);
    EXPECT_EQ(set.Problem().Message, "--set RoadLength: the name is already given to --points d.csv");

    TExperimentPlan withSet;
    AddOverride(withSet, false, "RoadLength=700");
    const TExpected<void> clash = withSet.SetDesign(Parsed("CrossingTime,RoadLength\n3,600\n"));
    ASSERT_FALSE(clash);
    EXPECT_EQ(clash.Problem().Message, "RoadLength is given to --set too");
    EXPECT_EQ(clash.Problem().Line, 1);
}
