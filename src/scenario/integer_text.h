// SPDX-License-Identifier: MIT
#pragma once
// The integer-text syntax shared by typed input and the text files.

#include <cstdint>
#include <optional>
#include <string_view>

// The value of an integer text, or nothing when `text` is not one.
// Integer text: leading spaces; then a sign (optional) and decimal digits within
// -2147483648..2147483647, or "$", "x", "X", "0x" or "0X" and hexadecimal digits whose
// value fits 32 bits, taken as a two's-complement pattern. Nothing may follow.
std::optional<int32_t> IntegerTextValue(std::string_view text);
