// SPDX-License-Identifier: MIT
// The decimal writers against std::to_chars, byte for byte, and the room they store into.
// HALVORNE_DECIMAL_CASES sets the number of random doubles of each kind (default 2 * 10^6;
// 10^9 by hand).

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "decimal_text.h"
#include "simulation.h"
#include "trace.h"

namespace {

// Writes each number twice, with the writers under test and with a standard library function, and
// compares the texts. OurText writes into a guarded buffer, LibraryText gives the reference, and
// FirstMismatch feeds a stream of doubles to each kernel KernelsHere lists. Edge values, random
// bits, halving averages and integers around powers of ten go through these helpers; the trace-row
// tests then check whole lines put together from the same reference texts. The generators have
// fixed seeds, so a mismatch comes back when the case counts are the same.
uint64_t CasesFromEnvironment() {
    const char* text = std::getenv("HALVORNE_DECIMAL_CASES");
    // A value that does not start with a number makes stoull throw, which fails the test instead
    // of running it with the default count.
    return text ? std::stoull(text) : 2'000'000;
}

template <class T>
std::string LibraryText(T value) {
    char text[64];
    // to_chars writes no terminating zero, so the string is built from the start and the returned
    // end. Without a format or precision it gives the shortest text that reads back as the same
    // double.
    return {text, std::to_chars(text, text + sizeof text, value).ptr};
}

// Guards after the writer's room: bytes it must never touch.
constexpr size_t Guard = 16;
// A letter that no number's text contains, so a digit, sign or zero byte stored over a guard
// shows.
constexpr char Untouched = '\x5a';

// Our text for `value`, or a note of what went wrong (which never equals a number's text).
template <class T>
std::string OurText(T value) {
    char room[DecimalRoom + Guard];
    std::memset(room, Untouched, sizeof room);
    char* end;
    if constexpr (std::is_floating_point_v<T>)
        end = WriteShortest(room, value);
    else
        end = WriteDecimal(room, value);
    if (end < room || end > room + DecimalRoom) return "end outside the room";
    for (size_t k = DecimalRoom; k < sizeof room; ++k)
        if (room[k] != Untouched) return "stored beyond the room";
    return {room, end};
}

// The first of `count` doubles from `next` whose text differs from the library's, as a message.
template <class F>
std::string FirstMismatch(uint64_t count, F next) {
    for (uint64_t k = 0; k < count; ++k) {
        const double value = next();
        const std::string ours = OurText(value);
        if (ours != LibraryText(value))
            return "bits " + std::to_string(std::bit_cast<uint64_t>(value)) + ": library " + LibraryText(value) +
                   ", ours " + ours;
    }
    return {};
}

std::vector<double> EdgeDoubles() {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  5e-324,
                                  -5e-324,
                                  1e-323,
                                  DBL_MIN,
                                  std::nextafter(DBL_MIN, 0.0),
                                  std::nextafter(DBL_MIN, 1.0),
                                  2.2250738585072009e-308,  // the largest subnormal
                                  DBL_MAX,
                                  -DBL_MAX,
                                  std::nextafter(DBL_MAX, 0.0),
                                  DBL_EPSILON,
                                  1.0,
                                  -1.0,
                                  0.1,
                                  0.2,
                                  0.3,
                                  1.0 / 3,
                                  2.0 / 3,
                                  0.5,
                                  0.25,
                                  0.125,
                                  123456.0,
                                  1200000.0,
                                  12000000.0,
                                  100000.0,
                                  1000000.0,
                                  0.001,
                                  0.0001,
                                  0.00012,
                                  0.000123,
                                  0.0012,
                                  1.7976931348623157e308,
                                  9007199254740991.0,
                                  9007199254740992.0,
                                  9007199254740993.0,
                                  9007199254740994.0,
                                  4503599627370495.5,
                                  4503599627370496.0,
                                  1.2345678901234567,
                                  0.12345678901234567,
                                  12345678901234567e-20,
                                  1.0000000000000002,
                                  0.9999999999999999,
                                  99999999999999.99,
                                  123456789012345.67,
                                  2.2250738585072014e-308,
                                  4.9406564584124654e-324,
                                  1e21,
                                  1e22,
                                  1e23,
                                  8.41e21,
                                  5e-310,
                                  std::numeric_limits<double>::infinity(),
                                  -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::quiet_NaN(),
                                  -std::numeric_limits<double>::quiet_NaN()};
    // Powers of ten and their neighbours over the whole range, across the switch between the
    // fixed and the scientific form at both ends, and the 2^53 neighbours of every power of two.
    for (int e = -325; e <= 309; ++e) {
        // The ends overrun on purpose of the range: 1e-325 rounds to 0 and 1e309 is infinity.
        // Their neighbours are then the smallest subnormal and DBL_MAX.
        const double p = std::pow(10.0, e);
        for (const double v : {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL), 2 * p, 5 * p, 1.5 * p,
                               9.999 * p, 1.25 * p, 12.5 * p, 123.45 * p, 1.2345678 * p})
            values.push_back(v);
    }
    for (int e = -1074; e <= 1023; ++e) {
        // From the smallest subnormal, 2^-1074, to the largest power a double holds. The gap to
        // the next double halves just below a power of two, so the interval that rounds to it is
        // lopsided there.
        const double p = std::ldexp(1.0, e);
        values.insert(values.end(), {p, std::nextafter(p, 0.0), std::nextafter(p, HUGE_VAL)});
    }
    // Above 2^53 doubles are more than 1 apart: the one below 1e16 is 9999999999999998. Whole
    // numbers here may have a shortest form with fewer digits than their exact value.
    for (double v = 1e16; v <= 1e23; v *= 10) values.insert(values.end(), {v, std::nextafter(v, 0.0)});
    // Taken before the loop, which appends to the same vector and would otherwise never reach its
    // end.
    const size_t count = values.size();
    for (size_t k = 0; k < count; ++k) values.push_back(-values[k]);
    return values;
}

