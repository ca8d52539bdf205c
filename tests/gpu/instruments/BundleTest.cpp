// Bundles both ways: on the machine's device, which drops them (vkd3d), the check finds that out,
// the library's replay draws what the bundle holds and the detector measures the emulation and
// says so; on a device in front of it whose bundles execute, the check finds them native and the
// instruments go through ExecuteBundle itself. On a device that refuses to make bundle objects, the
// failure ends the run with its status: emulation is for a device that takes bundles and drops them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

#include "BundleExecutingDevice.h"
#include "FailingDevice.h"
#include "GpuTestDevice.h"
#include "base/Text.h"
#include "gpu/instruments/DrawBundleEmulationDetector.h"
#include "gpu/instruments/GpuInstruments.h"
#include "gpu/instruments/ShadowMapInstrument.h"
#include "gpu/kit/CommandBundle.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/Readback.h"
#include "gpu/kit/Resources.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;
using BundleSupport = D3DExecutionKit::BundleSupport;

namespace {

// A kit of its own on the device whose bundles execute (the device goes after the kit).
struct ExecutingKit {
    explicit ExecutingKit(ID3D12Device* real) : Device(real) {}
    BundleExecutingDevice Device;
    D3DExecutionKit Kit;
};

ExecutingKit* SharedExecutingKit(std::string& why) {
    static std::string failure;
    static const std::unique_ptr<ExecutingKit> made = []() -> std::unique_ptr<ExecutingKit> {
        ID3D12Device* real = SharedTestDevice(failure);
        if (real == nullptr) return nullptr;
        auto kit = std::make_unique<ExecutingKit>(real);
        kit->Device.AddRef();
        kit->Kit.Device = ComPtr<ID3D12Device>::Attach(&kit->Device);
        kit->Kit.FeatureLevel = D3D_FEATURE_LEVEL_11_0;
        const HRESULT hr = kit->Kit.Initialise(static_cast<Platform::DisplayFactory*>(nullptr));
        if (FAILED(hr)) {
            failure = "no kit on the bundle-executing device: " + std::to_string(static_cast<uint32_t>(hr));
            return nullptr;
        }
        kit->Kit.Initialised = true;
        return kit;
    }();
    why = failure;
    return made.get();
}

#define QRV_REQUIRE_EXECUTING_KIT(name)                   \
    std::string name##Why;                                \
    ExecutingKit* name = SharedExecutingKit(name##Why);   \
    QRV_REQUIRE(name != nullptr, name##Why)

// The kit's answer forgotten for one test, so that the instrument's bundle asks the device again.
class ForgetBundleAnswer {
public:
    explicit ForgetBundleAnswer(D3DExecutionKit& kit) : Kit(kit), Saved(kit.Bundles) {
        kit.Bundles = BundleSupport::Unknown;
    }
    ~ForgetBundleAnswer() { Kit.Bundles = Saved; }

private:
    D3DExecutionKit& Kit;
    BundleSupport Saved;
};

struct DeviceCase {
    const char* Name;
    D3DExecutionKit* Kit;
    BundleSupport Expected;
};

TEST(Bundles, TheCheckTellsADeviceThatDropsThemFromOneThatRunsThem) {
    QRV_REQUIRE_TEST_KIT(kit);
    QRV_REQUIRE_EXECUTING_KIT(executing);
    const DeviceCase cases[] = {{"vkd3d, which executes no bundle", kit, BundleSupport::Replayed},
                                {"bundles that execute", &executing->Kit, BundleSupport::Native}};
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const BundleExecutingDevice::Counts before = executing->Device.Seen;
        BundleSupport found = BundleSupport::Unknown;
        ASSERT_EQ(ProbeBundleExecution(*c.Kit, found), S_OK);
        EXPECT_EQ(found, c.Expected);
        if (c.Expected == BundleSupport::Native) {
            // The check's one triangle went through ExecuteBundle itself.
            EXPECT_EQ(executing->Device.Seen.BundleCloses - before.BundleCloses, 1u);
            EXPECT_EQ(executing->Device.Seen.BundleExecutions - before.BundleExecutions, 1u);
            EXPECT_EQ(executing->Device.Seen.ReplayedDraws - before.ReplayedDraws, 1u);
        }
    }
    EXPECT_TRUE(executing->Device.Unsupported.empty()) << executing->Device.Unsupported.front();
}

TEST(Bundles, ABundleDrawsEveryTimeItIsExecuted) {
    QRV_REQUIRE_TEST_KIT(kit);
    QRV_REQUIRE_EXECUTING_KIT(executing);
    const DeviceCase cases[] = {{"replayed by the library", kit, BundleSupport::Replayed},
                                {"executed by the device", &executing->Kit, BundleSupport::Native}};
    for (const DeviceCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ForgetBundleAnswer forget(*c.Kit);
        // The bundle triangle needs nothing bound: three vertices a draw.
        DrawBundleEmulationDetector detector;
        ASSERT_EQ(detector.Prepare(*c.Kit), S_OK);
        EXPECT_EQ(c.Kit->Bundles, c.Expected);
        EXPECT_EQ(detector.Bundle.Native(), c.Expected == BundleSupport::Native);
        const ClearColour clear{{0, 0, 0, 0}};
        c.Kit->BeginTimedPass(&detector.Target, &clear);
        detector.Bundle.ExecuteInto(c.Kit->List());
        detector.Bundle.ExecuteInto(c.Kit->List());
        c.Kit->SubmitTimed(true);
        EXPECT_EQ(c.Kit->PipelineStatistics.VSInvocations, 2ull * 3 * kBundleDraws);
        detector.Release();
    }
    EXPECT_TRUE(executing->Device.Unsupported.empty()) << executing->Device.Unsupported.front();
}

TEST(Bundles, WhereTheDeviceDropsThemTheDetectorMeasuresTheEmulationAndSaysSo) {
    QRV_REQUIRE_TEST_KIT(kit);
    ForgetBundleAnswer forget(*kit);
    QRVContext context;
    context.CurrentKit = kit;
    TestRun run;
    context.Cursor.CurrentTestRun = &run;
    DrawBundleEmulationDetector detector;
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

    double value = -1;
    DrawBundleEmulationDetector measured;
    EXPECT_EQ(measured.Run(context, TestSpec{}, value), S_OK);
    EXPECT_GT(value, 0.0);
    EXPECT_EQ(std::u16string(run.Description), std::u16string(kBundlesEmulatedText));
    EXPECT_FALSE(measured.DirectList);
    std::printf("DrawBundlePerformance (emulated) %.3f\n", value);
}

TEST(Bundles, WhereBundlesExecuteTheDetectorTimesTheBundleItself) {
    QRV_REQUIRE_EXECUTING_KIT(executing);
    D3DExecutionKit& kit = executing->Kit;
    const BundleExecutingDevice::Counts& seen = executing->Device.Seen;
    ForgetBundleAnswer forget(kit);
    QRVContext context;
    context.CurrentKit = &kit;
    TestRun run;
    context.Cursor.CurrentTestRun = &run;
    const BundleExecutingDevice::Counts before = seen;
    DrawBundleEmulationDetector detector;
    ASSERT_EQ(detector.Prepare(kit), S_OK);
    EXPECT_EQ(kit.Bundles, BundleSupport::Native);
    ASSERT_TRUE(detector.Bundle.Native());
    const BundleExecutingDevice::Counts prepared = seen;
    double bundleSeconds = 0, directSeconds = 0;
    detector.Measure(context, kit, bundleSeconds, directSeconds);
    EXPECT_EQ(detector.Bundle.Recordings, 1u);
    EXPECT_EQ(detector.Bundle.Executions, kBundleIterations);
    EXPECT_EQ(detector.DirectRecordings, kBundleIterations);
    // What the device saw: the check's bundle and the detector's, each recorded once; the detector's
    // executed by the device in each of the 16 bundle iterations, its draws recorded directly in
    // each of the 16 direct ones.
    EXPECT_EQ(prepared.BundleCloses - before.BundleCloses, 2u);
    EXPECT_EQ(seen.BundleCloses, prepared.BundleCloses);
    EXPECT_EQ(seen.BundleExecutions - prepared.BundleExecutions, kBundleIterations);
    EXPECT_EQ(seen.ReplayedDraws - prepared.ReplayedDraws, uint64_t(kBundleIterations) * kBundleDraws);
    EXPECT_EQ(seen.DirectDraws - prepared.DirectDraws, uint64_t(kBundleIterations) * kBundleDraws);
    EXPECT_GT(bundleSeconds, 0.0);
    EXPECT_GT(directSeconds, 0.0);
    detector.Release();

    double value = 0;
    DrawBundleEmulationDetector measured;
    EXPECT_EQ(measured.Run(context, TestSpec{}, value), S_OK);
    // Close and submit take microseconds here, with scheduling spikes of milliseconds: the ratio
    // itself is left to the profile's thresholds.
    EXPECT_GT(value, 0.0);
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_TRUE(run.Description.empty()) << "no emulation to tell of";
    EXPECT_TRUE(executing->Device.Unsupported.empty()) << executing->Device.Unsupported.front();
    std::printf("DrawBundlePerformance (native) %.3f\n", value);
}

// One depth pass of two bundle executions: its vertex invocations and the depth buffer it leaves.
void DepthPass(D3DExecutionKit& kit, BundleSupport expected, uint64_t& invocations, TextureBytes& depth) {
    ForgetBundleAnswer forget(kit);
    ShadowMapInstrument instrument;
    ASSERT_EQ(instrument.Prepare(kit), S_OK);
    EXPECT_EQ(instrument.Bundle.Native(), expected == BundleSupport::Native);
    instrument.RecordPass(kit, 2);
    kit.SubmitTimed(true);
    invocations = kit.PipelineStatistics.VSInvocations;
    kit.EnsureRecording();
    TransitionResource(kit.List(), instrument.DepthBuffer.Get(), instrument.DepthState,
                       D3D12_RESOURCE_STATE_COPY_SOURCE);
    ASSERT_EQ(ReadTexture(kit, instrument.DepthBuffer.Get(), 0, depth), S_OK);
    instrument.Release();
}

TEST(Bundles, TheDepthPassThroughARealBundleDrawsWhatTheReplayDraws) {
    QRV_REQUIRE_TEST_KIT(kit);
    QRV_REQUIRE_EXECUTING_KIT(executing);
    const uint64_t executionsBefore = executing->Device.Seen.BundleExecutions;
    uint64_t replayed = 0, executed = 0;
    TextureBytes replayedDepth, executedDepth;
    DepthPass(*kit, BundleSupport::Replayed, replayed, replayedDepth);
    DepthPass(executing->Kit, BundleSupport::Native, executed, executedDepth);
    // The check's one execution, then the pass's two.
    EXPECT_EQ(executing->Device.Seen.BundleExecutions - executionsBefore, 3u);
    EXPECT_EQ(executed, replayed);
    EXPECT_GT(replayed, 0u);
    // Same tables, buffers and pipeline either way: the same depths, to the bit.
    ASSERT_EQ(executedDepth.Width, replayedDepth.Width);
    ASSERT_EQ(executedDepth.Height, replayedDepth.Height);
    uint32_t differingRows = 0;
    for (uint32_t y = 0; y < executedDepth.Height; ++y)
        differingRows += std::memcmp(executedDepth.Row(y), replayedDepth.Row(y), size_t(executedDepth.Width) * 4) != 0;
    EXPECT_EQ(differingRows, 0u);
    EXPECT_TRUE(executing->Device.Unsupported.empty()) << executing->Device.Unsupported.front();
}

// Refuses the bundle allocators, or the bundle lists, it is asked for; forwards everything else.
class BundleRefusingDevice final : public FailingDevice {
public:
    enum class Refused { Allocators, Lists };
    BundleRefusingDevice(ID3D12Device* real, Refused refused) : FailingDevice(real, 0, S_OK), What(refused) {}

    HRESULT STDMETHODCALLTYPE CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** out) override {
        if (type == D3D12_COMMAND_LIST_TYPE_BUNDLE && What == Refused::Allocators) return Refuse(out);
        return FailingDevice::CreateCommandAllocator(type, riid, out);
    }
    HRESULT STDMETHODCALLTYPE CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type,
                                                ID3D12CommandAllocator* allocator, ID3D12PipelineState* initial,
                                                REFIID riid, void** out) override {
        if (type == D3D12_COMMAND_LIST_TYPE_BUNDLE && What == Refused::Lists) return Refuse(out);
        return FailingDevice::CreateCommandList(nodeMask, type, allocator, initial, riid, out);
    }

