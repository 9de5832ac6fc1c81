// SPDX-License-Identifier: MIT
#pragma once
// Numbers as decimal text, exactly as std::to_chars writes them, for the trace's rows, where
// the library's routines were most of the cost of a row.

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

// The eight digits of `v` < 10^8, leading zeros included, as the bytes of a word in memory
// order (first digit in the lowest byte). Every step works on all the parts of the word at
// once: 4-digit halves, then 2-digit quarters, then digits, each split with a multiplication
// that is an exact division in its range.
inline uint64_t EightDigits(uint32_t v) {
    const uint64_t halves = (v / 10000) | (static_cast<uint64_t>(v % 10000) << 32);
    const uint64_t hundreds = ((halves * 10486) >> 20) & 0x0000007F0000007FULL;  // x / 100 for x < 10^4
    const uint64_t quarters = hundreds | ((halves - 100 * hundreds) << 16);
    const uint64_t tens = ((quarters * 103) >> 10) & 0x000F000F000F000FULL;  // x / 10 for x < 100
    const uint64_t digits = tens | ((quarters - 10 * tens) << 8);
    static_assert(std::endian::native == std::endian::little);
    return digits + 0x3030303030303030ULL;
}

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

// Writes `value` in decimal at `p` and returns the end of the text.
template <class T>
inline char* WriteDecimal(char* p, T value) {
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
    const int count = decimal_text::DigitCount(magnitude);
    if (count <= 8) {
        // The leading zeros shifted out of the word.
        decimal_text::StoreWord(p, decimal_text::EightDigits(static_cast<uint32_t>(magnitude)) >> (8 * (8 - count)));
        return p + count;
    }
    char digits[24];
    decimal_text::TwentyDigits(digits, magnitude);
    std::memcpy(p, digits + 20 - count, static_cast<size_t>(count));
    return p + count;
}

// Writes the shortest text that reads back as `value`, in fixed or scientific form, whichever
// is shorter (fixed when both are as long), and returns its end: what std::to_chars(p, end,
// value) writes, byte for byte, for every double.
char* WriteShortest(char* p, double value);
