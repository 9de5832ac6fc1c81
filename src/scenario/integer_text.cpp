// SPDX-License-Identifier: MIT
#include "integer_text.h"

namespace {

// Reads an integer text in one pass from left to right. Leading spaces are skipped, a hexadecimal
// prefix leads to the first digit loop, and any other text goes to the signed decimal loop. Both
// loops give up at the first character that is not a digit of their base, so a trailing space
// refuses the text.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::optional<int32_t> IntegerTextValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    if (i == text.size()) return std::nullopt;

    size_t hexStart = std::string_view::npos;
    if (text[i] == '$' || text[i] == 'x' || text[i] == 'X') {
        hexStart = i + 1;
    } else if (text[i] == '0' && i + 1 < text.size() && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        hexStart = i + 2;
    }
    if (hexStart != std::string_view::npos) {
        if (hexStart == text.size()) return std::nullopt;
        uint64_t value = 0;
        for (size_t k = hexStart; k < text.size(); ++k) {
            const int d = HexDigit(text[k]);
            if (d < 0) return std::nullopt;
            value = value * 16 + static_cast<uint64_t>(d);
            // Tested after each digit, so the next multiplication starts from at most 32 bits and
            // cannot overflow.
            if (value > 0xFFFFFFFFull) return std::nullopt;
        }
        // $FFFFFFFF gives -1.
        return static_cast<int32_t>(static_cast<uint32_t>(value));
    }

    bool negative = false;
    if (text[i] == '+' || text[i] == '-') {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) return std::nullopt;
    int64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        // Lets 2147483648 through for the sake of -2147483648; without a minus it is refused
        // below.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int32_t>(value);
}
