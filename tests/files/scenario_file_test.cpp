// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>

#include "files_test_support.h"
#include "integer_text.h"
#include "scenario_file.h"

namespace {

// The example day: Cars and People of hours 0..23.
const std::array<std::pair<int32_t, int32_t>, 24> ExampleDemand = {{
    {12, 2},   {8, 1},    {5, 0},    {4, 0},    {6, 1},    {20, 4},   {90, 25},  {240, 70},
    {300, 90}, {180, 45}, {120, 30}, {110, 35}, {130, 60}, {120, 45}, {110, 30}, {130, 40},
    {200, 65}, {280, 85}, {210, 50}, {120, 25}, {80, 15},  {50, 10},  {30, 5},   {20, 3},
}};

// Fills the members by name because the table has Cars first while THourDemand has People first;
// copying the pairs in order would swap them.
TDaySchedule ExampleSchedule() {
    TDaySchedule schedule{};
    for (size_t h = 0; h < schedule.size(); ++h) {
        schedule[h].Cars = ExampleDemand[h].first;
        schedule[h].People = ExampleDemand[h].second;
    }
    return schedule;
}

// Values unlike anything a case loads, to see what a load leaves alone.
TSimParams MarkedParams() { return {-1, -2, -3, -4, -5, -6}; }
TDaySchedule MarkedSchedule() {
    TDaySchedule schedule{};
    // Each hour gets its own negative values, so one that lands in the wrong hour shows up: hour 3
    // holds People -103 and Cars -203.
    for (size_t h = 0; h < schedule.size(); ++h) schedule[h] = {-100 - static_cast<int32_t>(h), -200 - static_cast<int32_t>(h)};
    return schedule;
}

// The lines in file order: six parameters, then Cars and People of each hour, 54 in all. Cars of
// hour h is at index 6 + 2h and People right after it, so hour 3 has 12 and 13. The cases below
// pick lines by these indices.
std::vector<std::string> ExampleLines() {
    std::vector<std::string> lines = {"10", "10", "80", "10", "1000", "3"};
    for (const auto& [cars, people] : ExampleDemand) {
        lines.push_back(std::to_string(cars));
        lines.push_back(std::to_string(people));
    }
    return lines;
}

// Compares member by member, so a new member of TSimParams has to be added here too, or the tests
// will not notice when it differs.
bool SameParams(const TSimParams& a, const TSimParams& b) {
    return a.LorryPercent == b.LorryPercent && a.BusPercent == b.BusPercent && a.MoveForward == b.MoveForward &&
           a.MoveVariation == b.MoveVariation && a.RoadLength == b.RoadLength && a.CrossingTime == b.CrossingTime;
}

void ExpectSchedule(const TDaySchedule& actual, const TDaySchedule& expected) {
    for (size_t h = 0; h < actual.size(); ++h) {
        EXPECT_EQ(actual[h].Cars, expected[h].Cars) << "Cars of hour " << h;
        EXPECT_EQ(actual[h].People, expected[h].People) << "People of hour " << h;
    }
}

// Starts from the marked values, so that whatever a load leaves alone can still be told from what
// it stored, even when the load fails halfway.
struct TLoadResult {
    TSimParams Params = MarkedParams();
    TDaySchedule Schedule = MarkedSchedule();
    std::vector<std::pair<int, std::string>> Shown;  // edit number and text, in the order told
    std::optional<TFileError> Error;
    bool LeftOpen = false;
};

// Puts the bytes into a scratch file and loads it. A TFileError is kept in the result rather than
// passed on, so a caller can check the error together with what was stored and shown before it.
TLoadResult LoadBytes(const std::string& bytes) {
    TScratchFolder folder;
    WriteBytes(folder.Path("in.Sim"), bytes);
    TLoadResult result;
    TWorkFile file;
    try {
        LoadScenario(file, folder.Path("in.Sim"), result.Params, result.Schedule,
                     [&](const TScenarioField& line, const std::string& text) {
                         // Stored before the window is told.
                         EXPECT_EQ(result.Params.*line.Member, IntegerTextValue(text).value_or(-99));
                         result.Shown.emplace_back(line.EditNumber, text);
                     });
    } catch (const TFileError& error) {
        result.Error = error;
    }
    // Read after the try block, so it covers both a load that succeeds and one that throws.
    result.LeftOpen = file.IsOpen();
    return result;
}

TEST(ScenarioFileTest, ParameterLinesAndEditBoxes) {
    const std::array<std::pair<int32_t TSimParams::*, int>, 6> expected = {{
        {&TSimParams::LorryPercent, 3},
        {&TSimParams::BusPercent, 2},
        {&TSimParams::MoveForward, 5},
        {&TSimParams::MoveVariation, 6},
        {&TSimParams::RoadLength, 1},
        {&TSimParams::CrossingTime, 4},
    }};
    // The file's line order, the value index and the window's edit numbers are three separate
    // numberings: the first line, LorryPercent, has value index 0 and edit number 3.
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(ParameterValueIndex(ScenarioFields[i]), i);
        EXPECT_TRUE(ScenarioFields[i].Member == expected[i].first) << "line " << i + 1;
        EXPECT_EQ(ScenarioFields[i].EditNumber, expected[i].second) << "line " << i + 1;
    }
}

