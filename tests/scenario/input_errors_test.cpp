// SPDX-License-Identifier: MIT
#include "input_errors.h"

#include <gtest/gtest.h>

#include "recording_display.h"

namespace {

// Checks how a word of input error bits becomes the warning a user reads. One test looks up the
// message of a single flag, one joins the messages of a whole word, and the last passes a word on
// to a recording display. Expected texts are joined from lowest bit to highest, so 37, which is 1
// + 4 + 32, gives the integer, real and range messages in that order.
struct TTextCase {
    TInputErrors Word;
    std::string Text;
};

TEST(InputErrorText, ListsEveryFlagLowestFirstEachFollowedByLfCr) {
    const TTextCase cases[] = {
        {0, ""},
        {1, kIntegerExpected},
        {2, kFileError},
        {5, kIntegerExpected + kRealConverted},
        {8, kDataNotSaved},
        {17, kIntegerExpected + kLetterFound},
        {32, kOutOfRange},
        {37, kIntegerExpected + kRealConverted + kOutOfRange},
        {49, kIntegerExpected + kLetterFound + kOutOfRange},
        {64, kPercentOver100},
        {96, kOutOfRange + kPercentOver100},
        {113, kIntegerExpected + kLetterFound + kOutOfRange + kPercentOver100},
        {127, kIntegerExpected + kFileError + kRealConverted + kDataNotSaved + kLetterFound + kOutOfRange +
                  kPercentOver100},
    };
    for (const auto& c : cases) EXPECT_EQ(InputErrorText(c.Word), c.Text) << "word " << c.Word;
}

TEST(InputErrorMessage, HasATextForEachFlagOnly) {
    EXPECT_EQ(InputErrorMessage(ieIntegerExpected), "Integer Expected!");
    EXPECT_EQ(InputErrorMessage(ieFileError), "File Error");
    EXPECT_EQ(InputErrorMessage(ieRealConverted), "Real Found (Converted).");
    EXPECT_EQ(InputErrorMessage(ieDataNotSaved), "Data not saved.");
    EXPECT_EQ(InputErrorMessage(ieLetterFound), "Letter Found!");
    EXPECT_EQ(InputErrorMessage(ieOutOfRange), "Number out of range!");
    EXPECT_EQ(InputErrorMessage(iePercentOver100), "Percentages cannot add up to more than 100!");
    // The lookup matches a whole value, not bits: no bits, several bits (3, 5, 63) and a bit above
    // the highest flag (128) give an empty text.
    for (TInputErrors notAFlag : {0, 3, 5, 63, 128}) EXPECT_EQ(InputErrorMessage(notAFlag), "") << notAFlag;
}

TEST(ShowInputErrors, ShowsOneWarningOnlyWhenThereIsText) {
    TRecordingDisplay display;
    ShowInputErrors(0, display);
    EXPECT_TRUE(display.Warnings.empty());
    // Two flags share one warning box, lowest bit first.
    ShowInputErrors(ieIntegerExpected | ieRealConverted, display);
    ASSERT_EQ(display.Warnings.size(), 1u);
    EXPECT_EQ(display.Warnings[0], kIntegerExpected + kRealConverted);
}

}  // namespace
