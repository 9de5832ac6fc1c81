// SPDX-License-Identifier: MIT
#include "typed_number.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

namespace {

// A converted real carries the integer flag too, because the text was not an integer text.
constexpr TInputErrors Real = ieIntegerExpected | ieRealConverted;  // 5
constexpr TInputErrors Bad = ieIntegerExpected | ieLetterFound;     // 17
// The fallback passed to each conversion. No row expects 1234 as a number it typed, so this result
// shows that the old value was kept.
constexpr int32_t Current = 1234;

// Value has 64 bits because a conversion can exceed 32: "1e10" comes back whole, and limiting it
// is left to the caller's range check.
struct TConvertCase {
    std::string Text;
    char Separator;
    int64_t Value;
    TInputErrors Flags;
};

void ExpectConversions(const std::vector<TConvertCase>& cases) {
    for (const auto& c : cases) {
        const TConvertedNumber result = ConvertTypedNumber(c.Text, Current, c.Separator);
        EXPECT_EQ(result.Value, c.Value) << '"' << c.Text << "\" separator " << c.Separator;
        EXPECT_EQ(result.Flags, c.Flags) << '"' << c.Text << "\" separator " << c.Separator;
    }
}

// Decimal texts must fit a signed 32-bit number to count as integers. Hexadecimal digits are taken
// as a 32-bit pattern, so $FFFFFFFF is -1. The separator plays no part, as the last row shows.
TEST(ConvertTypedNumber, IntegerTextsGiveTheirValueWithoutFlags) {
    ExpectConversions({
        {"600", '.', 600, 0},
        {" 600", '.', 600, 0},
        {"+0600", '.', 600, 0},
        {"-12", '.', -12, 0},
        {"2147483647", '.', 2147483647, 0},
        {"-2147483648", '.', -2147483648LL, 0},
        {"$3E8", '.', 1000, 0},
        {"x10", '.', 16, 0},
        {"X1f", '.', 31, 0},
        {"0X1f", '.', 31, 0},
        {"$FFFFFFFF", '.', -1, 0},
        {"$0FFFFFFFF", '.', -1, 0},  // nine digits, but the value fits 32 bits
        {"$3E8", ',', 1000, 0},
    });
}

// Ties go to the even neighbour: 2.5 gives 2, and -3.5 gives -4. Whole numbers too large for 32
// bits also come this way, and 9223372036854775807 survives because an extended real has 64
// significant bits, where a double would round it to 2^63. A zero with a huge exponent must stay 0
// and not count as an overflow.
TEST(ConvertTypedNumber, RealTextsRoundTiesToEven) {
    ExpectConversions({
        {"2500.5", '.', 2500, Real},
        {"2501.5", '.', 2502, Real},
        {"12.5", '.', 12, Real},
        {"7.5", '.', 8, Real},
        {"2.5", '.', 2, Real},
        {"0.5", '.', 0, Real},
        {"-0.5", '.', 0, Real},
        {"-2.5", '.', -2, Real},
        {"-3.5", '.', -4, Real},
        {"7.51", '.', 8, Real},
        {"600 ", '.', 600, Real},  // a trailing space makes it no integer text
        {"1 ", '.', 1, Real},
        {"  +1.5e1  ", '.', 15, Real},
        {"25e-1", '.', 2, Real},
        {"1e10", '.', 10000000000LL, Real},
        {"2147483648", '.', 2147483648LL, Real},
        {"-2147483649", '.', -2147483649LL, Real},
        {"9223372036854775807", '.', 9223372036854775807LL, Real},
        {"-9223372036854775807", '.', -9223372036854775807LL, Real},
        {"0.000000000000000000000000000001e30", '.', 1, Real},
        {"1e0000000000000000000000000003", '.', 1000, Real},
        {"0e99999999999", '.', 0, Real},
        {"1e-5000", '.', 0, Real},  // too small for an extended real: reads as 0
    });
}

// A separator without digits on either side reads as zero, even before an exponent. Dropping the
// separator as well makes the text malformed, as "E5" shows further down.
TEST(ConvertTypedNumber, SeparatorMayStandFirstOrLastOrAlone) {
    ExpectConversions({
        {".5", '.', 0, Real},
        {"1.5", '.', 2, Real},
        {"5.", '.', 5, Real},
        {".", '.', 0, Real},
        {"-.", '.', 0, Real},
        {".e5", '.', 0, Real},
    });
}

// An exponent without digits counts as 0, so "1e-" is 1.
TEST(ConvertTypedNumber, ExponentSignAndDigitsAreOptional) {
    ExpectConversions({
        {"1e", '.', 1, Real},
        {"1E", '.', 1, Real},
        {"1e+", '.', 1, Real},
        {"1e-", '.', 1, Real},
        {"15E+1", '.', 150, Real},
    });
}

TEST(ConvertTypedNumber, UsesTheGivenDecimalSeparatorOnly) {
    ExpectConversions({
        {"2500,5", ',', 2500, Real},
        {"1,5e1", ',', 15, Real},
        {",", ',', 0, Real},
        {"2500.5", ',', Current, Bad},
        {"1,5", '.', Current, Bad},
    });
}

// Three grounds for refusal meet here: wrong syntax, a real beyond the extended range, and a real
// that does not fit 64 bits after rounding. Forms that strtold would accept, such as "0x1p3",
// "inf" and a leading tab, are refused too. Hexadecimal beyond 32 bits has no real form to fall
// back on, unlike a long decimal.
TEST(ConvertTypedNumber, NeitherFormKeepsTheCurrentValue) {
    ExpectConversions({
        {"abc", '.', Current, Bad},
        {"", '.', Current, Bad},
        {"   ", '.', Current, Bad},
        {"\t5", '.', Current, Bad},
        {"5\t", '.', Current, Bad},
        {"5\n", '.', Current, Bad},
        {"+", '.', Current, Bad},
        {"-", '.', Current, Bad},
        {"E5", '.', Current, Bad},
        {"1.2.3", '.', Current, Bad},
        {"1 2", '.', Current, Bad},
        {"12abc", '.', Current, Bad},
        {"1e1.5", '.', Current, Bad},
        {"1ee5", '.', Current, Bad},
        {"1e 5", '.', Current, Bad},
        {"--1", '.', Current, Bad},
        {"+-1", '.', Current, Bad},
        {"0x", '.', Current, Bad},
        {"$", '.', Current, Bad},
        {"$-1", '.', Current, Bad},
        {"$ 1", '.', Current, Bad},
        {"$1FFFFFFFF", '.', Current, Bad},
        {"$FFFFFFFF ", '.', Current, Bad},
        {"0x1p3", '.', Current, Bad},
        {"inf", '.', Current, Bad},
        {"-infinity", '.', Current, Bad},
        {"nan", '.', Current, Bad},
        {"1_000", '.', Current, Bad},
        {"1,000", '.', Current, Bad},
        {"1e5000", '.', Current, Bad},   // beyond the extended range
        {"-1e5000", '.', Current, Bad},
        {"1e99999999999999999999999", '.', Current, Bad},
        {"1e30", '.', Current, Bad},     // a real, but it does not fit 64 bits
        {"9223372036854775808", '.', Current, Bad},
        {"-9223372036854775808", '.', Current, Bad},
        {"9223372036854775807.5", '.', Current, Bad},  // rounds to the even 2^63
    });
}

// The largest extended real is about 1.19e4932, so 1.18 passes and 1.2 does not. Too large gives
// no value, whereas too small gives 0. "0.0001e4935" is 1e4931, so the exponent alone cannot
// decide. A double would already read 1e-4900 as 0.
TEST(RealTextValue, EndsAtTheExtendedRange) {
    EXPECT_TRUE(RealTextValue("1e4932").has_value());
    EXPECT_TRUE(RealTextValue("-1.18e4932").has_value());
    EXPECT_FALSE(RealTextValue("1.2e4932").has_value());
    EXPECT_FALSE(RealTextValue("1e5000").has_value());
    EXPECT_TRUE(RealTextValue("0.0001e4935").has_value());
    EXPECT_TRUE(RealTextValue("1e-4940").has_value());
    EXPECT_GT(*RealTextValue("1e-4900"), 0.0L);
    EXPECT_EQ(*RealTextValue("1e-6000"), 0.0L);
}

// Compared exactly with long double literals: a detour through double would already change 0.1.
TEST(RealTextValue, ReadsTheDigitsExactly) {
    EXPECT_EQ(*RealTextValue("0.1"), 0.1L);
    EXPECT_EQ(*RealTextValue("123456789.125"), 123456789.125L);
    EXPECT_EQ(*RealTextValue("-00012.50e2"), -1250.0L);
    EXPECT_EQ(*RealTextValue("1,25", ','), 1.25L);
}

// Every short text over an alphabet of the characters that matter, against the syntax
// written as a regular expression.
TEST(RealTextValue, AcceptsExactlyTheRealTextSyntax) {
    // A digit or a separator must follow the optional sign, and spaces are the one kind of padding
    // allowed at the ends.
    const std::regex realText(R"( *[+-]?([0-9]+\.?[0-9]*|\.[0-9]*)([eE][+-]?[0-9]*)? *)");
    // Eleven characters at lengths 0 to 5 make 177,156 texts; length 6 would add about 1.8
    // million. The largest number possible here, 5e555, is within the extended range, so a missing
    // value means bad syntax and not overflow.
    const std::string alphabet = " +-05.eE,x\t";
    std::string text;
    // Receives itself as a parameter because a lambda cannot call itself by name. The calls share
    // one text, so each push_back must be undone by its pop_back before the next character is
    // tried.
    auto visit = [&](auto&& self, size_t length) -> void {
        if (text.size() == length) {
            const bool expected = std::regex_match(text, realText);
            ASSERT_EQ(RealTextValue(text).has_value(), expected) << '"' << text << '"';
            return;
        }
        for (char c : alphabet) {
            text.push_back(c);
            self(self, length);
            text.pop_back();
            // A failed assertion leaves just the innermost call, so the callers look for the
            // failure themselves; otherwise one fault could be reported for thousands of texts.
            if (HasFailure()) return;
        }
    };
    for (size_t length = 0; length <= 5 && !HasFailure(); ++length) visit(visit, length);
}

}  // namespace