TEST(ScenarioFileTest, ExampleRoundTripsByteForByte) {
    const std::string example = ReadBytes(HALVORNE_EXAMPLE_SCENARIO);
    // Ties the example file to the table above. The later cases build on ExampleLines, so the test
    // stops here if the two have drifted apart.
    ASSERT_EQ(example, CrLfLines(ExampleLines()));
    TLoadResult loaded = LoadBytes(example);
    ASSERT_FALSE(loaded.Error);
    // The example holds the default parameters. Load cases that give {} as their expected
    // parameters rely on this.
    EXPECT_TRUE(SameParams(loaded.Params, TSimParams{}));
    ExpectSchedule(loaded.Schedule, ExampleSchedule());
    EXPECT_EQ(loaded.Shown, (std::vector<std::pair<int, std::string>>{
                                {3, "10"}, {2, "10"}, {5, "80"}, {6, "10"}, {1, "1000"}, {4, "3"}}));
    EXPECT_FALSE(loaded.LeftOpen);

    TScratchFolder folder;
    TWorkFile file;
    SaveScenario(file, folder.Path("out.Sim"), loaded.Params, loaded.Schedule);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(ReadBytes(folder.Path("out.Sim")), example);
}

TEST(ScenarioFileTest, SaveWritesMemberOrderAndPlainDecimals) {
    // Covers both ends of the 32-bit range as well as a negative value and a percentage over 100,
    // which are all written as they stand. The lowest value is a subtraction because 2147483648
    // does not fit a 32-bit int.
    const TSimParams params{150, -7, 2147483647, -2147483647 - 1, 0, 10};
    TDaySchedule schedule{};
    schedule[0] = {1, 5000};  // People 1, Cars 5000
    schedule[23] = {-3, 0x7fffffff};
    TScratchFolder folder;
    TWorkFile file;
    SaveScenario(file, folder.Path("s.Sim"), params, schedule);
    std::vector<std::string> lines = {"150", "-7", "2147483647", "-2147483648", "0", "10", "5000", "1"};
    // Hours 1 to 22 are zero and still get their two lines each: 8 + 44 + 2 makes the full 54.
    for (int h = 1; h < 23; ++h) lines.insert(lines.end(), {"0", "0"});
    lines.insert(lines.end(), {"2147483647", "-3"});
    EXPECT_EQ(ReadBytes(folder.Path("s.Sim")), CrLfLines(lines));
}

// One load: the lines fed in and what must come of it. Empty Params stand for the defaults, and an
// hour that is not listed in Demand must keep its marked value. Shown also counts the lines told
// before a failure.
struct TLoadCase {
    const char* Name;
    std::vector<std::string> Lines;  // CR LF ended
    TSimParams Params;               // expected
    std::vector<std::pair<size_t, THourDemand>> Demand;  // expected changes to the marked schedule
    const char* Message;             // nullptr when the load succeeds
    int ErrorLine;
    size_t Shown;                    // parameter lines the window was told of
};

// GoogleTest finds this by its name and prints the case's name in messages instead of the raw
// bytes of the struct.
void PrintTo(const TLoadCase& c, std::ostream* os) { *os << c.Name; }

