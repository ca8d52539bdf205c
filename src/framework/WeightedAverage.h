// Condenses repeated measurements: a Gaussian-weighted mean of the sorted values, so that the
// middle values dominate and outliers at either end count little.
#pragma once

#include <span>

namespace QRVNativeInternal {

// False (and result 0) when there are no values.
bool WeightedAverage(std::span<const double> values, double& result);

}  // namespace QRVNativeInternal
