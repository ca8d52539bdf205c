// What the drawing instruments share: a preparation pass, then counted passes of repeated draws
// (gpu/kit/TimedPasses.h) whose value is a pipeline counter per second.
#pragma once

#include <cstdint>
#include <functional>

#include "base/D3D12Headers.h"
#include "base/HResult.h"

namespace QRVNativeInternal {

class QRVContext;
class D3DExecutionKit;

struct DrawRateMeasurement {
    // Creates the instrument's objects; stops at the first failure.
    std::function<HRESULT(D3DExecutionKit&)> CreateObjects;
    // Root signature, pipeline and buffers of a pass.
    std::function<void(ID3D12GraphicsCommandList*)> RecordState;
    // One of the pass's repeated draws.
    std::function<void(ID3D12GraphicsCommandList*)> Draw;
    // The counter a pass's value divides by its GPU time.
    uint64_t D3D12_QUERY_DATA_PIPELINE_STATISTICS::*Counter = nullptr;
    // Optional: the output check after the timed passes, given the last pass's draw count; it
    // reports a mismatch itself (value 0, the test described) and returns S_OK.
    std::function<HRESULT(uint32_t lastDrawCount, double& value)> Check;
    // What a completed measurement returns: the fill rate answers S_FALSE, the vertex rate the
    // status of its preparation (S_OK).
    HRESULT Completed = S_OK;
};

// On the current kit: the preparation's failure, or `Completed` with the weighted average of the
// four accepted per-pass rates in `value`.
HRESULT MeasureDrawRate(QRVContext& context, const DrawRateMeasurement& measurement, double& value);

}  // namespace QRVNativeInternal
