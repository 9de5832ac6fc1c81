// SPDX-License-Identifier: MIT
// What an analyst gets beyond the 95% interval: other levels, quantiles, the pooled time on the
// road, paired tests and their adjustment, and the rule that runs until precise. Each expected
// value is worked out by hand or from a closed form, not from the code under test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <vector>

#include "results/statistics.h"
#include "results/until.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// Relative distance in units of the last place, near enough for doubles of one binade.
double Ulps(double got, double want) { return std::fabs(got - want) / (std::fabs(want) * 0x1p-52); }

}  // namespace

TEST(Confidence, LevelsAreReadAsWrittenAndNamedInPercent) {
    struct Case {
        const char* Text;
        const char* Percent;  // nullptr: refused
        double Tail;
    };
    const Case cases[] = {
        {"0.95", "95", 0.025},     {"0.99", "99", 0.005},
        {"0.995", "99.5", 0.0025}, {"0.5", "50", 0.25},
        {"0.950", "95", 0.025},    {"0.05", "5", 0.475},
        {"0.001", "0.1", 0.4995},  {"0.999999999", "99.9999999", 0.5e-9},
        {"0", nullptr, 0},         {"1", nullptr, 0},
        {"0.0", nullptr, 0},       {".95", nullptr, 0},
        {"95", nullptr, 0},        {"0.9999999999", nullptr, 0},
        {"0.95x", nullptr, 0},     {"-0.5", nullptr, 0},
        {"1e-1", nullptr, 0},      {"", nullptr, 0},
        {"0.", nullptr, 0},        {"0.9 ", nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        const TExpected<TConfidence> got = ParseConfidence(c.Text);
        ASSERT_EQ(static_cast<bool>(got), c.Percent != nullptr);
        if (!got) {
            EXPECT_NE(got.Problem().Message.find(std::string("'") + c.Text + "'"), std::string::npos);
            continue;
        }
        EXPECT_EQ(got->Percent, c.Percent);
        EXPECT_EQ(got->Tail, c.Tail);
        EXPECT_EQ(got->Level, std::stod(c.Text));
    }
}

// Student's t has closed forms for one and two degrees of freedom; the quantiles agree with
// them to a few units in the last place at every level, and 0.95 keeps the factor it had.
TEST(Confidence, StudentQuantilesMeetTheClosedForms) {
    for (const double tail : {0.25, 0.05, 0.025, 0.005, 0.0025, 0.0005, 1e-6}) {
        SCOPED_TRACE(tail);
        const double cauchy = 1 / std::tan(std::numbers::pi * tail);  // tan(pi (1/2 - tail)), well conditioned
        EXPECT_LE(Ulps(StudentQuantile(tail, 1), cauchy), 8);
        const double two = (1 - 2 * tail) / std::sqrt(2 * tail * (1 - tail));
        EXPECT_LE(Ulps(StudentQuantile(tail, 2), two), 8);
    }
    // Many degrees of freedom: the normal quantile, 2.5758293035489004 at 0.995.
    EXPECT_NEAR(StudentQuantile(0.005, 1000000000), 2.5758293035489004, 1e-8);
    for (const uint64_t df : {1u, 2u, 7u, 30u, 999u, 5000u})
        EXPECT_EQ(IntervalFactor(DefaultConfidence, df), StudentT975(df)) << df;
    const TConfidence ninety = *ParseConfidence("0.9");
    EXPECT_LE(Ulps(IntervalFactor(ninety, 2), 0.9 / std::sqrt(2 * 0.05 * 0.95)), 8);
    EXPECT_TRUE(std::isnan(StudentQuantile(0.025, 0)));
}

TEST(Quantiles, LevelsAndTheType7Definition) {
    const TExpected<std::vector<TQuantileLevel>> levels = ParseQuantileLevels("0.05,0.5,0.95,0,1");
    ASSERT_TRUE(levels);
    ASSERT_EQ(levels->size(), 5u);
    EXPECT_EQ((*levels)[0].Text, "0.05");
    EXPECT_EQ((*levels)[2].P, 0.95);
    for (const char* bad : {"", "0.5,0.5", "1.5", "a", "0.5,", ".5", "0.50,0.5", "-0.1", "0.5;0.9", "1.0"})
        EXPECT_FALSE(ParseQuantileLevels(bad)) << bad;

    // numpy.quantile([1, 2, 3, 4], p) with its default (linear) method.
    const std::vector<double> sorted = {1, 2, 3, 4};
    const std::pair<double, double> cases[] = {{0, 1}, {0.25, 1.75}, {0.5, 2.5}, {0.9, 3.7}, {1, 4}};
    for (const auto& [p, want] : cases) EXPECT_DOUBLE_EQ(SampleQuantile(sorted, p), want) << p;
    EXPECT_EQ(SampleQuantile(std::vector<double>{7}, 0.3), 7);
    EXPECT_TRUE(std::isnan(SampleQuantile(std::vector<double>{}, 0.5)));
}

// Days (time on the road of all leavers, leavers): (10, 2), (30, 3), (0, 0). R = 40 / 5 = 8; the
// residuals T - R L are -6, 6, 0, their sample variance 36; se = sqrt(36 / 3) / (5 / 3).
TEST(PooledTime, RatioOfSumsWithTheDeltaMethodsError) {
    TRatioAccumulator r;
    r.Add(10, 2);
    r.Add(30, 3);
    r.Add(0, 0);
    EXPECT_EQ(r.Ratio(), 8);
    const double se = std::sqrt(12.0) * 3 / 5;
    EXPECT_NEAR(r.StandardError(), se, 1e-14);
    const TRatioSummary s = SummariseRatio(r);
    EXPECT_EQ(s.Days, 3u);
    EXPECT_EQ(s.Denominator, 5);
    EXPECT_NEAR(s.High - s.Estimate, 4.302652729749464 * se, 1e-12);  // t(2) at 0.975

    TRatioAccumulator empty;
    empty.Add(0, 0);
    EXPECT_TRUE(std::isnan(empty.Ratio()));
    EXPECT_TRUE(std::isnan(SummariseRatio(empty).Low));
    TRatioAccumulator one;
    one.Add(50, 4);
    EXPECT_EQ(SummariseRatio(one).Estimate, 12.5);
    EXPECT_TRUE(std::isnan(SummariseRatio(one).Se));
}

TEST(PairedTests, PValuesHolmAndBonferroni) {
    // t = 2 with 3 degrees of freedom: F(t) = 1/2 + (t / (sqrt 3 (1 + t^2 / 3)) + atan(t / sqrt 3)) / pi.
    TFigureSummary d;
    d.N = 4;
    d.Mean = 1;
    d.Sd = 1;
    const double x = 2 / std::sqrt(3.0);
    const double upper = 0.5 - (x / (1 + x * x) + std::atan(x)) / std::numbers::pi;
    EXPECT_NEAR(PairedTestP(d), 2 * upper, 1e-14);
    d.Mean = -1;
    EXPECT_NEAR(PairedTestP(d), 2 * upper, 1e-14);
    d.Sd = 0;
    EXPECT_EQ(PairedTestP(d), 0);
    d.Mean = 0;
    EXPECT_EQ(PairedTestP(d), 1);
    d.N = 1;
    EXPECT_TRUE(std::isnan(PairedTestP(d)));

    const std::vector<double> holm = HolmAdjusted({0.01, 0.04, 0.03, NaN, 0.5});
    // Of four: 0.01 x 4, 0.03 x 3, 0.04 x 2, 0.5 x 1, each at least the one before.
    EXPECT_DOUBLE_EQ(holm[0], 0.04);
    EXPECT_DOUBLE_EQ(holm[2], 0.09);
    EXPECT_DOUBLE_EQ(holm[1], 0.09);
    EXPECT_TRUE(std::isnan(holm[3]));
    EXPECT_DOUBLE_EQ(holm[4], 0.5);
    EXPECT_EQ(HolmAdjusted({0.6, 0.7})[0], 1);  // never above 1

    const TConfidence three = Bonferroni(DefaultConfidence, 3);
    EXPECT_DOUBLE_EQ(three.Tail, 0.025 / 3);
    EXPECT_NE(IntervalFactor(three, 10), StudentT975(10));
    EXPECT_EQ(Bonferroni(DefaultConfidence, 1), DefaultConfidence);
}

TEST(UntilTargets, AreReadWithTheirFigureAndWidth) {
    const TExpected<TUntilTarget> absolute = ParseUntil("mean_time_on_road:0.5");
    ASSERT_TRUE(absolute);
    EXPECT_EQ(absolute->Figure, TDailyFigure::MeanTimeOnRoad);
    EXPECT_FALSE(absolute->Difference || absolute->Relative);
    EXPECT_EQ(absolute->Width, 0.5);
    const TExpected<TUntilTarget> relative = ParseUntil("diff:longest_queue:2.5%");
    ASSERT_TRUE(relative);
    EXPECT_TRUE(relative->Difference && relative->Relative);
    EXPECT_DOUBLE_EQ(relative->Width, 0.025);
    const TExpected<TUntilTarget> pooled = ParseUntil("pooled_time_on_road:1%");
    ASSERT_TRUE(pooled);
    EXPECT_FALSE(pooled->Figure);
    for (const char* bad : {"mean_time_on_road", "mean_time_on_road:", "mean_time_on_road:0", "mean_time_on_road:-1",
                            "mean_time_on_road:x", "mean_time_on_road:1%%", "nothing:1", "diff:pooled_time_on_road:1",
                            "diff:1", ":1", "mean_time_on_road:inf", "mean_time_on_road:nan"})
        EXPECT_FALSE(ParseUntil(bad)) << bad;
    EXPECT_NE(ParseUntil("nothing:1").Problem().Message.find("longest_queue"), std::string::npos);

    TUntilTarget t = *relative;
    EXPECT_TRUE(TargetMet(t, -100, 2.5));
    EXPECT_FALSE(TargetMet(t, -100, 2.6));
    EXPECT_FALSE(TargetMet(t, 5, NaN));
}

namespace {

// A day whose figures are all `v`.
TDailyValues Day(double v) {
    TDailyValues d;
    d.fill(v);
    return d;
}

struct TRan {
    std::vector<std::vector<uint64_t>> Blocks;  // the points of each block
    std::vector<uint32_t> Days;                 // each point's days at the end
};

// Runs the rule over made-up days: point p's day r has every figure value(p, r).
template <class TValue>
TRan Drive(TUntilRule& rule, uint64_t points, TValue value) {
    TRan ran;
    ran.Days.assign(points, 0);
    for (TUntilRule::TBlock b = rule.Next(); !b.Points.empty(); b = rule.Next()) {
        ran.Blocks.push_back(b.Points);
        // Any order within the block: last point first, last day first.
        for (auto p = b.Points.rbegin(); p != b.Points.rend(); ++p)
            for (uint32_t d = b.First + b.Days; d-- > b.First;) rule.Add(*p, d, Day(value(*p, d)));
        for (const uint64_t p : b.Points) {
            EXPECT_EQ(ran.Days[p - 1], b.First) << "a point's blocks follow on";
            ran.Days[p - 1] += b.Days;
        }
    }
    return ran;
}

}  // namespace

TEST(UntilRule, EachPointStopsAtTheFirstBlockThatMeetsItsTargets) {
    // Point 1 alternates 0, 10 (half-width 5 t(n-1) / sqrt(n) for even n: wide); point 2 is
    // constant from day 4 on after a wide start; at most 40 days in blocks of 4.
    const std::vector<TUntilTarget> targets = {*ParseUntil("longest_queue:1.2")};
    TUntilRule rule(targets, 2, 1, 4, 40, DefaultConfidence);
    const TRan ran = Drive(rule, 2, [](uint64_t p, uint32_t d) {
        if (p == 1) return d % 2 ? 10.0 : 0.0;
        return d < 2 ? static_cast<double>(d) * 5 : 5.0;
    });
    // Point 1: half-width 5 sqrt(n / (n - 1)) t(n-1) / sqrt(n) ~ 5 t / sqrt(n - 1) <= 1.2 first
    // at n = 72 > 40, so it runs to the most days. Point 2 with days 0, 5, 5, 5, 5...: its
    // spread shrinks as 1/n; worked out by the same formula it stops after block 3 (12 days).
    EXPECT_EQ(ran.Days[0], 40u);
    EXPECT_FALSE(rule.Met(1));
    EXPECT_TRUE(rule.Met(2));
    const auto halfWidth = [](uint32_t n) {
        std::vector<double> v = {0};
        for (uint32_t d = 1; d < n; ++d) v.push_back(5);
        const TFigureSummary s = SummariseFigure(v);
        return (s.High - s.Low) / 2;
    };
    uint32_t expected = 4;
    while (halfWidth(expected) > 1.2) expected += 4;
    EXPECT_EQ(ran.Days[1], expected);
    EXPECT_GT(expected, 4u);
    EXPECT_EQ(ran.Blocks.front(), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(ran.Blocks.back(), (std::vector<uint64_t>{1}));
}

TEST(UntilRule, TheBaselineRunsWhileADifferenceNeedsIt) {
    // Point 2 (the baseline) is constant, so its own target is met at once; point 1's difference
    // to it is wide for 3 blocks of 2 days, then flat. Point 3 meets everything at once.
    const std::vector<TUntilTarget> targets = {*ParseUntil("total_vehicles:1"), *ParseUntil("diff:total_vehicles:3")};
    TUntilRule rule(targets, 3, 2, 2, 100, DefaultConfidence);
    const TRan ran = Drive(rule, 3, [](uint64_t p, uint32_t d) {
        if (p == 1) return d < 6 ? (d % 2 ? 50.0 : 0.0) : 25.0;
        return 7.0;
    });
    EXPECT_EQ(ran.Days[2], 2u);
    EXPECT_TRUE(rule.Met(3));
    EXPECT_GT(ran.Days[0], 6u);
    EXPECT_EQ(ran.Days[1], ran.Days[0]);  // the baseline kept up with point 1
    EXPECT_TRUE(rule.Met(2));
    for (const std::vector<uint64_t>& b : ran.Blocks) {
        if (std::find(b.begin(), b.end(), 1u) != b.end()) {
            EXPECT_NE(std::find(b.begin(), b.end(), 2u), b.end());
        }
    }
    // The first block may be shorter than the most days, and a block never runs past them.
    TUntilRule shortRun({*ParseUntil("total_vehicles:0.001")}, 1, 1, 7, 10, DefaultConfidence);
    const TRan cut = Drive(shortRun, 1, [](uint64_t, uint32_t d) { return static_cast<double>(d); });
    EXPECT_EQ(cut.Days[0], 10u);
    EXPECT_EQ(cut.Blocks.size(), 2u);
}
