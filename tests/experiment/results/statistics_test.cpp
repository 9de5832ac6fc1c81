// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "results/statistics.h"

TEST(ExperimentStatistics, WholeNumbersHaveTheirExactMean) {
    // Whole numbers around 2575 whose running mean drifts in the last bits.
    TFigureAccumulator whole(true);
    TFigureAccumulator running(false);
    int64_t sum = 0;
    uint64_t x = 12345;
    for (int i = 0; i < 500; ++i) {
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        const double v = 2550 + static_cast<double>((x >> 33) % 53);
        whole.Add(v);
        running.Add(v);
        sum += static_cast<int64_t>(v);
    }
    EXPECT_EQ(whole.Mean(), static_cast<double>(sum) / 500);
    EXPECT_NE(running.Mean(), whole.Mean()) << "the data no longer shows the drift";
    EXPECT_EQ(whole.StandardDeviation(), running.StandardDeviation());  // the sd is computed as before
    whole.Add(std::nan(""));
    EXPECT_EQ(whole.Count(), 500u);
}

// Whole figures as large as a partial file may hold (18 digits), over more days than 64 bits of
// their sum can take: the mean is still the exact quotient.
TEST(ExperimentStatistics, LargeWholeNumbersSumWithoutOverflow) {
    TFigureAccumulator whole(true);
    const double big = 999999999999999872.0;  // the largest 18-digit double
    for (int i = 0; i < 20; ++i) whole.Add(big);
    EXPECT_EQ(whole.Mean(), big);
    whole.Add(0);
    EXPECT_EQ(whole.Mean(), 952380952380952320.0);  // 20 big / 21 as a fraction, to the nearest double
}

TEST(ExperimentStatistics, StudentQuantilesAndIntervals) {
    EXPECT_NEAR(StudentT975(1), 12.706204736174707, 1e-12);
    EXPECT_NEAR(StudentT975(9), 2.2621571627409915, 1e-9);
    EXPECT_NEAR(StudentT975(100000), 1.959988, 1e-6);
    EXPECT_NEAR(StudentT975(1000), 1.9623391, 1e-6);
    // The two methods meet smoothly where they change over.
    EXPECT_GT(StudentT975(1000), StudentT975(1001));
    EXPECT_LT(StudentT975(1000) - StudentT975(1001), 1e-5);
    EXPECT_TRUE(std::isnan(StudentT975(0)));

    TFigureAccumulator f(true);
    for (const double v : {1.0, 2.0, 3.0, 4.0}) f.Add(v);
    const TFigureSummary s = SummariseFigure(f);
    EXPECT_EQ(s.N, 4u);
    EXPECT_EQ(s.Mean, 2.5);
    EXPECT_DOUBLE_EQ(s.Sd, std::sqrt(5.0 / 3));
    EXPECT_DOUBLE_EQ(s.High - s.Mean, StudentT975(3) * s.Sd / 2);
    TFigureAccumulator one(false);
    one.Add(7);
    const TFigureSummary single = SummariseFigure(one);
    EXPECT_EQ(single.Mean, 7);
    EXPECT_TRUE(std::isnan(single.Sd) && std::isnan(single.Low) && std::isnan(single.High));
    EXPECT_TRUE(std::isnan(SummariseFigure(TFigureAccumulator(true)).Mean));
}

TEST(StudentT975, MatchesReferenceQuantiles) {
    struct Case {
        uint64_t degrees;
        double quantile;
    };
    // To 20 digits from an arbitrary-precision root of the t distribution's tail.
    const Case cases[] = {
        {1, 12.706204736174703939},   {2, 4.3026527297494637234},  {3, 3.1824463052837095204},
        {4, 2.7764451051977943036},   {5, 2.570581835636315469},   {10, 2.2281388519862747157},
        {30, 2.0422724563012382836},  {100, 1.9839715185235522621}, {999, 1.9623414611334499548},
        {1000, 1.9623390808264084612}, {1001, 1.9623367052808798947}, {100000, 1.9599877075346096148},
        {1000000000, 1.9599639869123254449},
    };
    for (const Case& c : cases) EXPECT_NEAR(StudentT975(c.degrees), c.quantile, 1e-12 * c.quantile) << c.degrees;
}

TEST(FigureSummary, MeanSampleDeviationAndInterval) {
    const std::vector<double> days = {1, 2, 3, 4, 5};
    const TFigureSummary s = SummariseFigure(days);
    EXPECT_EQ(s.N, 5u);
    EXPECT_DOUBLE_EQ(s.Mean, 3);
    EXPECT_DOUBLE_EQ(s.Sd, std::sqrt(2.5));  // squared deviations 10, over n - 1 = 4
    // t(4) = 2.7764451..., half-width t sd / sqrt(5) = 1.96324316...
    EXPECT_NEAR(s.Low, 3 - 1.963243161477557659, 1e-12);
    EXPECT_NEAR(s.High, 3 + 1.963243161477557659, 1e-12);
}

TEST(FigureSummary, SmallAndGappedSamples) {
    const double nan = std::nan("");
    const TFigureSummary one = SummariseFigure(std::vector<double>{7.5});
    EXPECT_EQ(one.N, 1u);
    EXPECT_EQ(one.Mean, 7.5);
    EXPECT_TRUE(std::isnan(one.Sd));
    EXPECT_TRUE(std::isnan(one.Low));
    EXPECT_TRUE(std::isnan(one.High));

    const TFigureSummary none = SummariseFigure(std::vector<double>{nan, nan});
    EXPECT_EQ(none.N, 0u);
    EXPECT_TRUE(std::isnan(none.Mean));

    // Days that cannot give the figure are left out of it.
    const TFigureSummary gapped = SummariseFigure(std::vector<double>{10, nan, 14});
    EXPECT_EQ(gapped.N, 2u);
    EXPECT_DOUBLE_EQ(gapped.Mean, 12);
    EXPECT_DOUBLE_EQ(gapped.Sd, std::sqrt(8.0));
    EXPECT_NEAR(gapped.High - gapped.Mean, 12.706204736174703939 * 2, 1e-10);  // t(1) sd / sqrt(2) = t(1) * 2

    // Identical days: no spread, and the interval closes on the mean.
    const TFigureSummary flat = SummariseFigure(std::vector<double>{4, 4, 4});
    EXPECT_EQ(flat.Sd, 0);
    EXPECT_EQ(flat.Low, 4);
    EXPECT_EQ(flat.High, 4);
}
