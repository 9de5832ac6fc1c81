// SPDX-License-Identifier: MIT
// The conversion of typed numbers: arbitrary text, plus texts built from a 32-bit value
// that must convert back to it.
//
// Input: a byte choosing the decimal separator (bit 0: ","), a byte of layout choices,
// the current value, a 32-bit value for the built texts, then the text to convert.

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz_input.h"
#include "integer_text.h"
#include "typed_number.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
    std::fprintf(stderr, "ConvertTypedNumber(\"%.*s\"): %s\n", static_cast<int>(text.size()), text.data(), what);
    std::abort();
}

void CheckAny(std::string_view text, int32_t current, char separator) {
    const TConvertedNumber r = ConvertTypedNumber(text, current, separator);
    const std::optional<int32_t> integer = IntegerTextValue(text);
    switch (r.Flags) {
    case 0:
        if (!integer) Fail("no flags for a text that is no integer text", text);
        if (r.Value != *integer) Fail("value differs from the integer text's", text);
        return;
    case ieIntegerExpected + ieRealConverted: {
        if (integer) Fail("an integer text flagged as real", text);
        const std::optional<long double> real = RealTextValue(text, separator);
        if (!real) Fail("flagged as real, but no real text", text);
        if (std::fabs(*real - static_cast<long double>(r.Value)) > 0.5L) Fail("real rounded to a far value", text);
        return;
    }
    case ieIntegerExpected + ieLetterFound: {
        if (integer) Fail("an integer text flagged as letters", text);
        if (r.Value != current) Fail("the current value was not kept", text);
        const std::optional<long double> real = RealTextValue(text, separator);
        if (real && std::fabs(*real) < 9.2e18L) Fail("a real within 64 bits flagged as letters", text);
        return;
    }
    default:
        Fail("flags other than 0, 5 or 17", text);
    }
}

void CheckExact(const std::string& text, int32_t current, char separator, int64_t value, TInputErrors flags) {
    const TConvertedNumber r = ConvertTypedNumber(text, current, separator);
    if (r.Flags != flags) Fail("wrong flags for a built text", text);
    if (r.Value != value) Fail("wrong value for a built text", text);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    TFuzzInput in(data, size);
    const char separator = (in.Byte() & 1) != 0 ? ',' : '.';
    const uint8_t layout = in.Byte();
    const int32_t current = in.Int();
    const uint32_t word = in.Word();
    const std::string_view text = in.Rest();

    CheckAny(text, current, separator);

    // Decimal text, with up to three leading spaces, is an integer text.
    const auto value = static_cast<int32_t>(word);
    const std::string decimal = std::string(layout & 3, ' ') + std::to_string(value);
    CheckExact(decimal, current, separator, value, 0);
    // A trailing space makes it a real text of the same value.
    CheckExact(decimal + ' ', current, separator, value, ieIntegerExpected + ieRealConverted);
    // Hexadecimal digits are a 32-bit two's-complement pattern.
    static const char* const prefixes[] = {"$", "x", "X", "0x", "0X"};
    char hex[9];
    std::snprintf(hex, sizeof hex, (layout & 4) != 0 ? "%X" : "%x", word);
    CheckExact(prefixes[(layout >> 3) % 5] + std::string(hex), current, separator, value, 0);
    return 0;
}
