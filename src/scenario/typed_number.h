// SPDX-License-Identifier: MIT
#pragma once
// The conversion of one typed number: an integer text, else a real text rounded, else the
// current value kept.

#include <cstdint>
#include <optional>
#include <string_view>

#include "input_errors.h"

struct TConvertedNumber {
    int64_t Value;       // the result at full width; range checks come after
    TInputErrors Flags;  // 0, 1 + 4 (a real rounded) or 1 + 16 (neither form; Value is the current one)
};

// Converts a typed text. An integer text gives its value and no flags. Otherwise a real
// text whose value, rounded ties to even, lies strictly within +-2^63 gives that value with
// ieIntegerExpected + ieRealConverted; anything else gives `current` with
// ieIntegerExpected + ieLetterFound. `decimalSeparator` is the user's locale setting.
TConvertedNumber ConvertTypedNumber(std::string_view text, int32_t current, char decimalSeparator = '.');

// The value of a real text as an extended real, or nothing when `text` is not one.
// Real text: leading spaces, an optional sign, decimal digits with at most one separator
// (which may stand first or last; a separator alone is 0), optionally E or e with an
// optional sign and optional digits (none means 0), trailing spaces, nothing else.
// A value beyond the extended range (about 1.19e4932) is no real text; one too small for
// it reads as 0.
std::optional<long double> RealTextValue(std::string_view text, char decimalSeparator = '.');
