// Bundles on the machine's device, which drops them (vkd3d): the probe finds that out, the
// library's replay draws what the bundle holds, and the detector measures the emulation and says
// so. With the device's answer preset to native, the detector measures the bundle as it is.
#include <gtest/gtest.h>

#include "GpuTestDevice.h"
#include "gpu/instruments/DrawBundleEmulationDetector.h"
#include "gpu/kit/CommandBundle.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;
using BundleSupport = D3DExecutionKit::BundleSupport;

namespace {

// Sets the kit's bundle answer for one test and puts the one found back.
class PresetBundles {
public:
    PresetBundles(D3DExecutionKit& kit, BundleSupport preset) : Kit(kit), Saved(kit.Bundles) { kit.Bundles = preset; }
    ~PresetBundles() { Kit.Bundles = Saved; }

private:
    D3DExecutionKit& Kit;
    BundleSupport Saved;
};

TEST(Bundles, TheDeviceDropsThemAndTheReplayDrawsInstead) {
    QRV_REQUIRE_TEST_KIT(kit);
    BundleSupport found = BundleSupport::Unknown;
    ASSERT_EQ(ProbeBundleExecution(*kit, found), S_OK);
    EXPECT_EQ(found, BundleSupport::Replayed) << "vkd3d 1.2 executes no bundle";

    // The detector on this device: it measures the library's emulation and says so.
    PresetBundles unknown(*kit, BundleSupport::Unknown);
    QRVContext context;
    context.CurrentKit = kit;
    TestRun run;
    context.Cursor.CurrentTestRun = &run;
    DrawBundleEmulationDetector detector;
    double value = -1;
    ASSERT_EQ(detector.Prepare(*kit), S_OK);
    EXPECT_EQ(kit->Bundles, BundleSupport::Replayed);
    double bundleSeconds = 0, directSeconds = 0;
    detector.Measure(context, *kit, bundleSeconds, directSeconds);
    EXPECT_EQ(kit->PipelineStatistics.VSInvocations, 0u) << "the kit's own list draws nothing";
    EXPECT_EQ(detector.Bundle.Recordings, 1u);
    EXPECT_EQ(detector.Bundle.Executions, kBundleIterations);
    EXPECT_EQ(detector.DirectRecordings, kBundleIterations);
    EXPECT_GT(bundleSeconds, 0.0);
    EXPECT_GT(directSeconds, 0.0);
    detector.Release();

    DrawBundleEmulationDetector run2;
    EXPECT_EQ(run2.Run(context, TestSpec{}, value), S_OK);
    EXPECT_GT(value, 0.0);
    EXPECT_EQ(std::u16string(run.Description), std::u16string(kBundlesEmulatedText));
    EXPECT_FALSE(run2.DirectList);
    std::printf("DrawBundlePerformance (emulated) %.3f\n", value);
}

TEST(Bundles, AReplayedBundleDrawsEveryTimeItIsExecuted) {
    QRV_REQUIRE_TEST_KIT(kit);
    PresetBundles replayed(*kit, BundleSupport::Replayed);
    // The shadow-caster needs buffers; the bundle triangle needs nothing: three vertices a draw.
    DrawBundleEmulationDetector detector;
    ASSERT_EQ(detector.Prepare(*kit), S_OK);
    ASSERT_FALSE(detector.Bundle.Native());
    const ClearColour clear{{0, 0, 0, 0}};
    kit->BeginTimedPass(&detector.Target, &clear);
    detector.Bundle.ExecuteInto(kit->List());
    detector.Bundle.ExecuteInto(kit->List());
    kit->SubmitTimed(true);
    EXPECT_EQ(kit->PipelineStatistics.VSInvocations, 2ull * 3 * kBundleDraws);
    detector.Release();
}

TEST(Bundles, WhereBundlesExecuteTheDetectorTimesTheBundleItself) {
    QRV_REQUIRE_TEST_KIT(kit);
    PresetBundles native(*kit, BundleSupport::Native);
    QRVContext context;
    context.CurrentKit = kit;
    TestRun run;
    context.Cursor.CurrentTestRun = &run;
    DrawBundleEmulationDetector detector;
    ASSERT_EQ(detector.Prepare(*kit), S_OK);
    ASSERT_TRUE(detector.Bundle.Native());
    double bundleSeconds = 0, directSeconds = 0;
    detector.Measure(context, *kit, bundleSeconds, directSeconds);
    EXPECT_EQ(detector.Bundle.Recordings, 1u);
    EXPECT_EQ(detector.Bundle.Executions, kBundleIterations);
    EXPECT_EQ(detector.DirectRecordings, kBundleIterations);
    detector.Release();

    double value = 0;
    DrawBundleEmulationDetector measured;
    EXPECT_EQ(measured.Run(context, TestSpec{}, value), S_OK);
    // Close and submit take microseconds here, with scheduling spikes of milliseconds: the ratio
    // itself is left to the profile's thresholds.
    EXPECT_GT(value, 0.0);
    EXPECT_TRUE(run.Description.empty());
    std::printf("DrawBundlePerformance (native) %.3f\n", value);
}

}  // namespace
