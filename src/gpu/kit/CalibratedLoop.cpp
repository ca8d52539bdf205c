#include "gpu/kit/CalibratedLoop.h"

#include <algorithm>
#include <string>

#include "base/Text.h"
#include "framework/Instrument.h"
#include "framework/WeightedAverage.h"

namespace QRVNativeInternal {

namespace {

constexpr double kShortestTimedPass = 0.0001;
constexpr uint32_t kMostFirstDraws = 100;
// Where growth stops. No pass gets near it while the timestamps follow the work (the first asks for
// at most 100 draws); values that rise at every count (timestamps that stand still, say) would
// otherwise take the count to four billion draws a pass.
constexpr uint32_t kMostDraws = 65536;
// The single-precision 1.2, as the comparison has always been made.
constexpr double kStillRising = static_cast<double>(1.2f);

// trunc(x) as a 32-bit unsigned integer, saturating instead of wrapping on out-of-range values.
uint32_t TruncateToCount(double x) {
    if (!(x > 0)) return 0;
    if (x >= 4294967295.0) return UINT32_MAX;
    return static_cast<uint32_t>(x);
}

}  // namespace

bool AdjustDrawCount(double targetFrameTime, double time, double value, double previousValue, bool& firstPass,
                     uint32_t& drawCount) {
    uint32_t next = drawCount;
    if (firstPass) {
        next = time < kShortestTimedPass ? 1 : std::clamp(TruncateToCount(targetFrameTime / time + 0.5), 1u, kMostFirstDraws);
        firstPass = false;
    } else if (value / previousValue > kStillRising) {
        const uint32_t growth = std::max(TruncateToCount(1.5 * drawCount), 1u);
        if (drawCount < kMostDraws) next = growth >= kMostDraws - drawCount ? kMostDraws : drawCount + growth;
    }
    const bool accepted = next == drawCount;
    drawCount = next;
    return accepted;
}

bool AdjustDrawCount(const QRVContext& context, double time, double value, double previousValue, bool& firstPass,
                     uint32_t& drawCount) {
    return AdjustDrawCount(TargetFrameTime(context), time, value, previousValue, firstPass, drawCount);
}

HRESULT RunCalibratedLoop(double targetFrameTime, const TimedPassFunction& pass, const PassObserver& observer,
                          CalibratedResult& result) {
    result = CalibratedResult{};
    result.Accepted.reserve(kAcceptedPassCount);
    uint32_t drawCount = 1;
    bool firstPass = true;
    double previous = 0;
    while (result.Accepted.size() < kAcceptedPassCount) {
        double seconds = 0, value = 0;
        const HRESULT hr = pass(drawCount, seconds, value);
        if (FAILED(hr)) return hr;
        if (observer) observer(drawCount, seconds, value);
        if (AdjustDrawCount(targetFrameTime, seconds, value, previous, firstPass, drawCount))
            result.Accepted.push_back(value);
        previous = value;
    }
    WeightedAverage(result.Accepted, result.Value);
    return S_OK;
}

HRESULT RunCalibratedLoop(QRVContext& context, const TimedPassFunction& pass, double& value) {
    CalibratedResult result;
    const HRESULT hr = RunCalibratedLoop(
        TargetFrameTime(context), pass,
        [&context](uint32_t drawCount, double seconds, double passValue) {
            AddSample(context, seconds, passValue, FromAscii("DrawCount=" + std::to_string(drawCount)));
        },
        result);
    if (SUCCEEDED(hr)) value = result.Value;
    return hr;
}

}  // namespace QRVNativeInternal
