// SPDX-License-Identifier: MIT
#pragma once
// The word of input-error flags, their messages and the warning built from a word.

#include <cstdint>
#include <string>
#include <string_view>

// A set of the flags below; 0 means nothing was found. A check never produces more than 127.
using TInputErrors = int32_t;

inline constexpr TInputErrors ieIntegerExpected = 1;
inline constexpr TInputErrors ieFileError = 2;       // defined with its text; nothing sets it
inline constexpr TInputErrors ieRealConverted = 4;
inline constexpr TInputErrors ieDataNotSaved = 8;    // defined with its text; nothing sets it
inline constexpr TInputErrors ieLetterFound = 16;
inline constexpr TInputErrors ieOutOfRange = 32;
inline constexpr TInputErrors iePercentOver100 = 64;

// The message of one flag value (1, 2, 4, ... 64); empty for any other value.
std::string_view InputErrorMessage(TInputErrors flag);

// The messages of every flag in `word`, lowest flag first, each followed by LF and then CR
// (not CR LF). Empty for 0.
std::string InputErrorText(TInputErrors word);

// Where warnings go. The window shows a modal box with the warning icon, caption "Warning"
// and the buttons OK and Cancel, and returns once it is closed; which button closed it
// does not matter.
class TWarningDisplay {
public:
    virtual ~TWarningDisplay() = default;
    virtual void ShowWarning(const std::string& text) = 0;
};

// Shows the warning of `word`, unless its text is empty.
void ShowInputErrors(TInputErrors word, TWarningDisplay& display);
