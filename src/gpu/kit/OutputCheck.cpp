/*
 * Runs a check on real output after the timed passes and turns what it finds into the test's
 * result. CheckStep packages a check for later; when run, it goes through ApplyOutputCheck, which
 * calls the check, settles the kit and passes a mismatch to ReportMismatch. CompareTexels and
 * CompareTexel build such mismatches from read-back bytes. A mismatch travels apart from the
 * HRESULT, so wrong output still gives S_OK.
 */
#include "gpu/kit/OutputCheck.h"

#include <cstdlib>

#include "framework/Instrument.h"
#include "framework/Timing.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/Readback.h"

namespace QRVNativeInternal {

namespace {

void Append(std::u16string& out, const std::string& ascii) {
    // Where char is signed, a direct widening would turn byte 0xE9 into 0xFFE9; the unsigned step
    // keeps it 0x00E9.
    for (char c : ascii) out += char16_t(static_cast<unsigned char>(c));
}

}  // namespace

std::u16string MismatchSentence(CheckedWork work, const OutputMismatch& mismatch) {
    std::u16string text = work == CheckedWork::Draws ? u"The draws' output" : u"The dispatches' output";
    text += u" does not match what they must produce: ";
    Append(text, mismatch.Where);
    text += u" expected ";
    Append(text, mismatch.Expected);
    text += u", read ";
    Append(text, mismatch.Read);
    if (!mismatch.Cause.empty()) {
        text += u" \u2014 ";
        Append(text, mismatch.Cause);
    }
    return text + u".";
}

void ReportMismatch(QRVContext& context, CheckedWork work, const OutputMismatch& mismatch, double& value) {
    value = 0.0;
    SetValueMeasured(context, false);
    ClearSamples(context);
    DescribeTest(context, MismatchSentence(work, mismatch));
}

HRESULT ApplyOutputCheck(QRVContext& context, D3DExecutionKit& kit, CheckedWork work, const OutputCheck& check,
                         double& value) {
    std::optional<OutputMismatch> mismatch;
    const int64_t started = NowNanoseconds();
    const HRESULT hr = check(mismatch);
    // Settling comes before either status is looked at, so a check that failed half-way also
    // leaves the list closed. Its wait counts in LastOutputCheckSeconds, and its failure is caught
    // by the WaitStatus test below.
    SettleAfterCheck(kit);
    kit.LastOutputCheckSeconds = SecondsSince(started);
    if (FAILED(hr)) return hr;
    // What a read-back found after a failed wait proves nothing.
    if (FAILED(kit.WaitStatus)) return kit.WaitStatus;
    if (mismatch) ReportMismatch(context, work, *mismatch, value);
    return S_OK;
}

std::function<HRESULT(double& value)> CheckStep(QRVContext& context, D3DExecutionKit& kit, CheckedWork work,
                                               OutputCheck check) {
    // The context and the kit are held by reference and must outlive the returned step; the check
    // is owned by it.
    return [&context, &kit, work, check = std::move(check)](double& value) {
        return ApplyOutputCheck(context, kit, work, check, value);
    };
}

void SettleAfterCheck(D3DExecutionKit& kit) { kit.AbandonPreparation(); }

std::string TexelText(Rgba8 t) {
    std::string text = std::to_string(t.R);
    for (uint8_t c : {t.G, t.B, t.A}) text.append(",").append(std::to_string(c));
    return text;
}

std::string PositionText(uint32_t x, uint32_t y) {
    std::string text("(");
    text.append(std::to_string(x)).append(", ").append(std::to_string(y)).append(")");
    return text;
}

bool Near(Rgba8 a, Rgba8 b, int tolerance) {
    return std::abs(a.R - b.R) <= tolerance && std::abs(a.G - b.G) <= tolerance && std::abs(a.B - b.B) <= tolerance &&
           std::abs(a.A - b.A) <= tolerance;
}

bool Within(Rgba8 t, Rgba8 low, Rgba8 high, int tolerance) {
    // Bounds are widened in int, so low 1 with tolerance 2 gives -1 instead of wrapping. Each
    // channel of `low` must not exceed that of `high`: 10 to 5 with tolerance 2 asks for 8 to 7,
    // which nothing meets.
    auto in = [tolerance](int v, int lo, int hi) { return v >= lo - tolerance && v <= hi + tolerance; };
    return in(t.R, low.R, high.R) && in(t.G, low.G, high.G) && in(t.B, low.B, high.B) && in(t.A, low.A, high.A);
}

std::optional<OutputMismatch> CompareTexel(const TextureBytes& read, const TexelProbe& probe, int tolerance,
                                           const std::string& label, const std::string& blankCause) {
    OutputMismatch mismatch;
    mismatch.Where.append(label).append(" ").append(PositionText(probe.X, probe.Y));
    mismatch.Expected = TexelText(probe.Expected);
    if (probe.Upper) mismatch.Expected = "between " + mismatch.Expected + " and " + TexelText(*probe.Upper);
    // This must precede TexelOf, which would otherwise be asked for a texel outside the image. An
    // empty TextureBytes ends here too: probe (0, 0) meets width 0 and is reported as "an image of
    // 0 x 0".
    if (probe.X >= read.Width || probe.Y >= read.Height || read.Format != DXGI_FORMAT_R8G8B8A8_UNORM) {
        mismatch.Read.append("an image of ").append(std::to_string(read.Width)).append(" x ").append(
            std::to_string(read.Height));
        return mismatch;
    }
    const Rgba8 got = TexelOf(read, probe.X, probe.Y);
    if (probe.Upper ? Within(got, probe.Expected, *probe.Upper, tolerance) : Near(got, probe.Expected, tolerance))
        return std::nullopt;
    mismatch.Read = TexelText(got);
    // Reached only by a texel that already failed, so a Blank close to Expected cannot put a cause
    // on a correct reading.
    if (probe.Blank && Near(got, *probe.Blank, tolerance)) mismatch.Cause = blankCause;
    return mismatch;
}

std::optional<OutputMismatch> CompareTexels(const TextureBytes& read, std::span<const TexelProbe> probes, int tolerance,
                                            const std::string& label, const std::string& blankCause) {
    // Stops at the first failing probe, so the order of `probes` decides which one is reported; an
    // empty span passes.
    for (const TexelProbe& probe : probes)
        if (auto mismatch = CompareTexel(read, probe, tolerance, label, blankCause)) return mismatch;
    return std::nullopt;
}

}  // namespace QRVNativeInternal
