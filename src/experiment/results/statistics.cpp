// SPDX-License-Identifier: MIT
#include "results/statistics.h"

#include <boost/math/distributions/students_t.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Condenses the days of a figure into an estimate and an interval. The accumulators take one day
// at a time, and the Summarise functions combine their moments with the factor from
// IntervalFactor: a 95 percent level goes through the beta function and bisection here, other
// levels through Boost.Math. The parsers build the levels from option text, and the last functions
// serve tests and intervals that belong together. NaN stands for a result the data cannot give.
// The remembered factors are kept per thread, so threads share no state through them.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// The regularised incomplete beta function I_x(a, b) by its continued fraction (modified Lentz).
double BetaFraction(double a, double b, double x) {
    // The method divides by c and d, so one that comes too close to 0 is replaced by this value.
    constexpr double tiny = 1e-300;
    double c = 1;
    double d = 1 - (a + b) * x / (a + 1);
    if (std::fabs(d) < tiny) d = tiny;
    d = 1 / d;
    double h = d;
    // Each pass applies the even coefficient and then the odd one. If the fraction never settles,
    // the cap ends the loop and the value reached so far is returned.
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
        // The double nearest to 1 is about 1.1e-16 away, so this passes only when the step is
        // exactly 1 and h has stopped changing.
        if (std::fabs(step - 1) < 1e-16) break;
    }
    return h;
}

double RegularisedBeta(double a, double b, double x) {
    // The ends are answered here because a logarithm below would be infinite at 0 or 1.
    if (x <= 0) return 0;
    if (x >= 1) return 1;
    const double front =
        std::exp(std::lgamma(a + b) - std::lgamma(a) - std::lgamma(b) + a * std::log(x) + b * std::log1p(-x));
    // The fraction converges fast only for x below this bound. Beyond it the symmetry I_x(a, b) =
    // 1 - I_(1-x)(b, a) is used; for a = 5 and b = 0.5 the switch comes at 6 / 7.5 = 0.8.
    if (x < (a + 1) / (a + b + 2)) return front * BetaFraction(a, b, x) / a;
    return 1 - front * BetaFraction(b, a, 1 - x) / b;
}

// P(T > t) for t >= 0 with v degrees of freedom.
double StudentUpperTail(double t, double v) { return 0.5 * RegularisedBeta(v / 2, 0.5, v / (v + t * t)); }

// Needs at least 1 degree. The upper tail falls steadily from 0.5 at t = 0, so it crosses 0.025 at
// one place, which the bisection closes in on.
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
    // The upper end doubles until it lies beyond the quantile: for 1 degree, whose quantile is
    // about 12.7, it stops at 16.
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
    // A lastDegrees of 0 means that nothing is remembered yet; a request for 0 degrees has already
    // returned above.
    if (degrees != lastDegrees) {
        lastValue = ComputeStudentT975(degrees);
        lastDegrees = degrees;
    }
    return lastValue;
}

void TFigureAccumulator::Add(double value) {
    // Returning before N grows keeps a day without the figure out of the mean and out of the
    // degrees of freedom.
    if (std::isnan(value)) return;
    ++N;
    // The cast drops a fraction, so a figure declared whole must give whole values that fit 64
    // bits.
    if (Whole) Sum += static_cast<int64_t>(value);
    const double delta = value - RunningMean;
    RunningMean += delta / static_cast<double>(N);
    // One factor is the distance from the old mean, the other from the new one, so the order of
    // these lines matters. For 2 and then 4, delta is 2 and the mean becomes 3, which adds 2 * 1 =
    // 2.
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
    const TWideSum quotient = Sum / n;
    // Division truncates towards zero and the remainder takes the sign of the sum, so the two
    // parts also add up for a negative sum: -7 over 2 is -3 + -0.5.
    return static_cast<double>(quotient) + static_cast<double>(Sum % n) / static_cast<double>(N);
}

double TFigureAccumulator::StandardDeviation() const {
    return N < 2 ? NaN : std::sqrt(SquaredDeviations / static_cast<double>(N - 1));
}

