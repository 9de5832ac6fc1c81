// SPDX-License-Identifier: MIT
#pragma once
// A small JSON document read whole, each value with the line it stands on, so that a file a
// person edits (a plan, a described scenario) gets messages that name the line.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "expected.h"

struct TJsonValue {
    enum class TKind { Null, Bool, Number, String, Array, Object };
    TKind Kind = TKind::Null;
    bool Flag = false;              // a Bool's
    std::string Text;               // a String's, or a Number's as written
    int Line = 0;                   // where the value stands (an array or object: its opening bracket)
    std::vector<TJsonValue> Items;  // an Array's; an Object's members, in order, each under its key
    std::vector<std::string> Keys;  // an Object's, each once

    const TJsonValue* Find(std::string_view key) const;
    // A Number written as a plain integer (no fraction, no exponent) within lowest..highest.
    bool IsWhole(long long lowest, long long highest, long long& value) const;
};

// What a JSON document may hold at most: deeper nesting or more values is refused.
inline constexpr size_t MaxJsonDepth = 16;
inline constexpr size_t MaxJsonValues = 1000000;

// Reads `bytes` as one JSON value (valid UTF-8, no NUL byte, nothing after it). A key given
// twice in one object is refused. A problem's Line is the line it was found on.
TExpected<TJsonValue> ParseJsonTree(std::string_view bytes);

// "a text", "a whole number", ...: what a value is, as messages say what was found.
std::string JsonKindName(const TJsonValue& value);
