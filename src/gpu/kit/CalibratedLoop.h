// The calibrated sampling loop of the drawing instruments: timed passes whose draw count adapts to
// the target frame time, until four passes are accepted; the result is their weighted average.
// Pure logic: the pass itself is the caller's, so the loop runs on made-up times in tests.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/HResult.h"

namespace QRVNativeInternal {

class QRVContext;

// Chooses the next draw count from a pass's time (seconds) and value; true when the pass is
// accepted (the count stays). First pass: 1 below 0.1 ms, else target / time rounded, clamped to
// 1…100. Later passes: the count grows by max(trunc(1.5 × count), 1) while value / previous > 1.2,
// up to 65536 draws, where a pass is accepted whatever its value.
bool AdjustDrawCount(double targetFrameTime, double time, double value, double previousValue, bool& firstPass,
                     uint32_t& drawCount);
bool AdjustDrawCount(const QRVContext& context, double time, double value, double previousValue, bool& firstPass,
                     uint32_t& drawCount);

constexpr uint32_t kAcceptedPassCount = 4;

// Records and submits one pass of `drawCount` draws; returns its GPU seconds and its value.
using TimedPassFunction = std::function<HRESULT(uint32_t drawCount, double& seconds, double& value)>;
// Told of every pass, accepted or not (the context's version appends the "DrawCount=%d" sample).
using PassObserver = std::function<void(uint32_t drawCount, double seconds, double value)>;

struct CalibratedResult {
    double Value = 0;
    std::vector<double> Accepted;
};

// Runs passes until four are accepted. A failing pass ends the loop with its status.
HRESULT RunCalibratedLoop(double targetFrameTime, const TimedPassFunction& pass, const PassObserver& observer,
                          CalibratedResult& result);
// The same with the context's target frame time, a sample per pass, and only the value returned.
HRESULT RunCalibratedLoop(QRVContext& context, const TimedPassFunction& pass, double& value);

}  // namespace QRVNativeInternal
