// The statistics of a comparison: medians, spreads and the Mann–Whitney U test.
#pragma once

#include <cstddef>
#include <vector>

#include "text/Spread.h"

namespace QorvaneCli {

double Median(std::vector<double> values);

// Samples up to this many values together get the exact distribution of U.
constexpr size_t ExactUTestLimit = 50;

struct UTest {
    double U = 0;  // of the first sample: pairs (a, b) with a > b, ties counting one half
    double P = 1;  // two-sided
    bool Exact = false;
};

// The two-sided Mann–Whitney U test. Ties take their mean rank; the exact p is that of the
// permutation distribution of the rank sum given those ranks (the tied values stay tied), and
// for larger samples the normal approximation with the tie-corrected variance and a continuity
// correction. Both samples need at least one value.
UTest MannWhitney(const std::vector<double>& a, const std::vector<double>& b);

}  // namespace QorvaneCli
