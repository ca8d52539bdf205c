// The U test against its definition: every split of the pooled values counted by brute force.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "compare/CompareStatistics.h"

using QorvaneCli::MannWhitney;

namespace {

// The two-sided permutation p of the rank-sum statistic (mean ranks for ties), by enumeration.
double BruteForceP(const std::vector<double>& a, const std::vector<double>& b) {
    // The values of a come first, so positions 0 to n - 1 of the pool are the observed split.
    std::vector<double> all = a;
    all.insert(all.end(), b.begin(), b.end());
    const size_t total = all.size(), n = a.size();
    std::vector<double> rank(total);
    for (size_t i = 0; i < total; ++i) {
        double less = 0, same = 0;
        for (double v : all) {
            less += v < all[i];
            same += v == all[i];
        }
        // same counts the value itself, so tied values share the mean of their ranks: in {1, 2, 2}
        // each 2 has less = 1 and same = 2, which gives 2.5.
        rank[i] = less + (same + 1) / 2;
    }
    double observed = 0;
    for (size_t i = 0; i < n; ++i) observed += rank[i];
    // The mean rank sum over all splits: 5 * 11 / 2 = 27.5 for five and five values, so {1, 2, 3,
    // 4, 5} with sum 15 lies 12.5 away.
    const double centre = static_cast<double>(n) * static_cast<double>(total + 1) / 2;
    size_t extreme = 0, splits = 0;
    // One bit per pooled value, so the pool must stay below 32 values, and each further value
    // doubles the time.
    for (unsigned mask = 0; mask < (1u << total); ++mask) {
        if (static_cast<size_t>(__builtin_popcount(mask)) != n) continue;
        double sum = 0;
        for (size_t i = 0; i < total; ++i)
            if (mask & (1u << i)) sum += rank[i];
        ++splits;
        // Both sides of the centre count, and the slack keeps splits that tie with the observed
        // one. That one is among the splits, so p is never 0.
        extreme += std::fabs(sum - centre) >= std::fabs(observed - centre) - 1e-9;
    }
    return static_cast<double>(extreme) / static_cast<double>(splits);
}

TEST(Statistics, ExactUTestMatchesEverySplitCounted) {
    // Ten values split five and five in 252 ways, and only the two fully separated splits are this
    // extreme, hence 2.0 / 252; three and three give 2 of 20.
    const struct {
        const char* Label;
        std::vector<double> A, B;
        double P;  // 0: compare with the brute force only
    } cases[] = {
        {"five apart", {1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}, 2.0 / 252},
        {"three apart", {1, 2, 3}, {4, 5, 6}, 2.0 / 20},
        {"all equal", {5, 5, 5, 5, 5}, {5, 5, 5, 5, 5}, 1},
        {"interleaved", {1, 3, 5, 7, 9}, {2, 4, 6, 8, 10}, 0},
        {"ties across", {1, 2, 2, 3, 3}, {3, 3, 4, 4, 5}, 0},
        {"one value differs", {7, 7, 7, 7, 7}, {7, 7, 7, 7, 8}, 0},
        {"unequal sizes", {10, 11, 12}, {1, 2, 3, 4, 5, 6, 11}, 0},
    };
    for (const auto& row : cases) {
        const auto result = MannWhitney(row.A, row.B);
        EXPECT_TRUE(result.Exact) << row.Label;
        EXPECT_NEAR(result.P, BruteForceP(row.A, row.B), 1e-12) << row.Label;
        if (row.P) {
            EXPECT_NEAR(result.P, row.P, 1e-12) << row.Label;
        }
        // Symmetric in the two samples.
        EXPECT_NEAR(MannWhitney(row.B, row.A).P, result.P, 1e-12) << row.Label;
    }
    // U counts the pairs in which the first sample's value is larger, a tie as one half: here
    // none, then all, of 5 * 5 pairs.
    EXPECT_EQ(MannWhitney({1, 2, 3, 4, 5}, {6, 7, 8, 9, 10}).U, 0);
    EXPECT_EQ(MannWhitney({6, 7, 8, 9, 10}, {1, 2, 3, 4, 5}).U, 25);
    EXPECT_EQ(MannWhitney({1, 2, 2}, {2, 3}).U, 1);  // one tie with 2 counts one half twice

    std::mt19937 random(7);
    std::uniform_int_distribution<int> value(0, 6);  // few values: many ties
    for (int round = 0; round < 30; ++round) {
        // Sizes reach 7 and 8 at most, so the brute force walks no more than 2^15 masks a round.
        std::vector<double> a(5 + round % 3), b(5 + round % 4);
        for (double& v : a) v = value(random);
        for (double& v : b) v = value(random) + (round % 2);
        EXPECT_NEAR(MannWhitney(a, b).P, BruteForceP(a, b), 1e-12) << "random round " << round;
    }
}

TEST(Statistics, LargeSamplesUseTheNormalApproximation) {
    std::vector<double> a, b;
    for (int i = 0; i < 40; ++i) {
        a.push_back(100 + i % 10);
        b.push_back(100 + i % 10 + (i % 2 ? 3 : 0));
    }
    // Eighty pooled values are beyond enumeration, so p is only held to a range.
    const auto result = MannWhitney(a, b);
    EXPECT_FALSE(result.Exact);
    EXPECT_GT(result.P, 0.0001);
    EXPECT_LT(result.P, 0.2);
    EXPECT_DOUBLE_EQ(MannWhitney(a, a).P, 1.0);
    std::vector<double> shifted;
    for (double v : a) shifted.push_back(v + 50);
    EXPECT_LT(MannWhitney(a, shifted).P, 1e-10);
}

TEST(Statistics, MediansAndSpread) {
    EXPECT_EQ(QorvaneCli::Median({3, 1, 2}), 2);
    EXPECT_EQ(QorvaneCli::Median({4, 1, 3, 2}), 2.5);
    EXPECT_TRUE(std::isnan(QorvaneCli::Median({})));
    EXPECT_EQ(QorvaneCli::CoefficientOfVariation({5}), 0);
    EXPECT_EQ(QorvaneCli::CoefficientOfVariation({5, 5, 5}), 0);
    // The squares sum to 2; over n - 1 = 2 that is a deviation of 1, and over the mean 10 it is
    // 0.1. Dividing by n would give about 0.082.
    EXPECT_NEAR(QorvaneCli::CoefficientOfVariation({9, 10, 11}), 0.1, 1e-12);
    // The mean is 0, so the ratio has no value.
    EXPECT_TRUE(std::isnan(QorvaneCli::CoefficientOfVariation({-1, 1})));
    // Far from 1 the squares would overflow or underflow: the values are scaled first.
    for (const double scale : {1e300, 1e200, 1e-200, 1e-300, 1e-310})
        EXPECT_NEAR(QorvaneCli::CoefficientOfVariation({9 * scale, 10 * scale, 11 * scale}), 0.1, 1e-9) << scale;
}

}  // namespace