    uint32_t Refusals = 0;

private:
    HRESULT Refuse(void** out) {
        *out = nullptr;
        ++Refusals;
        return E_OUTOFMEMORY;
    }
    Refused What;
};

TEST(Bundles, AFailedBundleCreationEndsTheRunWithItsStatus) {
    QRV_REQUIRE_TEST_KIT(shared);
    using Refused = BundleRefusingDevice::Refused;
    struct Case {
        const char* Name;
        Refused What;
        BundleSupport Known;  // what the kit knew of the device's bundles before the run
        HRESULT Expected;
    };
    const Case cases[] = {
        {"allocator refused while the kit finds out", Refused::Allocators, BundleSupport::Unknown, E_OUTOFMEMORY},
        {"list refused while the kit finds out", Refused::Lists, BundleSupport::Unknown, E_OUTOFMEMORY},
        {"allocator refused on a device whose bundles execute", Refused::Allocators, BundleSupport::Native, E_OUTOFMEMORY},
        {"list refused on a device whose bundles execute", Refused::Lists, BundleSupport::Native, E_OUTOFMEMORY},
        // A device found to drop bundles needs none made: the emulation measures.
        {"a device found to drop them", Refused::Lists, BundleSupport::Replayed, S_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        BundleRefusingDevice device(shared->Device.Get(), c.What);
        {
            D3DExecutionKit kit;
            device.AddRef();
            kit.Device = ComPtr<ID3D12Device>::Attach(&device);
            kit.FeatureLevel = D3D_FEATURE_LEVEL_11_0;
            ASSERT_EQ(kit.Initialise(static_cast<Platform::DisplayFactory*>(nullptr)), S_OK);
            kit.Initialised = true;
            QRVContext context;
            context.CurrentKit = &kit;
            context.TargetFrameTime = 0;  // one draw a pass where the run measures
            const std::shared_ptr<Instrument> instruments[] = {CreateDrawBundleEmulationDetector(),
                                                               CreateShadowMapInstrument()};
            for (const std::shared_ptr<Instrument>& instrument : instruments) {
                kit.Bundles = c.Known;
                TestRun run;
                context.Cursor.CurrentTestRun = &run;
                double value = 0;
                EXPECT_EQ(instrument->Run(context, TestSpec{}, value), c.Expected);
                if (FAILED(c.Expected)) {
                    EXPECT_EQ(value, 0.0);
                    EXPECT_TRUE(run.Description.empty()) << ToUtf8(run.Description);
                    EXPECT_EQ(kit.Bundles, c.Known) << "a failed creation is no answer about the device";
                } else {
                    EXPECT_GT(value, 0.0);
                }
            }
            EXPECT_EQ(device.Refusals, FAILED(c.Expected) ? 2u : 0u);
        }
        EXPECT_EQ(device.OutsideReferences(), 0u);
    }
}

}  // namespace
