// SPDX-License-Identifier: MIT
#include "parameter_check.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "recording_display.h"

namespace {

// Six edit boxes that log every read, write and warning in the order they happen.
struct TLoggedWindow : TParameterBoxes, TWarningDisplay {
    // Keyed by edit number, 1 to 6. Text reads through operator[], so a box that a test left
    // unfilled reads as an empty string and gains an entry here.
    std::map<int, std::string> Boxes;
    // Reads, writes and warnings share one list, so a test can compare their relative order in a
    // single assertion. A warning is logged as the bare word; its text goes to Warnings.
    std::vector<std::string> Log;
    std::vector<std::string> Warnings;

    std::string Text(int editNumber) override {
        Log.push_back("read " + std::to_string(editNumber));
        return Boxes[editNumber];
    }
    void SetText(int editNumber, const std::string& text) override {
        Log.push_back("write " + std::to_string(editNumber) + " " + text);
        Boxes[editNumber] = text;
    }
    void ShowWarning(const std::string& text) override {
        Log.push_back("warning");
        Warnings.push_back(text);
    }

    // Boxes showing exactly the values of `params`, as after a clean check.
    void ShowValues(const TSimParams& params) {
        // Fills Boxes directly instead of through SetText, so preparing a window adds nothing to
        // Log and a test can compare the whole log afterwards.
        for (const TScenarioField& field : ParameterFields) Boxes[field.EditNumber] = std::to_string(params.*field.Member);
    }
};

// Edit numbers count from one and table rows from zero, so Field(4) is ParameterFields[3]. This
// relies on row i holding edit number i + 1, which the next test pins down. An edit number of 0
// would become a huge index.
const TScenarioField& Field(int editNumber) { return ParameterFields[static_cast<size_t>(editNumber - 1)]; }

// Pins the table that the other tests build on: the row order is the checking order, and the
// percentage rule applies to the two shares alone. Changing a limit here also changes the boundary
// rows further down, such as 499 and 5001 for the first box.
TEST(ParameterFields, CheckingOrderBoxesAndRanges) {
    struct TRow {
        int32_t TSimParams::*Member;
        int32_t Lowest, Highest;
        bool Percentage;
    };
    const TRow expected[] = {
        {&TSimParams::RoadLength, 500, 5000, false},  {&TSimParams::BusPercent, 0, 100, true},
        {&TSimParams::LorryPercent, 0, 100, true},    {&TSimParams::CrossingTime, 3, 10, false},
        {&TSimParams::MoveForward, 50, 200, false},   {&TSimParams::MoveVariation, 2, 20, false},
    };
    // The loop takes its length from ParameterFields, so a row added to that table needs a
    // matching one in expected.
    for (size_t i = 0; i < ParameterFields.size(); ++i) {
        const TScenarioField& f = ParameterFields[i];
        EXPECT_EQ(f.EditNumber, static_cast<int>(i) + 1);
        EXPECT_TRUE(f.Member == expected[i].Member) << "row " << i + 1;
        EXPECT_EQ(f.Lowest, expected[i].Lowest) << "row " << i + 1;
        EXPECT_EQ(f.Highest, expected[i].Highest) << "row " << i + 1;
        EXPECT_EQ(f.PercentageRule, expected[i].Percentage) << "row " << i + 1;
    }
}

// One typed text and its full outcome. Word is the sum of the flags: 1 for integer expected, 4 for
// a converted real, 16 for a letter, 32 for out of range and 64 for the percentage sum. So 37 is 1
// + 4 + 32, a real that was converted and then failed the range.
struct TFieldCase {
    int EditNumber;
    std::string Text;
    int32_t Previous;  // the member's value before the check
    int32_t Value;     // the member's value after it
    TInputErrors Word;
    std::string Warning;
    std::string Shown;  // the text written back into the box
};

// Every other parameter at its default (both percentages 10).
TEST(CheckParameterField, KeepsAUsableValueAndReportsWhatItFound) {
    // The pieces are joined in the order in which the warning lists them: integer expected, real,
    // letter, range, percentage.
    const std::string ie = kIntegerExpected, real = kRealConverted, letter = kLetterFound, range = kOutOfRange,
                      percent = kPercentOver100;
    // The rows follow conversion first, then the limits, then the percentage sum. "95.4" in box 2
    // becomes 95 (1 + 4), lies within 0 to 100, but 95 + 10 is 105 (64), so the word is 69 and the
    // old 10 stays. An empty box keeps the old value without a flag, while three spaces count as a
    // letter.
    const TFieldCase cases[] = {
        {1, "abc", 1000, 1000, 17, ie + letter, "1000"},
        {1, "2500.5", 1000, 2500, 5, ie + real, "2500"},
        {1, "2501.5", 1000, 2502, 5, ie + real, "2502"},
        {4, "7.5", 3, 8, 5, ie + real, "8"},
        {4, "2.5", 5, 5, 37, ie + real + range, "5"},
        {1, "", 1000, 1000, 0, "", "1000"},
        {1, "   ", 1000, 1000, 17, ie + letter, "1000"},
        {1, " 600", 1000, 600, 0, "", "600"},
        {1, "600 ", 1000, 600, 5, ie + real, "600"},
        {1, "+0600", 1000, 600, 0, "", "600"},
        {1, "$3E8", 700, 1000, 0, "", "1000"},
        {1, "$FFFFFFFF", 1000, 1000, 32, range, "1000"},  // -1
        {1, "1e10", 1000, 1000, 37, ie + real + range, "1000"},
        {1, "1e30", 1000, 1000, 17, ie + letter, "1000"},
        {1, "4294968296", 1000, 1000, 37, ie + real + range, "1000"},  // 2^32 + 1000 must not wrap to 1000
        {1, "500", 1000, 500, 0, "", "500"},
        {1, "5000", 1000, 5000, 0, "", "5000"},
        {1, "499", 1000, 1000, 32, range, "1000"},
        {1, "5001", 1000, 1000, 32, range, "1000"},
        {1, "2500,5", 1000, 1000, 17, ie + letter, "1000"},
        {2, "150", 10, 10, 32, range, "10"},
        {2, "90", 10, 90, 0, "", "90"},  // 90 + 10 is exactly 100
        {2, "91", 10, 10, 64, percent, "10"},
        {2, "95.4", 10, 10, 69, ie + real + percent, "10"},
        {3, "95", 10, 10, 64, percent, "10"},
        {3, "-1", 10, 10, 32, range, "10"},
        {4, "10", 3, 10, 0, "", "10"},
        {4, "11", 3, 3, 32, range, "3"},
        {5, "200", 80, 200, 0, "", "200"},
        {5, "49.5", 80, 50, 5, ie + real, "50"},
        {5, "48.5", 80, 80, 37, ie + real + range, "80"},  // the tie goes to 48, below the range
        {6, "2", 10, 2, 0, "", "2"},
        {6, "1", 10, 10, 32, range, "10"},
        // A previous value out of range (from a loaded file) stays and is reported every time.
        {1, "", 100, 100, 32, range, "100"},
        {1, "abc", 100, 100, 49, ie + letter + range, "100"},
        {4, "7", 100, 7, 0, "", "7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("Edit" + std::to_string(c.EditNumber) + " \"" + c.Text + "\"");
        TSimParams params;
        // Must be set before the check, because the member is what CheckParameterField falls back
        // to: "499" with 1000 here leaves 1000.
        params.*Field(c.EditNumber).Member = c.Previous;
        const TFieldCheck result = CheckParameterField(c.Text, Field(c.EditNumber), params);
        EXPECT_EQ(params.*Field(c.EditNumber).Member, c.Value);
        EXPECT_EQ(result.Flags, c.Word);
        // The text shown comes from the value that was kept, not from what was typed, so "+0600"
        // comes back as "600" and "abc" as the old number.
        EXPECT_EQ(result.Text, c.Shown);
        EXPECT_EQ(InputErrorText(result.Flags), c.Warning);
    }
}

// Here the fallback is itself unusable. The check reports the loaded 150 but leaves it in place;
// it is neither clamped to 100 nor replaced by a default.
TEST(CheckParameterField, MostFlagsAtOnce) {
    // BusPercent loaded as 150 and the box holding letters: 1 + 16, then 32 for the kept 150,
    // then 64 for 150 + 10.
    TSimParams params;
    params.BusPercent = 150;
    const TFieldCheck result = CheckParameterField("abc", Field(2), params);
    EXPECT_EQ(result.Flags, 113);
    EXPECT_EQ(params.BusPercent, 150);
    EXPECT_EQ(result.Text, "150");
}

// The percentage rule also runs on a kept value when the text gave nothing. The old 30 is within 0
// to 100, so no range flag appears, but 80 + 30 is 110, giving 1 + 16 + 64 = 81.
TEST(CheckParameterField, MalformedTextWithAPercentageSumOver100) {
    TSimParams params;
    params.BusPercent = 80;
    params.LorryPercent = 30;
    const TFieldCheck result = CheckParameterField("abc", Field(3), params);
    EXPECT_EQ(result.Flags, ieIntegerExpected | ieLetterFound | iePercentOver100);
    EXPECT_EQ(params.LorryPercent, 30);
}

TEST(CheckParameters, ReadsChecksWarnsAndWritesBackEachFieldInOrder) {
    TSimParams params;
    TLoggedWindow window;
    window.ShowValues(params);
    window.Boxes[1] = "abc";
    // The tie rounds to the even 2, which is below the lowest crossing time of 3, so the default 3
    // stays and three flags are raised.
    window.Boxes[4] = "2.5";
    window.Boxes[6] = "50";
    TInputErrors inputErrors = 0;

    // The window is passed twice, once as the boxes and once as the warning display, which is what
    // puts both kinds of call into one log.
    CheckParameters(window, params, inputErrors, window);

    // A faulty field takes three entries and a clean one two. The warning comes before the write,
    // so the box still shows the typed text while the warning is up, and the write comes before
    // the next read.
    const std::vector<std::string> log = {
        "read 1", "warning", "write 1 1000", "read 2", "write 2 10", "read 3",  "write 3 10",
        "read 4", "warning", "write 4 3",    "read 5", "write 5 80", "read 6", "warning", "write 6 10",
    };
    EXPECT_EQ(window.Log, log);
    const std::vector<std::string> warnings = {
        kIntegerExpected + kLetterFound,
        kIntegerExpected + kRealConverted + kOutOfRange,
        kOutOfRange,
    };
    EXPECT_EQ(window.Warnings, warnings);
    EXPECT_EQ(inputErrors, ieOutOfRange);  // the sixth field's word
    EXPECT_EQ(params.RoadLength, 1000);
    EXPECT_EQ(params.CrossingTime, 3);
    EXPECT_EQ(params.MoveVariation, 10);
}

// Box 2 passes first, as 10 + 10. Box 3 then gives 10 + 95 = 105 and falls back to 10. Since
// inputErrors ends with the sixth field's word, the warning is the one trace of this failure after
// the call.
TEST(CheckParameters, LorryBoxOverTheSumIsCaughtInItsOwnField) {
    TSimParams params;  // both percentages 10
    TLoggedWindow window;
    window.ShowValues(params);
    window.Boxes[3] = "95";
    TInputErrors inputErrors = 0;

    CheckParameters(window, params, inputErrors, window);

    EXPECT_EQ(window.Warnings, std::vector<std::string>{kPercentOver100});
    EXPECT_EQ(params.LorryPercent, 10);
    EXPECT_EQ(params.BusPercent, 10);
    EXPECT_EQ(window.Boxes[3], "10");
    EXPECT_EQ(inputErrors, 0);  // the last field was fine
}

// The rule adds up the stored members, not the two texts, so the outcome depends on the checking
// order. After 95 / 5 the members hold 10 and 5; typing 95 again would then pass as 95 + 5 = 100.
// With 60 / 60 the bus share passes as 60 + 10, and the lorry share fails as 60 + 60.
TEST(CheckParameters, PercentageRuleSeesTheLorryShareBeforeItsBoxIsRead) {
    struct TCase {
        std::string Bus, Lorry;
        int32_t BusAfter, LorryAfter;
        size_t Warnings;
    };
    const TCase cases[] = {
        {"95", "5", 10, 5, 1},  // 95 + the old 10 fails; then 10 + 5 passes
        {"5", "95", 5, 95, 0},  // 5 + 10, then 5 + 95
        {"60", "60", 60, 10, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Bus + " / " + c.Lorry);
        TSimParams params;
        TLoggedWindow window;
        window.ShowValues(params);
        window.Boxes[2] = c.Bus;
        window.Boxes[3] = c.Lorry;
        TInputErrors inputErrors = 0;
        CheckParameters(window, params, inputErrors, window);
        EXPECT_EQ(params.BusPercent, c.BusAfter);
        EXPECT_EQ(params.LorryPercent, c.LorryAfter);
        // An assertion that stops the test, because Warnings[0] below must not be read from an
        // empty list.
        ASSERT_EQ(window.Warnings.size(), c.Warnings);
        if (c.Warnings == 1) {
            EXPECT_EQ(window.Warnings[0], kPercentOver100);
        }
    }
}

TEST(CheckParameters, CleanFieldsGiveNoWarningAndShowPlainDecimals) {
    TSimParams params;
    TLoggedWindow window;
    // Accepted integer forms: leading zeros, a plus sign, a leading space, and hexadecimal after $
    // or x, so "$A" is 10 and "x64" is 100. The empty sixth box keeps the default 10 and then
    // shows it.
    window.Boxes = {{1, "0600"}, {2, "+20"}, {3, " 30"}, {4, "$A"}, {5, "x64"}, {6, ""}};
    TInputErrors inputErrors = 127;  // a stale word from an earlier check

    CheckParameters(window, params, inputErrors, window);

    EXPECT_TRUE(window.Warnings.empty());
    EXPECT_EQ(inputErrors, 0);
    const std::map<int, std::string> shown = {{1, "600"}, {2, "20"}, {3, "30"}, {4, "10"}, {5, "100"}, {6, "10"}};
    EXPECT_EQ(window.Boxes, shown);
    EXPECT_EQ(params.RoadLength, 600);
    EXPECT_EQ(params.BusPercent, 20);
    EXPECT_EQ(params.LorryPercent, 30);
    EXPECT_EQ(params.CrossingTime, 10);
    EXPECT_EQ(params.MoveForward, 100);
    EXPECT_EQ(params.MoveVariation, 10);
}

// With a comma as separator, "2500,5" is a real and its tie goes to the even 2500, while "99.5"
// has become malformed and leaves 80. Both typed numbers would be within their limits, so no range
// text appears in the warnings.
TEST(CheckParameters, UsesTheGivenDecimalSeparator) {
    TSimParams params;
    TLoggedWindow window;
    window.ShowValues(params);
    window.Boxes[1] = "2500,5";
    window.Boxes[5] = "99.5";
    TInputErrors inputErrors = 0;

    CheckParameters(window, params, inputErrors, window, ',');

    const std::vector<std::string> warnings = {kIntegerExpected + kRealConverted, kIntegerExpected + kLetterFound};
    EXPECT_EQ(window.Warnings, warnings);
    EXPECT_EQ(params.RoadLength, 2500);
    EXPECT_EQ(params.MoveForward, 80);
    EXPECT_EQ(window.Boxes[5], "80");
}

}  // namespace
