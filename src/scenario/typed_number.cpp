// SPDX-License-Identifier: MIT
#include "typed_number.h"

#include <charconv>
#include <cmath>
#include <string>

#include "integer_text.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Largest exponent magnitude kept while reading; far beyond any extended real.
constexpr int64_t ExponentLimit = 1'000'000'000'000LL;

}  // namespace

std::optional<long double> RealTextValue(std::string_view text, char decimalSeparator) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;

    bool negative = false;
    if (i < n && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }

    // Mantissa: digits with at most one separator. Significant digits are kept without
    // leading zeros, with `pointExponent` digits before the point.
    std::string digits;
    int64_t pointExponent = 0;
    bool seenSeparator = false;
    bool mantissaEmpty = true;
    for (; i < n; ++i) {
        const char c = text[i];
        if (IsDigit(c)) {
            mantissaEmpty = false;
            if (digits.empty() && c == '0') {
                if (seenSeparator) --pointExponent;
                continue;
            }
            digits.push_back(c);
            if (!seenSeparator) ++pointExponent;
        } else if (c == decimalSeparator && !seenSeparator) {
            seenSeparator = true;
            mantissaEmpty = false;  // a separator alone is 0
        } else {
            break;
        }
    }
    if (mantissaEmpty) return std::nullopt;

    int64_t exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool exponentNegative = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) {
            exponentNegative = text[i] == '-';
            ++i;
        }
        for (; i < n && IsDigit(text[i]); ++i) {
            if (exponent < ExponentLimit) exponent = exponent * 10 + (text[i] - '0');
        }
        if (exponentNegative) exponent = -exponent;
    }
    while (i < n && text[i] == ' ') ++i;
    if (i != n) return std::nullopt;

    while (!digits.empty() && digits.back() == '0') digits.pop_back();
    if (digits.empty()) return negative ? -0.0L : 0.0L;

    // The value is 0.<digits> x 10^decimalExponent.
    const int64_t decimalExponent = pointExponent + exponent;
    if (decimalExponent > 5000) return std::nullopt;
    if (decimalExponent < -5000) return negative ? -0.0L : 0.0L;

    // Locale-independent, correctly rounded reading of the normalised text.
    const std::string normal = "0." + digits + "e" + std::to_string(decimalExponent);
    long double value = 0.0L;
    const auto [end, ec] = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (ec == std::errc::result_out_of_range) {
        if (decimalExponent > 0) return std::nullopt;  // beyond the extended range
        value = 0.0L;                                  // too small for it
    } else if (ec != std::errc() || end != normal.data() + normal.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

TConvertedNumber ConvertTypedNumber(std::string_view text, int32_t current, char decimalSeparator) {
    if (const auto integer = IntegerTextValue(text)) return {*integer, 0};

    if (const auto real = RealTextValue(text, decimalSeparator)) {
        const long double rounded = std::nearbyintl(*real);  // the default mode: ties to even
        constexpr long double Limit = 9223372036854775808.0L;  // 2^63
        if (rounded > -Limit && rounded < Limit) {
            return {static_cast<int64_t>(rounded), ieIntegerExpected | ieRealConverted};
        }
    }
    return {current, ieIntegerExpected | ieLetterFound};
}
