// Medians, spreads and the Mann–Whitney U test of a comparison.
#include "compare/CompareStatistics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace QorvaneCli {

// Finds the middle of a sample and judges by ranks whether two samples differ, so an outlier
// weighs no more than its place in the order. Median sorts its own copy; an empty sample gives
// NaN, and 1, 2, 4, 10 gives 3. MannWhitney ranks both samples together, gets U from the rank sum
// of the first, then finds P by counting subsets or, for larger samples, from the normal curve.
double Median(std::vector<double> values) {
    if (values.empty()) return std::nan("");
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

UTest MannWhitney(const std::vector<double>& a, const std::vector<double>& b) {
    UTest result;
    const size_t n = a.size(), m = b.size(), total = n + m;
    // Without values on both sides the defaults stand: U 0 and P 1, which shows no difference.
    if (n == 0 || m == 0) return result;

    // Ranks doubled, so that mean ranks of ties stay integers.
    struct Entry {
        double Value;
        bool First;
    };
    std::vector<Entry> all;
    for (double v : a) all.push_back({v, true});
    for (double v : b) all.push_back({v, false});
    std::sort(all.begin(), all.end(), [](const Entry& x, const Entry& y) { return x.Value < y.Value; });
    std::vector<int64_t> ranks(total);
    int64_t rankSum = 0;  // doubled, of the first sample
    double tieTerm = 0;   // sum of t^3 - t over groups of ties
    for (size_t i = 0; i < total;) {
        size_t j = i;
        while (j < total && all[j].Value == all[i].Value) ++j;
        // In 1, 2, 2, 5 the tied pair has i = 1 and j = 3, so both get 5, twice the mean rank 2.5.
        const int64_t doubled = static_cast<int64_t>(i + 1 + j);  // 2 × the mean of ranks i+1 .. j
        const double t = static_cast<double>(j - i);
        tieTerm += t * t * t - t;
        for (size_t k = i; k < j; ++k) {
            ranks[k] = doubled;
            if (all[k].First) rankSum += doubled;
        }
        i = j;
    }
    const double dn = static_cast<double>(n), dm = static_cast<double>(m), dt = static_cast<double>(total);
    result.U = static_cast<double>(rankSum) / 2 - dn * (dn + 1) / 2;
    const int64_t centre = static_cast<int64_t>(n * (total + 1));  // doubled mean rank sum
    const int64_t observed = std::llabs(rankSum - centre);

    if (total <= ExactUTestLimit) {
        // ways[k][s]: subsets of k of the values whose doubled ranks sum to s.
        const int64_t maxSum = static_cast<int64_t>(total * (total + 1));
        std::vector<std::vector<long double>> ways(n + 1, std::vector<long double>(static_cast<size_t>(maxSum) + 1, 0));
        ways[0][0] = 1;
        for (size_t e = 0; e < total; ++e) {
            const size_t rank = static_cast<size_t>(ranks[e]);
            // k runs downward so that ways[k - 1] does not yet include this value; upward, one
            // value could be counted twice in a subset.
            for (size_t k = std::min(n, e + 1); k >= 1; --k) {
                std::vector<long double>& to = ways[k];
                const std::vector<long double>& from = ways[k - 1];
                for (size_t s = static_cast<size_t>(maxSum); s >= rank; --s) to[s] += from[s - rank];
            }
        }
        long double extreme = 0, all_ = 0;
        for (int64_t s = 0; s <= maxSum; ++s) {
            const long double count = ways[n][static_cast<size_t>(s)];
            all_ += count;
            // For {3, 4} against {1, 2} the centre is 10 and the observed distance 4. Only the
            // sums 6 and 14 lie that far out, 2 of 6 subsets, so P is 0.333.
            if (std::llabs(s - centre) >= observed) extreme += count;
        }
        result.P = static_cast<double>(std::min<long double>(1, extreme / all_));
        result.Exact = true;
        return result;
    }

    const double variance = dn * dm / 12 * ((dt + 1) - tieTerm / (dt * (dt - 1)));
    // When all values are equal the tie term cancels the variance; P then stays 1 and the division
    // below is avoided.
    if (variance <= 0) return result;
    const double z = std::max(0.0, std::fabs(result.U - dn * dm / 2) - 0.5) / std::sqrt(variance);
    result.P = std::min(1.0, std::erfc(z / std::sqrt(2.0)));
    return result;
}

}  // namespace QorvaneCli
