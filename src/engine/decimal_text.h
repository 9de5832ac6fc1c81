// SPDX-License-Identifier: MIT
#pragma once
// Numbers as decimal text, exactly as std::to_chars writes them, for the trace's rows, where
// the library's routines were most of the cost of a row.

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <type_traits>

// A writer may store this many bytes from where it starts, beyond the text it returns the end of.
inline constexpr size_t DecimalRoom = 48;

namespace decimal_text {

inline constexpr uint64_t PowersOfTen[] = {1ULL,
                                          10ULL,
                                          100ULL,
                                          1000ULL,
                                          10000ULL,
                                          100000ULL,
                                          1000000ULL,
                                          10000000ULL,
                                          100000000ULL,
                                          1000000000ULL,
                                          10000000000ULL,
                                          100000000000ULL,
                                          1000000000000ULL,
                                          10000000000000ULL,
                                          100000000000000ULL,
                                          1000000000000000ULL,
                                          10000000000000000ULL,
                                          100000000000000000ULL,
                                          1000000000000000000ULL,
                                          10000000000000000000ULL};

// How many digits `v` has (none for 0: callers write 0 themselves).
inline int DigitCount(uint64_t v) {
    // 1233 / 4096 is just above log10(2): a guess that is at most one too high.
    const int guess = (static_cast<int>(std::bit_width(v | 1)) * 1233) >> 12;
    return guess + 1 - static_cast<int>(v < PowersOfTen[guess]);
}

// The eight digits of `v` < 10^8 as numbers 0 to 9, leading zeros included, in the bytes of a
// word in memory order (first digit in the lowest byte). Every step works on all the parts of
// the word at once: 4-digit halves, then 2-digit quarters, then digits, each split with a
// multiplication that is an exact division in its range.
inline uint64_t EightDigitValues(uint32_t v) {
    const uint64_t halves = (v / 10000) | (static_cast<uint64_t>(v % 10000) << 32);
    const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;  // x / 100 for x < 10^4
    const uint64_t quarters = hundreds | ((halves - 100 * hundreds) << 16);
    const uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000FULL;  // x / 10 for x < 100
    static_assert(std::endian::native == std::endian::little);
    return tens | ((quarters - 10 * tens) << 8);
}

inline constexpr uint64_t AsciiZeros = 0x3030303030303030ULL;

// "00" to "99", for the small numbers most fields hold.
inline constexpr auto DigitPairs = [] {
    std::array<char, 200> pairs{};
    for (size_t k = 0; k < 100; ++k) {
        pairs[2 * k] = static_cast<char>('0' + k / 10);
        pairs[2 * k + 1] = static_cast<char>('0' + k % 10);
    }
    return pairs;
}();

inline void StorePair(char* p, uint64_t v) { std::memcpy(p, &DigitPairs[static_cast<size_t>(2 * v)], 2); }

// The same as text.
inline uint64_t EightDigits(uint32_t v) { return EightDigitValues(v) + AsciiZeros; }

// Stores the 8 bytes of `word` at `p`.
inline void StoreWord(char* p, uint64_t word) { std::memcpy(p, &word, sizeof word); }

// The 20 digits of `v` with leading zeros at `p`.
inline void TwentyDigits(char* p, uint64_t v) {
    const uint64_t high = v / 10000000000000000ULL;  // at most 1844
    const uint64_t rest = v % 10000000000000000ULL;
    StoreWord(p, EightDigits(static_cast<uint32_t>(high)) >> 32);
    StoreWord(p + 4, EightDigits(static_cast<uint32_t>(rest / 100000000)));
    StoreWord(p + 12, EightDigits(static_cast<uint32_t>(rest % 100000000)));
}

}  // namespace decimal_text

namespace decimal_text {
// WriteDecimal's rare case, 10^8 and above.
char* WriteLongDecimal(char* p, uint64_t magnitude);
}  // namespace decimal_text

// Writes `value` in decimal at `p` and returns the end of the text.
template <class T>
[[gnu::always_inline]] inline char* WriteDecimal(char* p, T value) {
    static_assert(std::is_integral_v<T> && sizeof(T) <= sizeof(uint64_t));
    auto magnitude = static_cast<uint64_t>(value);
    if constexpr (std::is_signed_v<T>) {
        if (value < 0) {
            *p++ = '-';
            magnitude = 0 - magnitude;
        }
    }
    if (magnitude < 10) {
        *p = static_cast<char>('0' + magnitude);
        return p + 1;
    }
    if (magnitude < 100) {
        decimal_text::StorePair(p, magnitude);
        return p + 2;
    }
    if (magnitude < 10000) {
        const uint64_t high = magnitude / 100;
        if (high < 10) {
            *p++ = static_cast<char>('0' + high);
        } else {
            decimal_text::StorePair(p, high);
            p += 2;
        }
        decimal_text::StorePair(p, magnitude % 100);
        return p + 2;
    }
    if (magnitude >= 100000000) return decimal_text::WriteLongDecimal(p, magnitude);
    // The leading zeros, the low zero bytes of the digits' word, shifted out of it.
    const uint64_t digits = decimal_text::EightDigitValues(static_cast<uint32_t>(magnitude));
    const int zeros = std::countr_zero(digits | uint64_t{1} << 56) >> 3;  // at most 7
    decimal_text::StoreWord(p, (digits + decimal_text::AsciiZeros) >> (8 * zeros));
    return p + 8 - zeros;
}

// Writes the shortest text that reads back as `value`, in fixed or scientific form, whichever
// is shorter (fixed when both are as long), and returns its end: what std::to_chars(p, end,
// value) writes, byte for byte, for every double.
char* WriteShortest(char* p, double value);