TEST(WriteShortest, EqualsToCharsOnEdgeCases) {
    for (const double value : EdgeDoubles())
        EXPECT_EQ(OurText(value), LibraryText(value)) << "bits " << std::bit_cast<uint64_t>(value);
}

// Eight digits: every x below 2 * 10^5, every x beside k * 10^j (where a digit turns over, the
// multiplications' rounding is tightest) and random ones; HALVORNE_DIGIT_CASES random ones more
// (every x below 10^8 by hand: HALVORNE_DIGIT_CASES=all).
TEST(EightDigits, WritesTheDigitsWithLeadingZeros) {
    std::vector<uint64_t> numbers;
    for (uint64_t x = 0; x < 200'000; ++x) numbers.push_back(x);
    for (uint64_t p = 1; p < 100'000'000; p *= 10)
        for (uint64_t k = 1; k <= 10; ++k)
            for (uint64_t d = 0; d <= 4; ++d)
                if (k * p + d >= 2 && k * p + d - 2 < 100'000'000) numbers.push_back(k * p + d - 2);
    const char* cases = std::getenv("HALVORNE_DIGIT_CASES");
    const bool all = cases && std::string(cases) == "all";
    std::mt19937_64 bits(7);
    for (uint64_t k = 0, n = cases && !all ? std::stoull(cases) : 100'000; k < n; ++k)
        numbers.push_back(bits() % 100'000'000);
    if (all) {
        numbers.resize(100'000'000);
        for (uint64_t x = 0; x < numbers.size(); ++x) numbers[x] = x;
    }
    size_t wrong = 0;
    uint32_t first = 0;
    for (const uint64_t x : numbers) {
        char expected[12];
        std::snprintf(expected, sizeof expected, "%08llu", static_cast<unsigned long long>(x));
        char ours[8];
        decimal_text::StoreWord(ours, decimal_text::EightDigits(static_cast<uint32_t>(x)));
        if (std::string(ours, sizeof ours) != expected && wrong++ == 0) first = static_cast<uint32_t>(x);
    }
    EXPECT_EQ(wrong, 0u) << "the first " << first;
}

TEST(WriteShortest, EqualsToCharsOnRandomBitPatterns) {
    std::mt19937_64 bits(20261221);
    EXPECT_EQ(FirstMismatch(CasesFromEnvironment(), [&] { return std::bit_cast<double>(bits()); }), "");
    // Every exponent equally likely, so the small and the large ones are as well covered.
    std::uniform_int_distribution<int> exponent(0, 2046);
    EXPECT_EQ(FirstMismatch(CasesFromEnvironment(),
                            [&] {
                                // Drawn in its own statement, so the order of the two draws from
                                // the generator is fixed.
                                const uint64_t b = bits();
                                // The mask keeps the sign and the 52 fraction bits and clears the
                                // exponent, which is then put in from bit 52. The highest exponent
                                // drawn is 2046, so infinity and NaN do not occur, while 0 gives
                                // zeros and subnormals.
                                return std::bit_cast<double>((b & 0x800FFFFFFFFFFFFFULL) |
                                                             static_cast<uint64_t>(exponent(bits)) << 52);
                            }),
              "");
    // Few significant bits: short digits, so the choice between the two forms is often close.
    EXPECT_EQ(FirstMismatch(CasesFromEnvironment() / 4,
                            [&] {
                                // A shift of 40 to 63 leaves at most 24 to 1 significant bits; the
                                // scale below then runs from 2^-70 to 2^69.
                                const auto whole = static_cast<double>(bits() >> (40 + bits() % 24));
                                return std::ldexp(whole, static_cast<int>(bits() % 140) - 70);
                            }),
              "");
}

TEST(WriteShortest, EqualsToCharsOnTheTracesAverages) {
    // The trace's averages are halving averages of whole counts up to a few million: a new
    // count and the average, halved, minute after minute.
    std::mt19937_64 bits(5489);
    for (const uint64_t limit : {2ULL, 20ULL, 1'000ULL, 10'000ULL, 200'000ULL, 5'000'000ULL}) {
        // Starts again for each limit. The lambda keeps it by reference, so each value depends on
        // the one before it.
        double average = 0;
        EXPECT_EQ(FirstMismatch(CasesFromEnvironment() / 4,
                                [&] {
                                    // Each halving can add a binary place: counts of 3 and then 0
                                    // give 1.5 and 0.75. The averages soon fill the 53 bits and
                                    // need long texts.
                                    average = (static_cast<double>(bits() % limit) + average) / 2;
                                    return average;
                                }),
                  "")
            << "counts below " << limit;
    }
    std::uniform_real_distribution<double> uniform(0.0, 1e6);
    EXPECT_EQ(FirstMismatch(CasesFromEnvironment() / 4, [&] { return uniform(bits); }), "");
}

template <class T>
void ExpectIntegersLikeToChars() {
    using Limits = std::numeric_limits<T>;
    std::vector<T> values = {0, 1, 9, Limits::max(), static_cast<T>(Limits::max() - 1), Limits::min(),
                             static_cast<T>(Limits::min() + 1)};
    // Tries both sides of each power of ten, where the number of digits changes: 99, 100 and 101
    // for p = 100.
    for (uint64_t p = 1;; p *= 10) {
        for (const uint64_t v : {p - 1, p, p + 1})
            if (v <= static_cast<uint64_t>(Limits::max())) {
                values.push_back(static_cast<T>(v));
                // v is at most the type's maximum here, so negating it cannot overflow. The
                // minimum, which has no positive counterpart, is in the list above.
                if constexpr (std::is_signed_v<T>) values.push_back(static_cast<T>(-static_cast<T>(v)));
            }
        // Leaves before p * 10 would pass the type's maximum; for uint64_t the last p is 10^19,
        // and one more step would wrap.
        if (p > static_cast<uint64_t>(Limits::max()) / 10) break;
    }
    std::mt19937_64 bits(7);
    // The random shift spreads the values over the bit widths; without it nearly all would have
    // close to the most digits. Narrower types keep the low bits, which also gives negative
    // values.
    for (int k = 0; k < 200'000; ++k) values.push_back(static_cast<T>(bits() >> (bits() % 64)));
    for (const T value : values) EXPECT_EQ(OurText(value), LibraryText(value)) << +value;
}

TEST(WriteDecimal, EqualsToCharsForEveryWidth) {
    ExpectIntegersLikeToChars<int32_t>();
    ExpectIntegersLikeToChars<uint32_t>();
    ExpectIntegersLikeToChars<int64_t>();
    ExpectIntegersLikeToChars<uint64_t>();
}

TEST(TraceRow, TheLongestFieldsFitAndReadAsTheLibraryWritesThem) {
    // Every field at its longest text, so a row that outgrew its buffer shows here (and under
    // AddressSanitizer as a stack overflow).
    const auto state = std::make_unique<TSimState>();
    // One above the minimum, so it still has the full 11 characters, and so does low + 1, which
    // the row writes for the two last indices.
    constexpr int32_t low = std::numeric_limits<int32_t>::min() + 1;
    constexpr int64_t low64 = std::numeric_limits<int64_t>::min();
    // 24 characters: a sign, 17 digits with a point, and an exponent of three digits with its own
    // sign.
    const double longest = -2.2250738585072014e-308;
    state->Hour = low;
    state->Minute = low;
    state->LastVehicle = low;
    state->CarCount = low;
    state->BusCount = low;
    state->LorryCount = low;
    state->LastPerson = low;
    state->CrossingCountdown = low;
    state->CrossingActive = true;
    TSimStats& s = state->Stats;
    s.TotalVehicles = low;
    s.MaxTimeOnRoad = low;
    s.AvgTimeOnRoad = longest;
    s.MaxVehiclesOnRoad = low;
    s.AvgVehiclesOnRoad = longest;
    s.MaxTotalLength = low;
    s.AvgTotalLength = longest;
    state->TurnedAwayVehicles = low64;
    TMinuteReport minute;
    minute.PositionSum = low64;
    std::string row;
    AppendTraceRow(row, std::numeric_limits<uint32_t>::max(), low, *state, minute);

    const std::string i = LibraryText(low) + ",";
    const std::string d = LibraryText(longest) + ",";
    const std::string l = LibraryText(low64);
    const std::string count = LibraryText(low + 1) + ",";  // an index and one
    const std::string expected = "4294967295," + i + i + i + count + i + i + i + count + i + "1," + i + i + d + i + d +
                                 i + d + l + "," + l + "\n";
    EXPECT_EQ(row, expected);
}

TEST(TraceRow, SmallAndNegativeFieldsReadAsTheLibraryWritesThem) {
    // Small numbers take a path of their own; its edges (one digit, two, three) and the
    // negative numbers beside it, in every integer field at once.
    for (const int32_t v : {0, 1, 9, 10, 42, 99, 100, 101, -1, -10, -99, -100, 12345}) {
        TTraceRow r;
        // The replication is unsigned, so it takes the magnitude while the other integer fields
        // take v with its sign.
        r.Replication = static_cast<uint32_t>(std::abs(v));
        r.Tick = r.Hour = r.Minute = r.Vehicles = r.Cars = r.Buses = r.Lorries = r.People = r.Countdown = v;
        r.CrossingActive = r.TotalVehicles = r.MaxTime = r.MaxVehicles = r.MaxLength = v;
        r.PositionSum = r.TurnedAway = v;
        r.AvgTime = r.AvgVehicles = r.AvgLength = 0.5;
        std::string row;
        AppendTraceRow(row, r);
        const std::string i = LibraryText(v) + ",";
        std::string expected = LibraryText(static_cast<uint32_t>(std::abs(v))) + ",";
        // The twelve integers from Tick to MaxTime, ahead of the first average. People and
        // Vehicles are written as they stand here, with no one added, unlike the indices of a
        // TSimState.
        for (int k = 0; k < 12; ++k) expected += i;
        expected += "0.5," + i + "0.5," + i + "0.5," + i + LibraryText(v) + "\n";
        EXPECT_EQ(row, expected) << v;
    }
}

}  // namespace
