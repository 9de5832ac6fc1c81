// SPDX-License-Identifier: MIT
#pragma once
// The reading rules of the text channel, restated over an in-memory text, so the fuzz
// targets can tell what the channel and the readers built on it must have read.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "integer_text.h"

class TReferenceText {
public:
    explicit TReferenceText(std::string_view text) : Text(text) {}

    bool AtEnd() const { return Pos >= Text.size(); }
    int LastLine() const { return Last; }

    // Up to LF; every CR is dropped (a CR LF ends the line, a lone CR is no character).
    std::string ReadLine() {
        Last = Line;
        std::string line;
        while (Pos < Text.size()) {
            const char c = Text[Pos++];
            if (c == '\n') {
                ++Line;
                break;
            }
            if (c != '\r') line += c;
        }
        return line;
    }

    // The integer read: nothing when the word is no integer text.
    std::optional<int32_t> ReadInteger() {
        while (Pos < Text.size() && static_cast<unsigned char>(Text[Pos]) <= 32) {
            if (Text[Pos] == '\n') ++Line;
            ++Pos;
        }
        Last = Line;
        if (Pos >= Text.size()) return 0;
        const size_t start = Pos;
        while (Pos < Text.size() && static_cast<unsigned char>(Text[Pos]) > 32 && Pos - start < 32) ++Pos;
        const std::optional<int32_t> value = IntegerTextValue(Text.substr(start, Pos - start));
        if (!value) return std::nullopt;
        while (Pos < Text.size()) {  // the rest of the line and its end
            if (Text[Pos++] == '\n') {
                ++Line;
                break;
            }
        }
        return value;
    }

private:
    std::string_view Text;
    size_t Pos = 0;
    int Line = 1;
    int Last = 0;
};
