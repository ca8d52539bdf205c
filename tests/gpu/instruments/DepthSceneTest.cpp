// The depth-only instrument on the machine's device: what one pass leaves in the depth buffer,
// against a CPU rasterisation of the same scene; and a whole run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gpu/instruments/ShadowDepthReference.h"
#include "GpuTestDevice.h"
#include "gpu/instruments/ShadowMapInstrument.h"
#include "gpu/instruments/ShadowScene.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/Readback.h"
#include "gpu/kit/Resources.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

TEST(DepthStencilFillRate, OnePassLeavesTheDepthsTheSceneImplies) {
    QRV_REQUIRE_TEST_KIT(kit);
    ShadowMapInstrument instrument;
    ASSERT_EQ(instrument.Prepare(*kit), S_OK);
    // Two executions: the second draws over the first at equal depth (less-equal), nothing changes.
    instrument.RecordPass(*kit, 2);
    kit->SubmitTimed(true);
    const uint64_t invocations = kit->PipelineStatistics.VSInvocations;
    kit->EnsureRecording();
    TransitionResource(kit->List(), instrument.DepthBuffer.Get(), instrument.DepthState,
                       D3D12_RESOURCE_STATE_COPY_SOURCE);
    TextureBytes bytes;
    ASSERT_EQ(ReadTexture(*kit, instrument.DepthBuffer.Get(), 0, bytes), S_OK);
    ASSERT_EQ(bytes.Width, kShadowMapSize);

    const std::vector<float> expected = ReferenceShadowDepth(kShadowMapSize);
    size_t coveredGpu = 0, coveredCpu = 0, differing = 0;
    double worst = 0;
    for (uint32_t y = 0; y < kShadowMapSize; ++y)
        for (uint32_t x = 0; x < kShadowMapSize; ++x) {
            float got;
            std::memcpy(&got, bytes.Row(y) + 4 * x, 4);
            const float want = expected[size_t(y) * kShadowMapSize + x];
            coveredGpu += got < 1.0f;
            coveredCpu += want < 1.0f;
            const double error = std::abs(double(got) - want);
            if (error > 2e-6) ++differing;
            worst = std::max(worst, error);
        }
    std::printf("depth: %zu covered on the GPU, %zu on the CPU, %zu differ, vertex invocations %llu\n",
                coveredGpu, coveredCpu, differing, static_cast<unsigned long long>(invocations));
    // Most of the image is covered by the height fields; only pixels on triangle edges (where the
    // rasterisers' tie rules differ) may disagree.
    EXPECT_GT(coveredCpu, size_t(kShadowMapSize) * kShadowMapSize / 4);
    EXPECT_NEAR(double(coveredGpu), double(coveredCpu), 0.002 * coveredCpu);
    EXPECT_LT(differing, coveredCpu / 100);
    // Both executions ran every vertex of the scene at least once.
    EXPECT_GE(invocations, 2ull * (kCubeCount * 24 + kHeightFieldCount * 4096));
    instrument.Release();
}

TEST(DepthStencilFillRate, ARunMeasuresAndReleasesEverything) {
    QRV_REQUIRE_TEST_KIT(kit);
    QRVContext context;
    context.CurrentKit = kit;
    TestRun run;
    context.Cursor.CurrentTestRun = &run;
    ShadowMapInstrument instrument;
    double value = 0;
    EXPECT_EQ(instrument.Run(context, TestSpec{}, value), S_OK);
    EXPECT_GT(value, 0.0);
    EXPECT_GE(run.Samples.size(), 4u);
    EXPECT_EQ(std::u16string(run.Samples.front().Parameter).rfind(u"DrawCount=", 0), 0u);
    // Whichever way the device runs bundles, the draws were executed.
    EXPECT_GT(kit->PipelineStatistics.VSInvocations, 0u);
    EXPECT_FALSE(instrument.Pipeline);
    EXPECT_FALSE(instrument.DepthBuffer);
    EXPECT_FALSE(instrument.Bundle.List);
    std::printf("DepthStencilFillRate %.4g vertices/s\n", value);
}

}  // namespace
