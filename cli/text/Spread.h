// The mean and spread of a series of values: the repeat figures of one report and both sides of
// a comparison use them.
#pragma once

#include <vector>

namespace QorvaneCli {

struct Spread {
    double Mean = 0, Deviation = 0;  // the sample standard deviation; 0 for fewer than two values
};

// Mean and sample standard deviation, computed on the values scaled by their largest magnitude so
// that squares neither overflow nor underflow whatever the values' size.
Spread MeanAndDeviation(const std::vector<double>& values);

// Sample standard deviation over the mean's magnitude; 0 for fewer than two values or no
// spread, NaN when the mean is 0 and the values differ.
double CoefficientOfVariation(const std::vector<double>& values);

}  // namespace QorvaneCli
