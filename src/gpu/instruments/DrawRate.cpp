#include "gpu/instruments/DrawRate.h"

#include "framework/Instrument.h"
#include "gpu/kit/CalibratedLoop.h"
#include "gpu/kit/D3DExecutionKit.h"

namespace QRVNativeInternal {

HRESULT MeasureDrawRate(QRVContext& context, const DrawRateMeasurement& measurement, double& value) {
    D3DExecutionKit* kit = CurrentKit(context);
    if (kit == nullptr) return E_FAIL;

    // The preparation's pass is submitted whatever happens, so that the kit's list and queries are
    // closed for whoever comes next; its time is not used.
    kit->BeginTimedPass(nullptr, nullptr);
    HRESULT hr = measurement.CreateObjects(*kit);
    if (SUCCEEDED(hr)) {
        // One untimed draw: drivers that build the pipeline at its first draw do it here, not inside
        // the first timed pass.
        measurement.RecordState(kit->List());
        measurement.Draw(kit->List());
    }
    (void)kit->SubmitTimed(true);
    if (FAILED(hr)) return hr;

    double result = 0.0;
    uint32_t lastDrawCount = 0;
    hr = RunCalibratedLoop(context, [&](uint32_t drawCount, double& seconds, double& passValue) {
        lastDrawCount = drawCount;
        kit->BeginTimedPass(nullptr, nullptr);
        measurement.RecordState(kit->List());
        for (uint32_t i = 0; i < drawCount; ++i) measurement.Draw(kit->List());
        seconds = kit->SubmitTimed(true);
        // A pass whose time could not be read has no rate.
        passValue = seconds > 0.0 ? static_cast<double>(kit->PipelineStatistics.*measurement.Counter) / seconds : 0.0;
        return S_OK;
    }, result);
    if (FAILED(hr)) return hr;
    if (measurement.Check) {
        hr = measurement.Check(lastDrawCount, result);
        if (FAILED(hr)) return hr;
    }
    value = result;
    return S_FALSE;
}

}  // namespace QRVNativeInternal
