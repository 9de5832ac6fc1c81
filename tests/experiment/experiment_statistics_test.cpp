// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cmath>

#include "experiment_statistics.h"

// Checks TFigureAccumulator's count, mean and spread, then the Student quantiles and the intervals
// SummariseFigure builds from both.
TEST(ExperimentStatistics, WholeNumbersHaveTheirExactMean) {
    // Whole numbers around 2575 whose running mean drifts in the last bits.
    TFigureAccumulator whole(true);
    TFigureAccumulator running(false);
    int64_t sum = 0;
    uint64_t x = 12345;
    for (int i = 0; i < 500; ++i) {
        // The unsigned multiplication wraps by definition, so the data is the same on each run.
        // The high bits are used because the low bits of such a generator repeat quickly.
        x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        const double v = 2550 + static_cast<double>((x >> 33) % 53);
        whole.Add(v);
        running.Add(v);
        sum += static_cast<int64_t>(v);
    }
    // The integer sum is exact, so this division rounds only once.
    EXPECT_EQ(whole.Mean(), static_cast<double>(sum) / 500);
    EXPECT_NE(running.Mean(), whole.Mean()) << "the data no longer shows the drift";
    EXPECT_EQ(whole.StandardDeviation(), running.StandardDeviation());  // the sd is computed as before
    // A NaN is skipped and does not raise the count.
    whole.Add(std::nan(""));
    EXPECT_EQ(whole.Count(), 500u);
}

TEST(ExperimentStatistics, StudentQuantilesAndIntervals) {
    EXPECT_NEAR(StudentT975(1), 12.706204736174707, 1e-12);
    EXPECT_NEAR(StudentT975(9), 2.2621571627409915, 1e-9);
    EXPECT_NEAR(StudentT975(100000), 1.959988, 1e-6);
    EXPECT_NEAR(StudentT975(1000), 1.9623391, 1e-6);
    // The two methods meet smoothly where they change over.
    EXPECT_GT(StudentT975(1000), StudentT975(1001));
    EXPECT_LT(StudentT975(1000) - StudentT975(1001), 1e-5);
    // Zero degrees of freedom have no quantile.
    EXPECT_TRUE(std::isnan(StudentT975(0)));

    TFigureAccumulator f(true);
    for (const double v : {1.0, 2.0, 3.0, 4.0}) f.Add(v);
    const TFigureSummary s = SummariseFigure(f);
    EXPECT_EQ(s.N, 4u);
    EXPECT_EQ(s.Mean, 2.5);
    // Squared deviations 2.25 + 0.25 + 0.25 + 2.25 make 5, divided by N - 1 = 3. The half-width
    // below divides by 2, the root of N.
    EXPECT_DOUBLE_EQ(s.Sd, std::sqrt(5.0 / 3));
    EXPECT_DOUBLE_EQ(s.High - s.Mean, StudentT975(3) * s.Sd / 2);
    TFigureAccumulator one(false);
    one.Add(7);
    const TFigureSummary single = SummariseFigure(one);
    EXPECT_EQ(single.Mean, 7);
    EXPECT_TRUE(std::isnan(single.Sd) && std::isnan(single.Low) && std::isnan(single.High));
    EXPECT_TRUE(std::isnan(SummariseFigure(TFigureAccumulator(true)).Mean));
}
