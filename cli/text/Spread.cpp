/*
 * Reduces a series to its mean and sample deviation, and builds the relative spread on those two.
 */
#include "text/Spread.h"

#include <algorithm>
#include <cmath>

namespace QorvaneCli {

Spread MeanAndDeviation(const std::vector<double>& values) {
    Spread spread;
    const size_t n = values.size();
    if (n == 0) return spread;
    double scale = 0;
    for (double v : values) scale = std::max(scale, std::fabs(v));
    // A scale of 0 or infinity cannot be divided by, so these series are summed unscaled.
    if (scale == 0 || !std::isfinite(scale)) {
        double sum = 0;
        for (double v : values) sum += v;
        spread.Mean = sum / static_cast<double>(n);
        spread.Deviation = scale == 0 ? 0 : std::nan("");
        return spread;
    }
    double mean = 0;
    for (double v : values) mean += v / scale;
    mean /= static_cast<double>(n);
    double squares = 0;
    for (double v : values) squares += (v / scale - mean) * (v / scale - mean);
    spread.Mean = mean * scale;
    // For {2, 4} the scaled values 0.5 and 1 give squares of 0.125, and sqrt(0.125 / 1) * 4 is
    // about 1.41.
    spread.Deviation = n > 1 ? std::sqrt(squares / static_cast<double>(n - 1)) * scale : 0.0;
    return spread;
}

double CoefficientOfVariation(const std::vector<double>& values) {
    if (values.size() < 2) return 0;
    const Spread spread = MeanAndDeviation(values);
    // Tested before the mean, so that a series of zeros gives 0 and not NaN.
    if (spread.Deviation == 0) return 0;
    return spread.Mean != 0 ? spread.Deviation / std::fabs(spread.Mean) : std::nan("");
}

}  // namespace QorvaneCli
