/*
 * Checks that readings are condensed to one weighted value whatever their order, and that a
 * stopwatch reads zero before its start, does not run backwards and holds still once stopped.
 */
#include <gtest/gtest.h>

#include <vector>

#include "framework/Timing.h"
#include "framework/WeightedAverage.h"

using namespace QRVNativeInternal;

TEST(WeightedAverage, CondensesSortedValuesWithGaussianWeights) {
    struct Case {
        std::vector<double> Values;
        double Expected;
        double Tolerance;
    };
    // The outlier row shows the weighting: the plain mean of 1, 2, 3 and 1000 is 251.5, but the
    // expected value is 113.40.
    const Case cases[] = {
        {{10, 20, 30, 40}, 25.0, 1e-12},
        {{40, 10, 30, 20}, 25.0, 1e-12},  // order of arrival does not matter
        {{1, 2, 3, 1000}, 113.40, 0.005},
        {{7.5}, 7.5, 0.0},
    };
    for (const Case& c : cases) {
        double result = -1;
        EXPECT_TRUE(WeightedAverage(c.Values, result));
        EXPECT_NEAR(result, c.Expected, c.Tolerance) << "values starting " << c.Values[0];
    }
    // Starts at -1 to show that empty input, besides returning false, sets the result to 0.
    double result = -1;
    EXPECT_FALSE(WeightedAverage({}, result));
    EXPECT_EQ(result, 0.0);
}

TEST(Stopwatch, ReadsStoredValueBeforeStartAndGrowsWhileRunning) {
    Stopwatch watch;
    EXPECT_EQ(watch.ElapsedNanoseconds(), 0);
    watch.Start();
    const int64_t first = watch.ElapsedNanoseconds();
    // Two readings may fall on the same clock tick, so equality is allowed.
    EXPECT_GE(watch.ElapsedNanoseconds(), first);
    watch.Stop();
    EXPECT_EQ(watch.ElapsedNanoseconds(), watch.ElapsedNanoseconds());
}
