// The order in which every timed instrument records its measured passes, seen by a device in front
// of the machine's that logs what orders a pass: the pass's target is bound (its transition to the
// render-target state, and its clear where the kind clears) before the first timestamp, and all of
// the pass's draws or dispatches lie between the two timestamps. The compute pass moves image A back
// to unordered access after its first timestamp, before the dispatch that writes it. Order only:
// no time is read.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "BundleExecutingDevice.h"
#include "GpuTestDevice.h"
#include "gpu/instruments/GpuInstruments.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;
using Call = BundleExecutingDevice::Call;

namespace {

struct OrderedKind {
    const char* Name;
    std::shared_ptr<Instrument> (*Create)();
    uint32_t Clears;  // render-target clears a pass records before its first timestamp
    bool Computes;
};

const OrderedKind kKinds[] = {
    {"PixelFillRate", CreatePixelFillRateInstrument, 0, false},
    {"VertexThroughput", CreateVertexRateInstrument, 0, false},
    {"TextureFetchRate", CreateTextureFetchRateInstrument, 1, false},
    {"DepthStencilFillRate", CreateShadowMapInstrument, 0, false},
    {"1xAntiAliasPerformance", CreateMSAA1xInstrument, 1, false},
    {"4xAntiAliasPerformance", CreateMSAA4xInstrument, 1, false},
    {"ComputeShaderPerformance", CreateCSPostProcessInstrument, 1, true},
};

// A kit of its own on the logging device (the device goes after the kit).
struct LoggingKit {
    explicit LoggingKit(ID3D12Device* real) : Device(real) {}
    BundleExecutingDevice Device;
    D3DExecutionKit Kit;
};

// One measured pass's calls, from its list's reset to its submission.
void ExpectOrdered(const OrderedKind& kind, const std::vector<Call>& pass) {
    size_t first = pass.size(), second = pass.size();
    for (size_t i = 0; i < pass.size(); ++i)
        if (pass[i].What == Call::Timestamp) (pass[i].Index == 0 ? first : second) = i;
    ASSERT_LT(first, second) << "both timestamps, the first before the second";
    uint32_t targetBinds = 0, clears = 0, work = 0;
    bool backToUnorderedAccess = false;
    for (size_t i = 0; i < pass.size(); ++i) {
        const Call& call = pass[i];
        const bool before = i < first, inside = i > first && i < second;
        switch (call.What) {
            case Call::Transition:
                if (call.After == D3D12_RESOURCE_STATE_RENDER_TARGET) {
                    EXPECT_TRUE(before) << "a transition to the render-target state at call " << i;
                    ++targetBinds;
                }
                if (call.After == D3D12_RESOURCE_STATE_UNORDERED_ACCESS && inside && work == 0)
                    backToUnorderedAccess = true;
                break;
            case Call::ClearTarget:
                EXPECT_TRUE(before) << "a clear at call " << i;
                ++clears;
                break;
            case Call::Draw:
            case Call::Dispatch:
                EXPECT_TRUE(inside) << "work at call " << i;
                ++work;
                break;
            default:
                break;
        }
    }
    EXPECT_GE(targetBinds, 1u) << "the pass binds its target with a transition";
    EXPECT_EQ(clears, kind.Clears);
    EXPECT_GT(work, 0u);
    if (kind.Computes) {
        EXPECT_TRUE(backToUnorderedAccess) << "image A back to unordered access inside the span";
    }
}

TEST(PassOrder, TheTargetIsBoundBeforeTheFirstTimestampAndTheWorkLiesBetweenBoth) {
    QRV_REQUIRE_TEST_KIT(shared);
    LoggingKit logging(shared->Device.Get());
    logging.Device.AddRef();
    logging.Kit.Device = ComPtr<ID3D12Device>::Attach(&logging.Device);
    logging.Kit.FeatureLevel = D3D_FEATURE_LEVEL_11_0;
    ASSERT_EQ(logging.Kit.Initialise(static_cast<Platform::DisplayFactory*>(nullptr)), S_OK);
    logging.Kit.Initialised = true;
    std::vector<Call>& calls = logging.Device.Calls;
    for (const OrderedKind& kind : kKinds) {
        SCOPED_TRACE(kind.Name);
        // Where each measured pass's calls end (its submission).
        std::vector<size_t> passEnds;
        logging.Kit.MeasuredPassObserver = [&](double, double) { passEnds.push_back(calls.size()); };
        calls.clear();
        logging.Device.Logging = true;
        QRVContext context;
        context.CurrentKit = &logging.Kit;
        context.TargetFrameTime = 0;  // one draw a pass: the order is what is read, not the rate
        TestRun run;
        context.Cursor.CurrentTestRun = &run;
        double value = 0;
        const HRESULT hr = kind.Create()->Run(context, TestSpec{}, value);
        logging.Device.Logging = false;
        logging.Kit.MeasuredPassObserver = nullptr;
        ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
        ASSERT_FALSE(passEnds.empty());
        for (size_t pass = 0; pass < passEnds.size(); ++pass) {
            SCOPED_TRACE("measured pass " + std::to_string(pass));
            size_t begin = passEnds[pass];
            while (begin > 0 && calls[begin - 1].What != Call::Reset) --begin;
            ASSERT_GT(begin, 0u) << "the pass begins with its list's reset";
            ExpectOrdered(kind, std::vector<Call>(calls.begin() + long(begin), calls.begin() + long(passEnds[pass])));
        }
    }
    EXPECT_TRUE(logging.Device.Unsupported.empty()) << logging.Device.Unsupported.front();
}

}  // namespace
