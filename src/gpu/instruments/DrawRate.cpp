/*
 * Turns a caller's description of a draw into a throughput measurement: the objects are created in
 * a preparation pass, then each counted pass records the state once and repeats the draw as often
 * as the pass runner asks.
 */
#include "gpu/instruments/DrawRate.h"

#include "framework/Instrument.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/TimedPasses.h"

namespace QRVNativeInternal {

HRESULT MeasureDrawRate(QRVContext& context, const DrawRateMeasurement& measurement, double& value) {
    D3DExecutionKit* kit = CurrentKit(context);
    if (kit == nullptr) return E_FAIL;
    HRESULT hr = RunPreparationPass(*kit, [&] { return measurement.CreateObjects(*kit); });
    if (FAILED(hr)) return hr;

    uint32_t lastDrawCount = 0;
    MeasuredPasses passes;
    passes.Record = [&](uint32_t drawCount) {
        // Check receives no draw count from the runner, so the latest one is kept here.
        lastDrawCount = drawCount;
        kit->BeginTimedPass(nullptr, nullptr);
        measurement.RecordState(kit->List());
        for (uint32_t i = 0; i < drawCount; ++i) measurement.Draw(kit->List());
    };
    passes.Counter = measurement.Counter;
    if (measurement.Check)
        passes.Check = [&](double& checked) { return measurement.Check(lastDrawCount, checked); };
    double result = 0.0;
    hr = RunCountedPasses(context, *kit, passes, result);
    if (FAILED(hr)) return hr;
    // Reached only on success, so a failure leaves the caller's `value` untouched.
    value = result;
    return measurement.Completed;
}

}  // namespace QRVNativeInternal
