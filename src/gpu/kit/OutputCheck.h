// What a measurement's work must have left behind, checked once after its timed passes and outside
// them, on the real output (a few probe texels, depths or counters). Drivers can drop work or the
// resources it reads without an error; a figure for work that did not happen is no measurement, so
// a failed check turns the test's value into 0 and its Description into one sentence saying what
// was wrong and where. The run goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "base/HResult.h"
#include "gpu/kit/Rgba8Image.h"

namespace QRVNativeInternal {

class QRVContext;
class D3DExecutionKit;
class TextureBytes;

// Whose output was wrong, for the sentence: "The draws' output …", "The dispatches' output …".
enum class CheckedWork { Draws, Dispatches };

struct OutputMismatch {
    std::string Where;     // "texel (512, 512)", "image A texel (3, 4)"
    std::string Expected;  // "137,81,45,103"
    std::string Read;      // "0,0,0,0"
    std::string Cause;     // what the reading shows, when it shows it; may be empty
};

// Where a check leaves what it found wrong; left empty when the output is right.
using MismatchSlot = std::optional<OutputMismatch>;

// "The draws' output does not match what they must produce: texel (512, 512) expected
// 137,81,45,103, read 0,0,0,0 — the driver dropped the draws' resources."
std::u16string MismatchSentence(CheckedWork work, const OutputMismatch& mismatch);

// Applies a failed check to the test being run: the value becomes 0 and is no measurement (the
// group keeps none, so the next run measures and checks again), the passes' samples go (they rate
// work that did not happen), and the Description says what was wrong.
void ReportMismatch(QRVContext& context, CheckedWork work, const OutputMismatch& mismatch, double& value);

// A check after the last timed pass: sets `mismatch` when the output is wrong. A failing status
// (a read-back that could not be made) ends the run like any other failure.
using OutputCheck = std::function<HRESULT(std::optional<OutputMismatch>& mismatch)>;

// Runs `check` once, outside every timed span, settles the kit, and applies a mismatch to the test
// (ReportMismatch); S_OK when the check could be made, whatever it found.
HRESULT ApplyOutputCheck(QRVContext& context, D3DExecutionKit& kit, CheckedWork work, const OutputCheck& check,
                         double& value);

// The same as a measured-pass shape's check step (MeasuredPasses::Check in gpu/kit/TimedPasses.h).
std::function<HRESULT(double& value)> CheckStep(QRVContext& context, D3DExecutionKit& kit, CheckedWork work,
                                               OutputCheck check);

// Read-backs leave the list recording: what they recorded after their last copy is submitted, and
// the list is left closed with no queries open, as a timed pass leaves it.
void SettleAfterCheck(D3DExecutionKit& kit);

std::string TexelText(Rgba8 texel);  // "137,81,45,103"
std::string PositionText(uint32_t x, uint32_t y);  // "(512, 512)"

// Whether two texels are within `tolerance` steps in every channel.
bool Near(Rgba8 a, Rgba8 b, int tolerance);
// Whether every channel of `t` lies from `low` to `high`, give or take `tolerance` steps.
bool Within(Rgba8 t, Rgba8 low, Rgba8 high, int tolerance);

// One probe: where, and what must be there.
struct TexelProbe {
    uint32_t X = 0, Y = 0;
    Rgba8 Expected;
    // What the texel would read had the work read only blank resources, when the check knows it.
    std::optional<Rgba8> Blank;
    // When set, the texel may lie anywhere from Expected to this, channel by channel (a blend the
    // check knows only the bounds of).
    std::optional<Rgba8> Upper;
};

// One probe of R8G8B8A8 read-back bytes: a mismatch when the texel is farther than `tolerance` from
// its expectation (as below).
std::optional<OutputMismatch> CompareTexel(const TextureBytes& read, const TexelProbe& probe, int tolerance,
                                           const std::string& label, const std::string& blankCause);
// The first probe of R8G8B8A8 read-back bytes farther than `tolerance` from its expectation, named
// "`label` (x, y)"; a reading equal to the probe's Blank gets `blankCause`.
std::optional<OutputMismatch> CompareTexels(const TextureBytes& read, std::span<const TexelProbe> probes, int tolerance,
                                            const std::string& label, const std::string& blankCause);

}  // namespace QRVNativeInternal