TExpected<TConfidence> ParseConfidence(std::string_view text) {
    const auto refuse = [&] {
        return TProblem{"--confidence needs a level between 0 and 1 such as 0.99, with at most 9 decimals, not '" +
                        std::string(text) + "'"};
    };
    // Eleven characters are "0." and nine digits, which keeps both units and unit at 10^9 or
    // below, exact in a double.
    if (!text.starts_with("0.") || text.size() < 3 || text.size() > 11) return refuse();
    const std::string_view digits = text.substr(2);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return refuse();
    uint64_t units = 0;
    std::from_chars(digits.data(), digits.data() + digits.size(), units);
    uint64_t unit = 1;
    for (size_t i = 0; i < digits.size(); ++i) unit *= 10;
    // Zero must leave here, because the loop that strips trailing zeros would never end on it.
    if (units == 0) return refuse();
    // Trailing zeros say nothing: 0.950 is 0.95.
    size_t decimals = digits.size();
    while (units % 10 == 0) {
        units /= 10;
        unit /= 10;
        --decimals;
    }
    TConfidence c;
    c.Level = static_cast<double>(units) / static_cast<double>(unit);
    // Taken from the whole numbers, since 1 - Level would carry the rounding of Level: 0.99 gives
    // 1 / 200 = 0.005.
    c.Tail = static_cast<double>(unit - units) / (2.0 * static_cast<double>(unit));
    // The percent: the decimals with the point moved two places.
    std::string d = std::string(digits.substr(0, decimals));
    // So 0.9 becomes "90", 0.05 becomes "5", 0.995 becomes "99.5" and 0.001 becomes "0.1"; just
    // one leading zero is dropped.
    if (d.size() < 2) d.resize(2, '0');
    c.Percent = d.substr(0, 2);
    if (c.Percent.front() == '0') c.Percent.erase(0, 1);
    if (d.size() > 2) c.Percent += "." + d.substr(2);
    return c;
}

double StudentQuantile(double tail, uint64_t degrees) {
    if (degrees == 0) return NaN;
    const boost::math::students_t distribution(static_cast<double>(degrees));
    // The complement takes the upper tail as it is; passing 1 - tail would lose digits of a very
    // small one.
    return boost::math::quantile(boost::math::complement(distribution, tail));
}

double IntervalFactor(const TConfidence& confidence, uint64_t degrees) {
    // The choice goes by the name, not by Level, so a given 0.950 also comes this way.
    if (confidence.Percent == "95") return StudentT975(degrees);
    // A sweep summarises hundreds of figures at the same degrees.
    thread_local uint64_t lastDegrees = 0;
    thread_local double lastTail = 0;
    thread_local double lastValue = 0;
    // Both the degrees and the tail must match, as one thread may ask for several levels in turn.
    if (degrees != lastDegrees || confidence.Tail != lastTail) {
        lastValue = StudentQuantile(confidence.Tail, degrees);
        lastDegrees = degrees;
        lastTail = confidence.Tail;
    }
    return lastValue;
}

TFigureSummary SummariseFigure(const TFigureAccumulator& figure, const TConfidence& confidence) {
    TFigureSummary s;
    s.N = figure.Count();
    s.Mean = figure.Mean();
    s.Sd = figure.StandardDeviation();
    s.Low = NaN;
    s.High = NaN;
    if (s.N >= 2) {
        // For 4 days with mean 10 and Sd 2 the factor is about 3.182, so half is 3.182 * 2 / 2 and
        // the interval runs from about 6.82 to 13.18.
        const double half = IntervalFactor(confidence, s.N - 1) * s.Sd / std::sqrt(static_cast<double>(s.N));
        s.Low = s.Mean - half;
        s.High = s.Mean + half;
    }
    return s;
}

TFigureSummary SummariseFigure(std::span<const double> values, const TConfidence& confidence) {
    TFigureAccumulator figure;
    for (const double v : values) figure.Add(v);
    return SummariseFigure(figure, confidence);
}