// Works on its own copy, so calls can be nested and the shared lists stay as they are. An index
// past the end throws through at().
std::vector<std::string> With(std::vector<std::string> lines, size_t index, const std::string& text) {
    lines.at(index) = text;
    return lines;
}

// Lists every hour, since one left out would be expected to keep its mark: a file that ends after
// the parameters sets the demand to zero.
std::vector<std::pair<size_t, THourDemand>> AllZero() {
    std::vector<std::pair<size_t, THourDemand>> demand;
    for (size_t h = 0; h < 24; ++h) demand.push_back({h, {0, 0}});
    return demand;
}

// Swaps the table's Cars and People into the member order of THourDemand. A smaller count of hours
// describes a load that broke off partway.
std::vector<std::pair<size_t, THourDemand>> ExampleDemandChanges(size_t hours = 24) {
    std::vector<std::pair<size_t, THourDemand>> demand;
    for (size_t h = 0; h < hours; ++h) demand.push_back({h, {ExampleDemand[h].second, ExampleDemand[h].first}});
    return demand;
}

std::vector<std::string> WithBlankLines() {
    std::vector<std::string> lines = ExampleLines();
    // Inserts from the back to the front, so that each index still counts in the unchanged list:
    // 20 is Cars of hour 7, 7 is People of hour 0 and 6 is Cars of hour 0. The blanks stay behind
    // the six parameter lines, where an empty line would be an error.
    lines.insert(lines.begin() + 20, {"", "  ", "\t"});
    lines.insert(lines.begin() + 7, "");
    lines.insert(lines.begin() + 6, "");
    return lines;
}

// Every value's line as read: blank lines among the demand move the values after them; a
// load that fails has told the lines of the values before the failing one.
TEST(ScenarioFileTest, TellsTheLineOfEveryValueRead) {
    const std::vector<std::string> spaced = WithBlankLines();
    TScenarioLines expected{};
    size_t k = 0;
    for (size_t i = 0; i < spaced.size() && k < expected.size(); ++i)
        if (i < 6 || spaced[i].find_first_not_of(" \t") != std::string::npos) expected[k++] = static_cast<int>(i) + 1;
    ASSERT_EQ(k, expected.size());

    TScratchFolder folder;
    WriteBytes(folder.Path("spaced.Sim"), CrLfLines(spaced));
    TWorkFile file;
    TSimParams params;
    TDaySchedule schedule{};
    TScenarioLines lines{};
    LoadScenario(file, folder.Path("spaced.Sim"), params, schedule, {}, &lines);
    EXPECT_EQ(lines, expected);

    std::vector<std::string> broken = ExampleLines();
    broken[9] = "abc";  // People of hour 1
    WriteBytes(folder.Path("broken.Sim"), CrLfLines(broken));
    TScenarioLines partial{};
    EXPECT_THROW(LoadScenario(file, folder.Path("broken.Sim"), params, schedule, {}, &partial), TFileError);
    for (size_t i = 0; i < partial.size(); ++i) EXPECT_EQ(partial[i], i < 9 ? static_cast<int>(i) + 1 : 0) << i;
}

class LoadScenarioTest : public ::testing::TestWithParam<TLoadCase> {};

TEST_P(LoadScenarioTest, StoresWhatWasReadAndKeepsTheRest) {
    const auto& param = GetParam();
    const TLoadResult result = LoadBytes(CrLfLines(param.Lines));
    EXPECT_FALSE(result.LeftOpen);
    if (param.Message) {
        // Stops the test when there is no error, since the next lines dereference it.
        ASSERT_TRUE(result.Error);
        EXPECT_STREQ(result.Error->what(), param.Message);
        EXPECT_EQ(result.Error->Line, param.ErrorLine);
    } else {
        EXPECT_FALSE(result.Error) << (result.Error ? result.Error->what() : "");
    }
    EXPECT_TRUE(SameParams(result.Params, param.Params));
    // Only the hours listed in the case are replaced; for the others the mark itself is the
    // expected value.
    TDaySchedule expected = MarkedSchedule();
    for (const auto& [hour, demand] : param.Demand) expected[hour] = demand;
    ExpectSchedule(result.Schedule, expected);
    // The loop below uses this count to index the case's lines, so a wrong count has to end the
    // test first.
    ASSERT_EQ(result.Shown.size(), param.Shown);
    for (size_t i = 0; i < result.Shown.size(); ++i) {
        EXPECT_EQ(result.Shown[i].first, ScenarioFields[i].EditNumber);
        // The window is told the line as it stands in the file, not the number made of it: \" 10\"
        // keeps its blank and \"$3E8\" is not turned into 1000.
        EXPECT_EQ(result.Shown[i].second, param.Lines[i]);
    }
}

