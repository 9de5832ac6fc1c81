// SPDX-License-Identifier: MIT
#include "input_errors.h"

#include <cmath>

// Turns a word of input-error flags into one warning: the word is split from the highest flag
// down, each flag found has its text looked up, and the display is called only when some text
// results.
std::string_view InputErrorMessage(TInputErrors flag) {
    switch (flag) {
        case ieIntegerExpected: return "Integer Expected!";
        case ieFileError: return "File Error";
        case ieRealConverted: return "Real Found (Converted).";
        case ieDataNotSaved: return "Data not saved.";
        case ieLetterFound: return "Letter Found!";
        case ieOutOfRange: return "Number out of range!";
        case iePercentOver100: return "Percentages cannot add up to more than 100!";
        default: return {};
    }
}

std::string InputErrorText(TInputErrors word) {
    std::string text;
    TInputErrors remainder = word;
    TInputErrors index = 64;
    // Halving ties to even takes 1 to 0, which ends the loop after the seventh flag.
    while (index != 0) {
        // Comparing and subtracting stands in for a bit test only up to 127: 36 gives 32, then 4,
        // but 128 would give all seven messages.
        if (index <= remainder) {
            remainder -= index;
            // Flags are found highest first, so inserting in front leaves the lowest on top.
            text.insert(0, std::string(InputErrorMessage(index)) + "\n\r");
        }
        index = static_cast<TInputErrors>(std::nearbyint(index / 2.0));
    }
    return text;
}

void ShowInputErrors(TInputErrors word, TWarningDisplay& display) {
    const std::string text = InputErrorText(word);
    if (!text.empty()) display.ShowWarning(text);
}