TExpected<std::vector<TQuantileLevel>> ParseQuantileLevels(std::string_view text) {
    std::vector<TQuantileLevel> levels;
    // The loop ends after the item that no comma follows. An empty item, from an empty text, a
    // doubled comma or a trailing one, is refused as not plain.
    for (size_t start = 0;;) {
        const size_t comma = text.find(',', start);
        const std::string_view item = text.substr(start, comma == std::string_view::npos ? comma : comma - start);
        const auto refuse = [&] {
            return TProblem{"--quantiles " + std::string(text) +
                            ": a level is a decimal from 0 to 1 such as 0.05, not '" + std::string(item) + "'"};
        };
        // "0", "1", or "0." and digits.
        const bool plain = item == "0" || item == "1" ||
                           (item.size() > 2 && item.starts_with("0.") &&
                            item.find_first_not_of("0123456789", 2) == std::string_view::npos);
        if (!plain || item.size() > 20) return refuse();
        double p = 0;
        std::from_chars(item.data(), item.data() + item.size(), p);
        // Levels are compared as numbers, so 0.5 and 0.50 count as the same one.
        for (const TQuantileLevel& l : levels)
            if (l.P == p)
                return TProblem{"--quantiles " + std::string(text) + ": " + std::string(item) + " is given twice"};
        levels.push_back({p, std::string(item)});
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return levels;
}

double SampleQuantile(std::span<const double> sorted, double p) {
    if (sorted.empty()) return NaN;
    // Five values at p = 0.3 give h = 1.2, a fifth of the way from sorted[1] to sorted[2].
    const double h = static_cast<double>(sorted.size() - 1) * p;
    const auto low = static_cast<size_t>(std::floor(h));
    // At p = 1, or with a single value, there is no next element to interpolate towards.
    if (low + 1 >= sorted.size()) return sorted.back();
    return sorted[low] + (h - static_cast<double>(low)) * (sorted[low + 1] - sorted[low]);
}

void TRatioAccumulator::Add(int64_t numerator, int64_t denominator) {
    ++N;
    SumT += numerator;
    SumL += denominator;
    const auto t = static_cast<double>(numerator);
    const auto l = static_cast<double>(denominator);
    const double n = static_cast<double>(N);
    // Both distances must be taken before the means move, as the co-moments below need the old and
    // the new ones.
    const double dt = t - MeanT;
    const double dl = l - MeanL;
    MeanT += dt / n;
    MeanL += dl / n;
    Ctt += dt * (t - MeanT);
    Cll += dl * (l - MeanL);
    // The distance of T from its old mean meets that of L from its new mean; with both old the
    // co-moment would come out too large.
    Ctl += dt * (l - MeanL);
}

double TRatioAccumulator::Ratio() const {
    if (SumL == 0) return NaN;
    return static_cast<double>(SumT) / static_cast<double>(SumL);
}

double TRatioAccumulator::StandardError() const {
    if (N < 2 || SumL == 0) return NaN;
    const double r = Ratio();
    const double n = static_cast<double>(N);
    // The sample variance of T - R L, from the co-moments.
    const double residual = std::max(0.0, (Ctt - 2 * r * Ctl + r * r * Cll) / (n - 1));
    // When all days have nearly the same ratio, rounding can push the variance just below 0; the
    // clamp above keeps the root real.
    return std::sqrt(residual / n) / MeanL;
}

TRatioSummary SummariseRatio(const TRatioAccumulator& ratio, const TConfidence& confidence) {
    TRatioSummary s;
    s.Days = ratio.Count();
    s.Denominator = static_cast<double>(ratio.Denominator());
    s.Estimate = ratio.Ratio();
    s.Se = ratio.StandardError();
    s.Low = NaN;
    s.High = NaN;
    // The finite check also covers many days whose denominators sum to 0.
    if (s.Days >= 2 && std::isfinite(s.Se)) {
        const double half = IntervalFactor(confidence, s.Days - 1) * s.Se;
        s.Low = s.Estimate - half;
        s.High = s.Estimate + half;
    }
    return s;
}

double PairedTestP(const TFigureSummary& d) {
    if (d.N < 2 || !std::isfinite(d.Mean) || !std::isfinite(d.Sd)) return NaN;
    // Without spread t would be a division by zero, so the two cases are settled here.
    if (d.Sd == 0) return d.Mean == 0 ? 1.0 : 0.0;
    const double t = std::fabs(d.Mean) / (d.Sd / std::sqrt(static_cast<double>(d.N)));
    const boost::math::students_t distribution(static_cast<double>(d.N - 1));
    return std::min(1.0, 2 * boost::math::cdf(boost::math::complement(distribution, t)));
}

std::vector<double> HolmAdjusted(const std::vector<double>& p) {
    std::vector<size_t> order;
    for (size_t i = 0; i < p.size(); ++i)
        if (!std::isnan(p[i])) order.push_back(i);
    // Sorts positions rather than values, so each result can go back to the place of its p-value.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return p[a] < p[b]; });
    std::vector<double> adjusted = p;
    const double m = static_cast<double>(order.size());
    double running = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        // The smallest p-value is multiplied by m, the next by m - 1 and so on, and the running
        // maximum stops a later one from falling below an earlier one. So 0.01, 0.04, 0.03 become
        // 0.03, 0.06, 0.06.
        running = std::max(running, std::min(1.0, (m - static_cast<double>(k)) * p[order[k]]));
        adjusted[order[k]] = running;
    }
    return adjusted;
}

TConfidence Bonferroni(const TConfidence& confidence, uint64_t comparisons) {
    if (comparisons <= 1) return confidence;
    TConfidence c = confidence;
    // Five comparisons at 95 percent give a tail of 0.005 each, so a Level of 0.99 under the name
    // "95/5".
    c.Tail = confidence.Tail / static_cast<double>(comparisons);
    c.Level = 1 - 2 * c.Tail;
    c.Percent = confidence.Percent + "/" + std::to_string(comparisons);  // never 95: its own quantiles
    return c;
}
