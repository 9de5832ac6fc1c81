// SPDX-License-Identifier: MIT
#include "plan/override_names.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

#include "plan/experiment_plan.h"
#include "parameter_check.h"

namespace {

// The two rows of the demand and the names built on each: "Cars", "Cars9", "CarsScale".
struct TDemandRow {
    const char* Name;
    TOverrideKind All;
    TOverrideKind Hour;
    TOverrideKind Scale;
};
// The functions below walk this table for listing, naming and finding, so one row keeps the three
// spellings of a name and their kinds in step.
constexpr TDemandRow DemandRows[] = {
    {"Cars", TOverrideKind::AllCars, TOverrideKind::HourCars, TOverrideKind::CarsScale},
    {"People", TOverrideKind::AllPeople, TOverrideKind::HourPeople, TOverrideKind::PeopleScale},
};

bool SameLetters(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // Folds only A to Z, whatever the locale; other bytes must match exactly.
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

bool StartsWithLetters(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameLetters(text.substr(0, prefix.size()), prefix);
}

// 1..HoursPerDay in plain digits, no leading zero.
std::optional<int> HourColumn(std::string_view digits) {
    // Refusing a leading zero leaves one spelling per hour, so "Cars09" is no name. Two digits at
    // most also keep the sum below small.
    if (digits.empty() || digits.size() > 2 || digits.front() == '0') return std::nullopt;
    int column = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        column = column * 10 + (c - '0');
    }
    if (column < 1 || column > static_cast<int>(HoursPerDay)) return std::nullopt;
    return column;
}

// Floor division for a positive divisor.
int64_t FloorDivide(int64_t a, int64_t b) {
    // C++ division cuts toward zero, so a negative quotient with a remainder needs one less: -7 /
    // 2 gives -3 and becomes -4.
    const int64_t q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

// A whole number or (when `decimal`) a decimal with at most MaxFactorDecimals decimals, with an
// optional leading "-". Nothing when the text is no such number or does not fit.
std::optional<TOverrideValue> ReadNumber(std::string_view text, bool decimal) {
    TOverrideValue v;
    std::string_view rest = text;
    // Only a minus is taken off; a leading "+" fails the digit test below.
    const bool negative = !rest.empty() && rest.front() == '-';
    if (negative) rest.remove_prefix(1);
    std::string_view whole = rest;
    std::string_view fraction;
    if (const size_t dot = rest.find('.'); dot != std::string_view::npos) {
        if (!decimal) return std::nullopt;
        whole = rest.substr(0, dot);
        fraction = rest.substr(dot + 1);
        // A dot needs digits on both sides: "1." is refused here and ".5" by the test for an empty
        // whole part.
        if (fraction.empty() || fraction.size() > static_cast<size_t>(MaxFactorDecimals)) return std::nullopt;
    }
    // Together with the limit on decimals this bounds the number of digits before they are
    // gathered into 64 bits.
    if (whole.empty() || whole.size() > 12) return std::nullopt;
    // Whole part and fraction run into one integer, so 1.25 becomes 125 units at 2 decimals and no
    // floating point is involved.
    int64_t units = 0;
    for (const std::string_view part : {whole, fraction})
        for (const char c : part) {
            if (c < '0' || c > '9') return std::nullopt;
            units = units * 10 + (c - '0');
        }
    v.Units = negative ? -units : units;
    v.Decimals = static_cast<int>(fraction.size());
    // The text is made anew from the number, so that equal values read alike: "007" becomes "7",
    // "1.50" becomes "1.5" and "-0" becomes "0".
    v.Text = DecimalText(v.Units, v.Decimals);
    return v;
}

// The same value at more decimals.
TOverrideValue AtDecimals(const TOverrideValue& v, int decimals) {
    TOverrideValue out = v;
    // The target must not be below the value's own decimals, as DecimalUnit gives 1 for a negative
    // count. 0.5, held as 5 at 1 decimal, becomes 50 at 2. Text is left as it was.
    out.Units = v.Units * DecimalUnit(decimals - v.Decimals);
    out.Decimals = decimals;
    return out;
}

// The message for `text`, one value of `valueText` (all the user wrote after the "="), quoted whole.
std::string NumberWanted(const TOverrideName& name, bool varied, std::string_view valueText, std::string_view text) {
    return OptionName(varied) + " " + name.Canonical + "=" + std::string(valueText) + ": " + name.Canonical +
           " needs " + OverrideValueWanted(name) + ", not '" + std::string(text) + "'";
}

}  // namespace

std::string KnownOverrideNames() {
    std::string names;
    const auto add = [&names](const std::string& name) { names += (names.empty() ? "" : ", ") + name; };
    for (const TScenarioField& field : ParameterFields) add(field.Name);
    const int lastHour = static_cast<int>(HoursPerDay) - 1;
    // Hours are passed from 0 and named from 1, so each span starts at "Cars1" or "People1".
    for (const TDemandRow& d : DemandRows) add(DemandValueName(d.Hour, 0) + ".." + DemandValueName(d.Hour, lastHour));
    for (const TDemandRow& d : DemandRows) add(DemandValueName(d.All));
    for (const TDemandRow& d : DemandRows) add(DemandValueName(d.Scale));
    return names;
}

std::string OptionName(bool varied) { return varied ? "--vary" : "--set"; }

// The hour counts from 0 and matters only for the single-hour kinds, where hour 8 gives "Cars9". A
// kind that is not in the demand table gives an empty string.
std::string DemandValueName(TOverrideKind kind, int hour) {
    for (const TDemandRow& d : DemandRows) {
        if (kind == d.All) return d.Name;
        if (kind == d.Hour) return d.Name + std::to_string(hour + 1);
        if (kind == d.Scale) return d.Name + std::string("Scale");
    }
    return std::string();
}

// Accepts any letter case but returns the canonical spelling, which later checks for repeated
// names compare. "cars9" gives the kind HourCars, Hour 8 and the name "Cars9".
std::optional<TOverrideName> FindOverrideName(std::string_view text) {
    for (const TScenarioField& p : ScenarioFields)
        if (SameLetters(text, p.Name)) return TOverrideName{TOverrideKind::Parameter, p.Member, -1, p.Name};
    for (const TDemandRow& d : DemandRows) {
        for (const TOverrideKind kind : {d.All, d.Scale})
            if (SameLetters(text, DemandValueName(kind))) return TOverrideName{kind, nullptr, -1, DemandValueName(kind)};
        const std::string_view row = d.Name;
        // The row's name alone is not enough: the rest must be an hour from HourColumn, or the
        // search goes on and may end with nothing.
        if (StartsWithLetters(text, row))
            if (const auto column = HourColumn(text.substr(row.size())))
                return TOverrideName{d.Hour, nullptr, *column - 1, DemandValueName(d.Hour, *column - 1)};
    }
    return std::nullopt;
}

int64_t DecimalUnit(int decimals) {
    // Zero or fewer decimals give 1, the unit of whole numbers.
    int64_t p = 1;
    while (decimals-- > 0) p *= 10;
    return p;
}

std::string DecimalText(int64_t units, int decimals) {
    std::string digits = std::to_string(units < 0 ? -units : units);
    if (decimals > 0) {
        // Pads with zeros until a digit stands before the dot: 5 units at 2 decimals become "005"
        // and then "0.05".
        if (digits.size() <= static_cast<size_t>(decimals))
            digits.insert(0, static_cast<size_t>(decimals) + 1 - digits.size(), '0');
        // With the dot in place, ending zeros can go without touching the whole part: 200 units at
        // 2 decimals read "2.00", then "2." and then "2". Whole numbers skip this block, so 100
        // keeps its zeros.
        digits.insert(digits.size() - static_cast<size_t>(decimals), 1, '.');
        while (digits.back() == '0') digits.pop_back();
        if (digits.back() == '.') digits.pop_back();
    }
    return (units < 0 ? "-" : "") + digits;
}

// Rounds to the nearest whole number, and a tie to the even one. 5 times 0.5 is 25 over 10: q is 2
// with an exact half left, so it stays 2; 7 times 0.5 has q = 3, which is odd, and gives 4.
int64_t ScaleValue(int64_t base, const TOverrideValue& factor) {
    const int64_t denominator = DecimalUnit(factor.Decimals);
    const int64_t product = base * factor.Units;  // |base| < 2^31, factor units below 10^8: no overflow
    // Rounding down leaves a rest that is never negative, so the one test below serves negative
    // products as well.
    const int64_t q = FloorDivide(product, denominator);
    const int64_t twiceRest = 2 * (product - q * denominator);
    if (twiceRest > denominator || (twiceRest == denominator && q % 2 != 0)) return q + 1;
    return q;
}

std::optional<TOverrideValue> ParseOverrideValue(const TOverrideName& name, std::string_view text) {
    // Checks only how the number is written. Whether it lies in the allowed range is left to
    // CheckExperiment.
    return ReadNumber(text, name.IsScale());
}

std::string OverrideValueWanted(const TOverrideName& name) {
    if (!name.IsScale()) return "a whole number";
    return "a decimal factor from 0 to " + std::to_string(MaxFactor) + " with at most " +
           std::to_string(MaxFactorDecimals) + " decimals";
}

std::string TOverride::OptionText(size_t valueIndex) const {
    // Values that come from a file are named by place, not by option, so FromLines needs an entry
    // for each value whenever FromFile is set.
    if (!FromFile.empty()) return FromFile + ":" + std::to_string(FromLines[valueIndex]);
    return OptionName(Varied) + " " + Name.Canonical + "=" + Values[valueIndex].Text;
}

std::string TOverride::PlanText() const {
    std::string text = Name.Canonical + "=";
    // Writes every value out, so a range given as 1:3:1 reads 1,2,3 here.
    for (size_t i = 0; i < Values.size(); ++i) text += (i ? "," : "") + Values[i].Text;
    return text;
}

// Splits at the first "=", finds the name, then reads one value for --set, or a list or range for
// --vary. The name comes first because it decides whether decimals are allowed.
TExpected<TOverride> ParseOverride(bool varied, std::string_view argument) {
    const std::string option = OptionName(varied);
    const size_t eq = argument.find('=');
    if (eq == std::string_view::npos)
        return TProblem{option + " " + std::string(argument) + ": needs NAME=" + (varied ? "LIST" : "VALUE")};
    const std::string_view nameText = argument.substr(0, eq);
    const std::string_view valueText = argument.substr(eq + 1);
    const std::optional<TOverrideName> name = FindOverrideName(nameText);
    if (!name)
        return TProblem{option + " " + std::string(argument) + ": unknown name '" + std::string(nameText) + "' (" +
                        KnownOverrideNames() + ")"};

    TOverride result;
    result.Varied = varied;
    result.Name = *name;
    const bool decimal = name->IsScale();
    // Messages show both the whole value text and the item that failed, so the bad one can be
    // found in a long list.
    const auto number = [&](std::string_view text) -> TExpected<TOverrideValue> {
        if (auto v = ReadNumber(text, decimal)) return *v;
        return TProblem{NumberWanted(*name, varied, valueText, text)};
    };

    if (!varied) {
        // The whole text must be one number, so a comma or colon in a --set is refused as not a
        // number.
        auto v = number(valueText);
        if (!v) return v.Problem();
        result.Values.push_back(std::move(*v));
        return result;
    }

    const std::string wholeOption = option + " " + name->Canonical + "=" + std::string(valueText);
    // The number of colons picks the form: none is a list, two are a range, and anything else is
    // refused below, as is a range with a comma in it.
    const size_t colons = static_cast<size_t>(std::count(valueText.begin(), valueText.end(), ':'));
    if (colons == 0) {
        for (size_t start = 0;;) {
            const size_t comma = valueText.find(',', start);
            const std::string_view item = valueText.substr(start, comma == std::string_view::npos ? comma : comma - start);
            // Catches "1,,2", a comma at the end, and nothing at all after the "=".
            if (item.empty()) return TProblem{wholeOption + ": an empty value in the list"};
            auto v = number(item);
            if (!v) return v.Problem();
            // Tested before the value is added, so a list of exactly MaxValuesPerOption values
            // still passes.
            if (result.Values.size() == MaxValuesPerOption)
                return TProblem{wholeOption + ": more than " + std::to_string(MaxValuesPerOption) + " values"};
            result.Values.push_back(std::move(*v));
            if (comma == std::string_view::npos) break;
            start = comma + 1;
        }
        return result;
    }
    if (colons != 2 || valueText.find(',') != std::string_view::npos)
        return TProblem{wholeOption + ": LIST is v1,v2,... or FROM:TO:STEP"};

    const size_t first = valueText.find(':');
    const size_t second = valueText.find(':', first + 1);
    std::array<TOverrideValue, 3> bounds;
    const std::array<std::string_view, 3> parts = {valueText.substr(0, first),
                                                   valueText.substr(first + 1, second - first - 1),
                                                   valueText.substr(second + 1)};
    int decimals = 0;
    for (size_t i = 0; i < 3; ++i) {
        auto v = number(parts[i]);
        if (!v) return v.Problem();
        bounds[i] = std::move(*v);
        decimals = std::max(decimals, bounds[i].Decimals);
    }
    // Brings the three numbers to the finest decimals among them, so that whole-number arithmetic
    // is exact. 0:1:0.25 becomes 0, 100 and 25 at 2 decimals, which makes 100 / 25 + 1 = 5 values.
    for (TOverrideValue& b : bounds) b = AtDecimals(b, decimals);
    const auto& [from, to, step] = bounds;
    // Has to come before the count, which divides by the step.
    if (step.Units <= 0) return TProblem{wholeOption + ": STEP must be greater than 0"};
    if (from.Units > to.Units) return TProblem{wholeOption + ": FROM is greater than TO"};
    // TO is included only when a step lands on it: 1:10:4 gives 9 / 4 + 1 = 3 values, namely 1, 5
    // and 9.
    const uint64_t count = static_cast<uint64_t>((to.Units - from.Units) / step.Units) + 1;
    // Refused from the count alone, before any value is built, so a tiny step over a wide range
    // costs no memory.
    if (count > MaxValuesPerOption)
        return TProblem{wholeOption + ": " + std::to_string(count) + " values, more than " +
                        std::to_string(MaxValuesPerOption)};
    for (uint64_t i = 0; i < count; ++i) {
        TOverrideValue v;
        // Each value is worked out from FROM and not from the one before, in whole units, so no
        // rounding error builds up along the range.
        v.Units = from.Units + static_cast<int64_t>(i) * step.Units;
        v.Decimals = decimals;
        v.Text = DecimalText(v.Units, v.Decimals);
        result.Values.push_back(std::move(v));
    }
    return result;
}
