// SPDX-License-Identifier: MIT
#include "decimal_text.h"

#include <charconv>
#include <cmath>

#include <dragonbox/dragonbox.h>

namespace {

__extension__ typedef unsigned __int128 TUint128;  // GCC's, without a pedantic warning

void Store16(char* p, TUint128 bytes) { std::memcpy(p, &bytes, sizeof bytes); }

// The 16 digits of `v` < 10^16 as text, in memory order.
TUint128 SixteenDigits(uint64_t v) {
    return decimal_text::EightDigits(static_cast<uint32_t>(v / 100000000)) |
           TUint128{decimal_text::EightDigits(static_cast<uint32_t>(v % 100000000))} << 64;
}

}  // namespace

char* decimal_text::WriteLongDecimal(char* p, uint64_t magnitude) {
    const int count = DigitCount(magnitude);
    char digits[24];
    TwentyDigits(digits, magnitude);
    std::memcpy(p, digits + 20 - count, static_cast<size_t>(count));
    return p + count;
}

char* WriteShortest(char* p, double value) {
    // Beyond 2^53 a fixed text holds the value's own integer digits, not the shortest digits
    // and zeros; such values, infinities and NaN are left to the library.
    const double magnitude = std::fabs(value);
    if (!(magnitude < 0x1p53)) return std::to_chars(p, p + DecimalRoom, value).ptr;
    if (std::signbit(value)) *p++ = '-';
    if (magnitude == 0) {
        *p = '0';
        return p + 1;
    }

    // The shortest digits that read back as the value, the nearest of them when several are
    // as short: value = digits * 10^exponent, digits < 10^17.
    const auto decimal = jkj::dragonbox::to_decimal(magnitude, jkj::dragonbox::policy::sign::ignore);
    const uint64_t digits = decimal.significand;
    const int exponent = decimal.exponent;
    const int count = decimal_text::DigitCount(digits);
    const int leading = exponent + count - 1;  // the power of ten of the first digit

    // The 17 places as the first and the 16 after it in one register (in memory order), and
    // the zeros before the first digit. Parts of the text are taken from the register by
    // shifts and stored whole; the room beyond the text takes what lies past its end. (Stores
    // only: reading back digits just stored at another offset stalls the processor.)
    const uint64_t rest = digits % 10000000000000000ULL;
    const char first = static_cast<char>('0' + digits / 10000000000000000ULL);
    const TUint128 places = SixteenDigits(rest);
    const int zeros = 17 - count;
    // Digits `from` (0 is the first) to the last, of which there are 16 at most.
    const auto digitsFrom = [&](int from) { return places >> (8 * (zeros + from - 1)); };
    // Every digit at `at`.
    const auto storeDigits = [&](char* at) {
        if (zeros == 0) {
            at[0] = first;
            Store16(at + 1, places);
        } else {
            Store16(at, digitsFrom(0));
        }
    };

    // The text's length in either form.
    const int absLeading = leading < 0 ? -leading : leading;
    const int scientificLength = count + (count > 1 ? 1 : 0) + 2 + (absLeading >= 100 ? 3 : 2);
    const int fixedLength = exponent >= 0 ? count + exponent : leading >= 0 ? count + 1 : 2 - exponent;
    if (fixedLength <= scientificLength) {
        if (exponent >= 0) {  // an integer: the digits and up to five zeros
            storeDigits(p);
            std::memset(p + count, '0', 8);
        } else if (leading >= 0) {  // the point within the digits
            const int whole = leading + 1;
            storeDigits(p);
            p[whole] = '.';
            Store16(p + whole + 1, digitsFrom(whole));
        } else {  // below 1: "0.", up to three zeros, the digits
            p[0] = '0';
            p[1] = '.';
            std::memset(p + 2, '0', 3);
            storeDigits(p + 1 - leading);
        }
        return p + fixedLength;
    }
    p[0] = zeros == 0 ? first : static_cast<char>(digitsFrom(0));
    char* e = p + 1;
    if (count > 1) {
        p[1] = '.';
        Store16(p + 2, digitsFrom(1));
        e = p + count + 1;
    }
    *e++ = 'e';
    *e++ = leading < 0 ? '-' : '+';
    if (absLeading >= 100) *e++ = static_cast<char>('0' + absLeading / 100);
    decimal_text::StoreWord(e, decimal_text::EightDigits(static_cast<uint32_t>(absLeading % 100)) >> 48);
    return e + 2;
}
