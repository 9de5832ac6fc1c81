// SPDX-License-Identifier: MIT
#include "results/statistics.h"

#include <cmath>
#include <limits>

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The regularised incomplete beta function I_x(a, b) by its continued fraction (modified Lentz).
double BetaFraction(double a, double b, double x) {
    constexpr double tiny = 1e-300;
    double c = 1;
    double d = 1 - (a + b) * x / (a + 1);
    if (std::fabs(d) < tiny) d = tiny;
    d = 1 / d;
    double h = d;
    for (int m = 1; m <= 10000; ++m) {
        const double m2 = 2.0 * m;
        double num = m * (b - m) * x / ((a + m2 - 1) * (a + m2));
        d = 1 + num * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1 + num / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        h *= d * c;
        num = -(a + m) * (a + b + m) * x / ((a + m2) * (a + m2 + 1));
        d = 1 + num * d;
        if (std::fabs(d) < tiny) d = tiny;
        c = 1 + num / c;
        if (std::fabs(c) < tiny) c = tiny;
        d = 1 / d;
        const double step = d * c;
        h *= step;
        if (std::fabs(step - 1) < 1e-16) break;
    }
    return h;
}

double RegularisedBeta(double a, double b, double x) {
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    if (x < (a + 1) / (a + b + 2)) return front * BetaFraction(a, b, x) / a;
    return 1 - front * BetaFraction(b, a, 1 - x) / b;
}

// P(T > t) for t >= 0 with v degrees of freedom.
double StudentUpperTail(double t, double v) { return 0.5 * RegularisedBeta(v / 2, 0.5, v / (v + t * t)); }

double ComputeStudentT975(uint64_t degrees) {
    const double v = static_cast<double>(degrees);
    if (degrees > 1000) {
        // Many degrees: the expansion about the normal quantile is exact to double precision here,
        // where the beta function of huge arguments loses digits.
        const double x = 1.959963984540054;
        const double x2 = x * x;
        const double g1 = (x2 + 1) * x / 4;
        const double g2 = ((5 * x2 + 16) * x2 + 3) * x / 96;
        const double g3 = (((3 * x2 + 19) * x2 + 17) * x2 - 15) * x / 384;
        const double g4 = ((((79 * x2 + 776) * x2 + 1482) * x2 - 1920) * x2 - 945) * x / 92160;
        return x + (g1 + (g2 + (g3 + g4 / v) / v) / v) / v;
    }
    // Bisection on the upper tail: slow but sure, and the same bits every time.
    double low = 0;
    double high = 1;
    while (StudentUpperTail(high, v) > 0.025) high *= 2;
    for (int i = 0; i < 200 && high - low > 1e-15 * high; ++i) {
        const double mid = (low + high) / 2;
        if (StudentUpperTail(mid, v) > 0.025)
            low = mid;
        else
            high = mid;
    }
    return (low + high) / 2;
}

}  // namespace

double StudentT975(uint64_t degrees) {
    if (degrees == 0) return NaN;
    // A sweep summarises hundreds of figures with the same degrees; the bisection costs ~0.1 ms.
    thread_local uint64_t lastDegrees = 0;
    thread_local double lastValue = 0;
    if (degrees != lastDegrees) {
        lastValue = ComputeStudentT975(degrees);
        lastDegrees = degrees;
    }
    return lastValue;
}

void TFigureAccumulator::Add(double value) {
    if (std::isnan(value)) return;
    ++N;
    if (Whole) Sum += static_cast<int64_t>(value);
    const double delta = value - RunningMean;
    RunningMean += delta / static_cast<double>(N);
    SquaredDeviations += delta * (value - RunningMean);
}

double TFigureAccumulator::Mean() const {
    if (N == 0) return NaN;
    if (!Whole) return RunningMean;
    // A sum a double holds exactly is divided once; a larger one as its quotient and remainder,
    // so that the mean is not the quotient of a rounded sum.
    constexpr TWideSum exact = TWideSum{1} << 53;
    if (Sum < exact && Sum > -exact) return static_cast<double>(Sum) / static_cast<double>(N);
    const TWideSum n = N;
    const TWideSum quotient = Sum / n;  // whole, on purpose: the remainder follows as a fraction
    return static_cast<double>(quotient) + static_cast<double>(Sum % n) / static_cast<double>(N);
}

double TFigureAccumulator::StandardDeviation() const {
    return N < 2 ? NaN : std::sqrt(SquaredDeviations / static_cast<double>(N - 1));
}

TFigureSummary SummariseFigure(const TFigureAccumulator& figure) {
    TFigureSummary s;
    s.N = figure.Count();
    s.Mean = figure.Mean();
    s.Sd = figure.StandardDeviation();
    s.Low = NaN;
    s.High = NaN;
    if (s.N >= 2) {
        const double half = StudentT975(s.N - 1) * s.Sd / std::sqrt(static_cast<double>(s.N));
        s.Low = s.Mean - half;
        s.High = s.Mean + half;
    }
    return s;
}

TFigureSummary SummariseFigure(std::span<const double> values) {
    TFigureAccumulator figure;
    for (const double v : values) figure.Add(v);
    return SummariseFigure(figure);
}