// The second value is 20 where the default is 10, so a value that was really read can be told from
// a default.
const std::vector<std::string> SixLines = {"10", "20", "80", "10", "1000", "3"};

INSTANTIATE_TEST_SUITE_P(
    Files, LoadScenarioTest,
    ::testing::Values(
        TLoadCase{"OnlySixLines", SixLines, {10, 20, 80, 10, 1000, 3}, AllZero(), nullptr, 0, 6},
        TLoadCase{"BlankLinesAmongDemand", WithBlankLines(), {}, ExampleDemandChanges(), nullptr, 0, 6},
        TLoadCase{"SignAndHex",
                  With(With(With(ExampleLines(), 0, "+10"), 4, "$3E8"), 6, "0x0C"),
                  {},
                  ExampleDemandChanges(),
                  nullptr,
                  0,
                  6},
        TLoadCase{"SecondWordOnDemandLineIgnored",
                  With(ExampleLines(), 6, "12 34"),
                  {},
                  ExampleDemandChanges(),
                  nullptr,
                  0,
                  6},
        TLoadCase{"LeadingBlankOnParameterLine",
                  With(SixLines, 1, " 10"),
                  {10, 10, 80, 10, 1000, 3},
                  AllZero(),
                  nullptr,
                  0,
                  6},
        TLoadCase{"OutOfRangeKeptAsRead",
                  With(With(ExampleLines(), 0, "150"), 6, "5000"),
                  {150, 10, 80, 10, 1000, 3},
                  [] {
                      auto demand = ExampleDemandChanges();
                      // Index 6 of the lines is Cars of hour 0, so this is the one demand value
                      // that differs from the example.
                      demand[0].second.Cars = 5000;
                      return demand;
                  }(),
                  nullptr,
                  0,
                  6},
        TLoadCase{"LinesAfterTheLastIgnored",
                  [] {
                      auto lines = ExampleLines();
                      // The first extra line is no number and would fail if it were read, so
                      // success shows that reading ends with the 54th line.
                      lines.insert(lines.end(), {"garbage", "7"});
                      return lines;
                  }(),
                  {},
                  ExampleDemandChanges(),
                  nullptr,
                  0,
                  6},
        TLoadCase{"TrailingBlankOnParameterLine",
                  With(SixLines, 3, "10 "),
                  {10, 20, 80, -4, -5, -6},
                  {},
                  "'10 ' is not a valid integer value",
                  4,
                  3},
        TLoadCase{"ByteOrderMarkNamed",
                  With(SixLines, 0,
                       "\xEF\xBB\xBF"
                       "10"),
                  MarkedParams(),
                  {},
                  "'10' is not a valid integer value: the line begins with a UTF-8 byte-order mark; save the "
                  "file as plain text without one",
                  1,
                  0},
        TLoadCase{"RealOnFirstLine",
                  With(SixLines, 0, "12.5"),
                  MarkedParams(),
                  {},
                  "'12.5' is not a valid integer value",
                  1,
                  0},
        TLoadCase{"EmptyParameterLine",
                  With(SixLines, 5, ""),
                  {10, 20, 80, 10, 1000, -6},
                  {},
                  "'' is not a valid integer value",
                  6,
                  5},
        TLoadCase{
            "MissingParameterLines", {"1", "2"}, {1, 2, -3, -4, -5, -6}, {}, "'' is not a valid integer value", 3, 2},
        TLoadCase{"BadDemandWord",
                  With(ExampleLines(), 6 + 2 * 3 + 1, "4x"),
                  {},
                  [] {
                      // Hours 0..2 and Cars of hour 3 stored; People of hour 3 keeps its old value.
                      auto demand = ExampleDemandChanges(4);
                      demand[3].second.People = MarkedSchedule()[3].People;
                      return demand;
                  }(),
                  "Invalid numeric input",
                  14,
                  6}),
    [](const auto& info) { return std::string(info.param.Name); });

