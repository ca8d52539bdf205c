// The two pass shapes every GPU instrument is built from, so that how a pass is submitted, timed,
// valued and abandoned lives in one place.
//
// A preparation pass: BeginTimedPass, the instrument's creations and uploads, SubmitTimed with its
// time unused. When a creation fails, the kit abandons the pass its own way (what was recorded is
// submitted and waited for while the objects it names still exist, no present) and the failure
// comes back unchanged: one failure path for every instrument.
//
// Measured passes: an untimed warm-up pass at the first draw count (first uses build pipelines and
// fill caches there, not in a counted pass), then either the calibrated loop or a fixed number of
// passes, each valued by PassRate. Then, once and outside every timed span, the instrument's
// output check (`Check`): the list is closed and the GPU idle, the last pass's output is still in
// place, and the check may read back what it needs. A failed check sets the value to 0, describes
// the test and returns S_OK, so the run goes on; a failing status ends the run with it.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "base/D3D12Headers.h"
#include "base/HResult.h"

namespace QRVNativeInternal {

class QRVContext;
class D3DExecutionKit;

using PipelineCounter = uint64_t D3D12_QUERY_DATA_PIPELINE_STATISTICS::*;

struct MeasuredPasses {
    MeasuredPasses() = default;
    MeasuredPasses(std::function<void(uint32_t)> record, PipelineCounter counter, double perCount = 1.0,
                   bool closeQueries = true)
        : Record(std::move(record)), CloseQueries(closeQueries), Counter(counter), PerCount(perCount) {}

    // Records one pass of `drawCount` repetitions, from BeginTimedPass (or its own opening of the
    // queries) on; the shape submits it. The pass's target is bound (transition and clear) before
    // the first timestamp; any other transition the work needs lies inside the timed span, before
    // the work that needs it.
    std::function<void(uint32_t drawCount)> Record;
    // Whether the submission closes the queries (false when Record closes them itself, to keep a
    // resolve inside the span and the present's transition outside).
    bool CloseQueries = true;
    // A pass is worth PerCount × this counter per GPU second.
    PipelineCounter Counter = nullptr;
    double PerCount = 1.0;
    // Optional: the output check, run once after the timed passes (see above).
    std::function<HRESULT(double& value)> Check;
};

// Opens an untimed pass, runs `prepare` and submits; on failure abandons the pass and returns the
// status.
HRESULT RunPreparationPass(D3DExecutionKit& kit, const std::function<HRESULT()>& prepare);

// `perCount` × the last pass's `counter` over `seconds`, or 0 when the time could not be read.
double PassRate(const D3DExecutionKit& kit, PipelineCounter counter, double perCount, double seconds);

// SubmitTimed for a measured pass: returns its GPU seconds and tells the kit's observer.
double SubmitMeasuredPass(D3DExecutionKit& kit, bool closeQueries);

// The warm-up pass, the calibrated loop (a sample per pass) and the check; the loop's weighted
// average in `value`.
HRESULT RunCountedPasses(QRVContext& context, D3DExecutionKit& kit, const MeasuredPasses& passes, double& value);

// The warm-up pass, then `passCount` − 1 passes of one repetition each and the check; their
// weighted average in `value`.
HRESULT RunFixedPasses(D3DExecutionKit& kit, const MeasuredPasses& passes, uint32_t passCount, double& value);

}  // namespace QRVNativeInternal
