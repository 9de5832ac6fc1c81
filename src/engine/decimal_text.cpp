// SPDX-License-Identifier: MIT
#include "decimal_text.h"

#include <charconv>
#include <cmath>

#include <dragonbox/dragonbox.h>

#if defined(__x86_64__)
#define HALVORNE_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace {

__extension__ typedef unsigned __int128 TUint128;  // GCC's, without a pedantic warning

void Store16(char* p, TUint128 bytes) { std::memcpy(p, &bytes, sizeof bytes); }

// The 16 digits of `v` < 10^16 as text, in memory order.
TUint128 PortableSixteen(uint64_t v) {
    return decimal_text::EightDigits(static_cast<uint32_t>(v / 100000000)) |
           TUint128{decimal_text::EightDigits(static_cast<uint32_t>(v % 100000000))} << 64;
}

#ifdef HALVORNE_X86_KERNELS
#define HALVORNE_IFMA __attribute__((target("avx512f,avx512ifma")))

// 2^52 / 10^m, rounded up or down.
constexpr uint64_t Ceil52(int m) {
    return ((uint64_t{1} << 52) + decimal_text::PowersOfTen[m] - 1) / decimal_text::PowersOfTen[m];
}
constexpr uint64_t Floor52(int m) { return (uint64_t{1} << 52) / decimal_text::PowersOfTen[m]; }

// Lane j of a word holds digit j of x < 10^8: the fraction of x / 10^(8-j) in 52 bits (the
// low half of x times 2^52 / 10^(8-j)), then its first decimal (the high half of 10 times
// it). Rounded up, the factors are too large by less than one, which moves no fraction past
// a tenth, but in lane 0: there the factor is rounded down and a bias keeps the fraction
// just above its true value (every x below 10^8 was checked).
[[gnu::always_inline]] inline HALVORNE_IFMA __m512i EightDigitLanes(uint64_t x) {
    const __m512i factors =
        _mm512_setr_epi64(Floor52(8), Ceil52(7), Ceil52(6), Ceil52(5), Ceil52(4), Ceil52(3), Ceil52(2), Ceil52(1));
    const __m512i bias = _mm512_setr_epi64(36'000'000, 0, 0, 0, 0, 0, 0, 0);
    const __m512i fractions = _mm512_madd52lo_epu64(bias, _mm512_set1_epi64(static_cast<long long>(x)), factors);
    return _mm512_madd52hi_epu64(_mm512_set1_epi64('0'), _mm512_set1_epi64(10), fractions);
}

HALVORNE_IFMA TUint128 IfmaSixteen(uint64_t v) {
    // The low byte of every lane (the masked form: GCC 12 warns of the plain one's undefined
    // upper bytes).
    const __m128i text = _mm_unpacklo_epi64(_mm512_maskz_cvtepi64_epi8(0xFF, EightDigitLanes(v / 100000000)),
                                            _mm512_maskz_cvtepi64_epi8(0xFF, EightDigitLanes(v % 100000000)));
    const auto first = static_cast<uint64_t>(_mm_cvtsi128_si64(text));
    const auto second = static_cast<uint64_t>(_mm_extract_epi64(text, 1));
    return first | TUint128{second} << 64;
}
#endif

}  // namespace

char* decimal_text::WriteLongDecimal(char* p, uint64_t magnitude) {
    const int count = DigitCount(magnitude);
    char digits[24];
    TwentyDigits(digits, magnitude);
    std::memcpy(p, digits + 20 - count, static_cast<size_t>(count));
    return p + count;
}

namespace {

template <TUint128 (*Sixteen)(uint64_t)>
[[gnu::always_inline]] inline char* ShortestText(char* p, double value) {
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
    const TUint128 places = Sixteen(rest);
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

char* WriteShortestPortable(char* p, double value) { return ShortestText<PortableSixteen>(p, value); }

#ifdef HALVORNE_X86_KERNELS
HALVORNE_IFMA char* WriteShortestIfma(char* p, double value) { return ShortestText<IfmaSixteen>(p, value); }
#endif

}  // namespace

bool DecimalKernelRuns(TDecimalKernel kernel) {
    switch (kernel) {
        case TDecimalKernel::Portable: return true;
#ifdef HALVORNE_X86_KERNELS
        // Also checks that the system saves the 512-bit registers.
        case TDecimalKernel::Avx512Ifma:
            __builtin_cpu_init();  // may be asked before the library's own start-up has run it
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512ifma");
#endif
        default: return false;
    }
}

TDecimalKernel BestDecimalKernel() {
    static const TDecimalKernel best =
        DecimalKernelRuns(TDecimalKernel::Avx512Ifma) ? TDecimalKernel::Avx512Ifma : TDecimalKernel::Portable;
    return best;
}

const char* DecimalKernelName(TDecimalKernel kernel) {
    switch (kernel) {
        case TDecimalKernel::Portable: return "portable";
        case TDecimalKernel::Avx512Ifma: return "avx512ifma";
    }
    return "?";
}

namespace {
// Whether `kernel` is the IFMA one and runs here.
[[maybe_unused]] bool Ifma(TDecimalKernel kernel) {
    return kernel == TDecimalKernel::Avx512Ifma && BestDecimalKernel() == TDecimalKernel::Avx512Ifma;
}
}  // namespace

char* WriteShortest(char* p, double value, [[maybe_unused]] TDecimalKernel kernel) {
#ifdef HALVORNE_X86_KERNELS
    if (Ifma(kernel)) return WriteShortestIfma(p, value);
#endif
    return WriteShortestPortable(p, value);
}

char* WriteShortest(char* p, double value) { return WriteShortest(p, value, BestDecimalKernel()); }

std::array<char, 16> decimal_text::SixteenDigits(uint64_t v, [[maybe_unused]] TDecimalKernel kernel) {
    TUint128 text = PortableSixteen(v);
#ifdef HALVORNE_X86_KERNELS
    if (Ifma(kernel)) text = IfmaSixteen(v);
#endif
    std::array<char, 16> digits;
    std::memcpy(digits.data(), &text, sizeof text);
    return digits;
}
