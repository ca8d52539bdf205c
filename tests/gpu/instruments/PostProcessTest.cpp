// The compute post-process: its source, image A and image B read back after one pass and compared
// with the CPU blur-and-halve of what the GPU read; the invocation count against the dispatches.
#include <gtest/gtest.h>

#include "gpu/instruments/CSPostProcessInstrument.h"
#include "gpu/imaging/ImagingKit.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

constexpr int kPaintTolerance = 2;  // as for the texture-fetch textures
// Nine bilinear taps, each weight cut to 1/256 of a texel by the sampler as the reference does,
// summed in float and rounded once: one step.
constexpr int kBlurTolerance = 1;

}  // namespace

using PostProcess = ImagingTest;

TEST_F(PostProcess, ImagesAreTheBlurOfWhatThePassRead) {
    CSPostProcessInstrument instrument;
    ASSERT_EQ(instrument.Prepare(*Kit), S_OK);
    instrument.RecordPass(*Kit);
    EXPECT_GT(Kit->SubmitTimed(true), 0.0);
    // 8 × 8 threads per group, groups = the output sizes: 64 · (512 · 256 + 256 · 256).
    const uint64_t threads = 64ull * (uint64_t(kVerticalGroups[0]) * kVerticalGroups[1] +
                                      uint64_t(kHorizontalGroups[0]) * kHorizontalGroups[1]);
    EXPECT_EQ(threads, 12582912u);
    EXPECT_EQ(Kit->PipelineStatistics.CSInvocations, threads);

    TextureBytes source, a, b;
    ASSERT_EQ(ReadSampledTexture(*Kit, instrument.Source, 0, source), S_OK);
    ASSERT_EQ(ReadRenderTarget(*Kit, instrument.ImageA, 0, a), S_OK);
    ASSERT_EQ(ReadRenderTarget(*Kit, instrument.ImageB, 0, b), S_OK);
    const Rgba8Image sourceImage = ToImage(source), imageA = ToImage(a), imageB = ToImage(b);
    QRV_EXPECT_IMAGE(PaintReference(PostProcessSource()), sourceImage, kPaintTolerance, "source");
    ASSERT_EQ(imageA.Width, 512u);
    ASSERT_EQ(imageA.Height, 256u);
    QRV_EXPECT_IMAGE(BlurReference(sourceImage, false), imageA, kBlurTolerance, "image A");
    ASSERT_EQ(imageB.Width, 256u);
    ASSERT_EQ(imageB.Height, 256u);
    QRV_EXPECT_IMAGE(BlurReference(imageA, true), imageB, kBlurTolerance, "image B");
    instrument.Release();
}