// What a hostile file can put into a message: the whole line, a NUL byte and what
// follows it included; a line without end is stopped at the bound and quoted in part.
TEST(ScenarioFileTest, MessagesQuoteTheFileWholeOrStopAtTheBound) {
    // The length 2 is needed to keep the NUL, because a string made from the bare literal would
    // end before it.
    const std::string withNul = std::string("1\0", 2) + "<b>2</b>";
    TLoadResult result = LoadBytes(CrLfLines(With(SixLines, 2, withNul)));
    ASSERT_TRUE(result.Error);
    // Compares Message() and not what(), whose C string would seem to end at the NUL.
    EXPECT_EQ(result.Error->Message(), "'" + withNul + "' is not a valid integer value");
    EXPECT_EQ(result.Error->Line, 3);
    EXPECT_EQ(result.Shown.size(), 2u);

    // The second line runs to three times the bound with no line end. The message quotes its first
    // 40 characters only, and BusPercent, the value of that line, stays marked.
    result = LoadBytes("10\r\n" + std::string(3 * MaxLineLength, '7'));
    ASSERT_TRUE(result.Error);
    EXPECT_EQ(result.Error->Message(),
              "'" + std::string(40, '7') + "...' is a line of more than 1048576 characters.");
    EXPECT_EQ(result.Error->Line, 2);
    EXPECT_EQ(result.Params.BusPercent, MarkedParams().BusPercent);

    // A long integer text that fits the bound is read as it is.
    result = LoadBytes(CrLfLines(With(SixLines, 4, std::string(40000, '0') + "600")));
    EXPECT_FALSE(result.Error);
    // The 40000 leading zeros neither overflow nor count as too long; the value is the 600 behind
    // them, while the window gets all 40003 characters.
    EXPECT_EQ(result.Params.RoadLength, 600);
    ASSERT_EQ(result.Shown.size(), 6u);
    EXPECT_EQ(result.Shown[4].second.size(), 40003u);
}

TEST(ScenarioFileTest, MissingFileChangesNothing) {
    TScratchFolder folder;
    TSimParams params = MarkedParams();
    TDaySchedule schedule = MarkedSchedule();
    TWorkFile file;
    int told = 0;
    try {
        LoadScenario(file, folder.Path("none.Sim"), params, schedule, [&](const auto&, const auto&) { ++told; });
        FAIL() << "no error";
    } catch (const TFileError& error) {
        EXPECT_STREQ(error.what(), "File not found");
        EXPECT_EQ(error.Line, 0);
    }
    // Unlike a file that is merely short, a missing one does not even set the demand to zero.
    EXPECT_TRUE(SameParams(params, MarkedParams()));
    EXPECT_EQ(told, 0);
}

TEST(ScenarioFileTest, FailedSaveKeepsTheOldFile) {
    const std::string old = ReadBytes(HALVORNE_EXAMPLE_SCENARIO);
    // Fails the save once while the data is written and once when the new file is to take the old
    // one's name.
    for (const TWriteStep step : {TWriteStep::Write, TWriteStep::Rename}) {
        TScratchFolder folder;
        WriteBytes(folder.Path("s.Sim"), old);
        TWorkFile file;
        // The hook's result stands in for the system's error number: ENOSPC at the chosen step,
        // and 0 to let the other steps go ahead.
        file.SetFaultHook([step](TWriteStep at) { return at == step ? ENOSPC : 0; });
        try {
            SaveScenario(file, folder.Path("s.Sim"), MarkedParams(), MarkedSchedule());
            FAIL() << "no error";
        } catch (const TFileError& error) {
            EXPECT_STREQ(error.what(), "Disk full");
        }
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(ReadBytes(folder.Path("s.Sim")), old);
        // The old file is the only name left, so a failed save leaves no temporary file behind.
        EXPECT_EQ(folder.Names(), std::vector<std::string>{"s.Sim"});
    }
}

}  // namespace
