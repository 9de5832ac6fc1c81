// SPDX-License-Identifier: MIT
#pragma once
// Mean, sample standard deviation and a Student's t interval of one figure across days, at a
// confidence level of the user's choice.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "expected.h"

// The 0.975 quantile of Student's t distribution with `degrees` degrees of freedom (1 or more):
// the half-width factor of a two-sided 95% interval, as every run before the choice of level
// computed it, so that 95% intervals keep their bytes.
double StudentT975(uint64_t degrees);

// A confidence level: the number and its name in percent without trailing zeros ("99.5"),
// which names the interval keys (ci99.5_low).
struct TConfidence {
    double Level = 0.95;
    std::string Percent = "95";
    // The upper tail beyond the interval, (1 - Level) / 2, as exactly as a double holds it.
    double Tail = 0.025;
    bool operator==(const TConfidence& other) const { return Percent == other.Percent; }
};
inline const TConfidence DefaultConfidence{};

// Reads a level written as a decimal fraction strictly between 0 and 1 with at most 9
// decimals ("0.99", ".995" is refused).
TExpected<TConfidence> ParseConfidence(std::string_view text);

// The quantile of Student's t distribution with `degrees` degrees of freedom (1 or more) that
// leaves `tail` above it: the half-width factor of a two-sided interval. From Boost.Math.
double StudentQuantile(double tail, uint64_t degrees);
// The half-width factor of an interval at `confidence` with `degrees` degrees of freedom.
double IntervalFactor(const TConfidence& confidence, uint64_t degrees);

// A sum of whole numbers of 64 bits each, over up to 2^64 days.
__extension__ typedef __int128 TWideSum;

// One figure across days, accumulated in day order (Welford), so the result depends on the
// order of the days and nothing else. A figure of whole numbers is also summed exactly, and its
// mean is that sum divided once, so 500 whole numbers never give 2575.612000000001.
class TFigureAccumulator {
public:
    explicit TFigureAccumulator(bool whole = false) : Whole(whole) {}
    void Add(double value);  // NaN values (a figure a day cannot give) are left out
    uint64_t Count() const { return N; }
    double Mean() const;               // NaN when no value was added
    double StandardDeviation() const;  // sample (n - 1); NaN when fewer than two values

private:
    bool Whole;
    uint64_t N = 0;
    // Whole figures only; wide, so that no count of days of any figure overflows it.
    TWideSum Sum = 0;
    double RunningMean = 0;
    double SquaredDeviations = 0;
};

struct TFigureSummary {
    uint64_t N = 0;   // days that gave the figure
    double Mean = 0;  // NaN when N is 0
    double Sd = 0;    // sample standard deviation; NaN when N < 2
    double Low = 0;   // interval Mean -+ t(N-1) Sd / sqrt(N) at the level asked; NaN when N < 2
    double High = 0;
};

TFigureSummary SummariseFigure(const TFigureAccumulator& figure, const TConfidence& confidence = DefaultConfidence);
// Of values not known to be whole.
TFigureSummary SummariseFigure(std::span<const double> values, const TConfidence& confidence = DefaultConfidence);

// ---- beyond the mean ------------------------------------------------------------------------

// A quantile level as given ("0.05"): its number and its text, which names it in every form.
struct TQuantileLevel {
    double P = 0.5;
    std::string Text = "0.5";
};
// Reads a list "0.05,0.5,0.95" of levels from 0 to 1 (each at most once, in any order).
TExpected<std::vector<TQuantileLevel>> ParseQuantileLevels(std::string_view text);

// The sample quantile at `p` of `sorted` (ascending, no NaN) by the definition numpy and R use
// by default (Hyndman and Fan's type 7): h = (n - 1) p, x[floor h] + (h - floor h)(x[floor h + 1]
// - x[floor h]). NaN for no values.
double SampleQuantile(std::span<const double> sorted, double p);

// The ratio of two sums across days, sum T / sum L (the time on the road of every vehicle that
// left over their number), with the delta method's standard error: the sample variance of
// T - R L over n, divided by the mean of L squared. Whole T and L are summed exactly.
class TRatioAccumulator {
public:
    void Add(int64_t numerator, int64_t denominator);
    uint64_t Count() const { return N; }
    TWideSum Numerator() const { return SumT; }
    TWideSum Denominator() const { return SumL; }
    double Ratio() const;          // NaN without a denominator
    double StandardError() const;  // NaN with fewer than two days or no denominator

private:
    uint64_t N = 0;
    TWideSum SumT = 0;
    TWideSum SumL = 0;
    // Welford's running means and co-moments of T and L.
    double MeanT = 0;
    double MeanL = 0;
    double Ctt = 0;
    double Cll = 0;
    double Ctl = 0;
};

struct TRatioSummary {
    uint64_t Days = 0;
    double Denominator = 0;  // the vehicles that left, summed
    double Estimate = 0;     // NaN without any
    double Se = 0;           // NaN with fewer than two days
    double Low = 0;          // Estimate -+ t(Days - 1) Se
    double High = 0;
};
TRatioSummary SummariseRatio(const TRatioAccumulator& ratio, const TConfidence& confidence = DefaultConfidence);

// The two-sided p-value of the paired t-test of a difference summarised in `d` (mean 0 under
// the hypothesis): 2 P(T > |mean| / (sd / sqrt(n))) with n - 1 degrees of freedom. NaN for n < 2;
// 0 when every difference is the same but not 0, 1 when they are all 0.
double PairedTestP(const TFigureSummary& d);

// Holm's step-down adjustment of p-values that belong together (NaN left as they are and out
// of the count).
std::vector<double> HolmAdjusted(const std::vector<double>& p);

// The level of intervals that hold together over `comparisons` of them at `confidence`
// (Bonferroni): each at 1 - (1 - level) / comparisons.
TConfidence Bonferroni(const TConfidence& confidence, uint64_t comparisons);
