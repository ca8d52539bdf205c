/*
 * Runs a GPU instrument's passes and turns each measured one into a rate. Record lays down the
 * work, the kit submits it and leaves the outcome in WaitStatus, and PassRate relates a pipeline
 * counter to the GPU seconds. Both measured shapes warm up, average their rates, then hand the
 * average to the check, which may change it.
 */
#include "gpu/kit/TimedPasses.h"

#include <vector>

#include "framework/WeightedAverage.h"
#include "gpu/kit/CalibratedLoop.h"
#include "gpu/kit/D3DExecutionKit.h"

namespace QRVNativeInternal {

namespace {

constexpr uint32_t kFirstDrawCount = 1;

HRESULT WarmUp(D3DExecutionKit& kit, const MeasuredPasses& passes) {
    passes.Record(kFirstDrawCount);
    (void)kit.SubmitTimed(passes.CloseQueries);
    return kit.WaitStatus;
}

HRESULT CheckOutput(const MeasuredPasses& passes, double& value) {
    return passes.Check ? passes.Check(value) : S_OK;
}

}  // namespace

HRESULT RunPreparationPass(D3DExecutionKit& kit, const std::function<HRESULT()>& prepare) {
    kit.BeginTimedPass(nullptr, nullptr);
    const HRESULT hr = prepare();
    if (FAILED(hr)) {
        kit.AbandonPreparation();
        return hr;
    }
    (void)kit.SubmitTimed(true);
    return kit.WaitStatus;
}

double PassRate(const D3DExecutionKit& kit, PipelineCounter counter, double perCount, double seconds) {
    // A zero, negative or NaN time gives 0. With perCount 2, a count of 3,000,000 over 0.5 s gives
    // 12,000,000.
    return seconds > 0 ? perCount * static_cast<double>(kit.PipelineStatistics.*counter) / seconds : 0.0;
}

double SubmitMeasuredPass(D3DExecutionKit& kit, bool closeQueries) {
    const double seconds = kit.SubmitTimed(closeQueries);
    if (kit.MeasuredPassObserver) kit.MeasuredPassObserver(seconds, kit.LastPassWallSeconds);
    return seconds;
}

HRESULT RunCountedPasses(QRVContext& context, D3DExecutionKit& kit, const MeasuredPasses& passes, double& value) {
    HRESULT hr = WarmUp(kit, passes);
    if (FAILED(hr)) return hr;
    // Kept local so that a failing warm-up or loop leaves the caller's value untouched.
    double result = 0.0;
    hr = RunCalibratedLoop(
        context,
        [&](uint32_t drawCount, double& seconds, double& passValue) {
            passes.Record(drawCount);
            seconds = SubmitMeasuredPass(kit, passes.CloseQueries);
            passValue = PassRate(kit, passes.Counter, passes.PerCount, seconds);
            return kit.WaitStatus;
        },
        result);
    if (FAILED(hr)) return hr;
    value = result;
    return CheckOutput(passes, value);
}

HRESULT RunFixedPasses(D3DExecutionKit& kit, const MeasuredPasses& passes, uint32_t passCount, double& value) {
    const HRESULT hr = WarmUp(kit, passes);
    if (FAILED(hr)) return hr;
    std::vector<double> values;
    values.reserve(passCount);
    // Starts at 1 because the warm-up counts as the first pass: passCount 4 averages three rates,
    // 0 or 1 an empty list.
    for (uint32_t pass = 1; pass < passCount; ++pass) {
        passes.Record(kFirstDrawCount);
        const double seconds = SubmitMeasuredPass(kit, passes.CloseQueries);
        if (FAILED(kit.WaitStatus)) return kit.WaitStatus;
        values.push_back(PassRate(kit, passes.Counter, passes.PerCount, seconds));
    }
    WeightedAverage(values, value);
    return CheckOutput(passes, value);
}

}  // namespace QRVNativeInternal
