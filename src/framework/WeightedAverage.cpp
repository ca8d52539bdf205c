/*
 * Sorts a copy of the values and weights each by its rank, so the order of the input does not
 * matter.
 */
#include "framework/WeightedAverage.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace QRVNativeInternal {

bool WeightedAverage(std::span<const double> values, double& result) {
    const size_t n = values.size();
    if (n == 0) {
        result = 0.0;
        return false;
    }
    std::vector<double> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    const double step = 2.0 / static_cast<double>(n);
    const double norm = std::sqrt(2.0 * std::numbers::pi) * std::sqrt(0.2);
    double weighted = 0.0;
    double weights = 0.0;
    for (size_t k = 0; k < n; ++k) {
        // Midpoints of n equal cells across [-1, 1]: n = 4 gives -0.75, -0.25, 0.25, 0.75. The
        // factor norm cancels in the final division.
        const double x = -1.0 + step / 2.0 + static_cast<double>(k) * step;
        const double w = std::exp(-2.5 * x * x) / norm;
        weighted += w * sorted[k];
        weights += w;
    }
    result = weighted / weights;
    return true;
}

}  // namespace QRVNativeInternal
