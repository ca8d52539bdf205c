// The timestamps of every timed GPU instrument bracket all of its work: on the machine's device (the
// software adapter here, where a long pass's wall time, CPU clock around submission and fence wait,
// is almost all execution), the GPU time of the passes must be most of their wall time. A timed span
// that misses part of the work (a dispatch recorded before its begin timestamp is written, say)
// reports a rate for less work than was done. The bundle detector times the CPU, not the GPU.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "GpuTestDevice.h"
#include "gpu/instruments/GpuInstruments.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

// Passes shorter than this are left out: submission and wake-up then weigh too much.
constexpr double kShortestJudgedPass = 0.010;
constexpr double kLeastCoveredShare = 0.8;

struct TimedKind {
    const char* Name;
    std::shared_ptr<Instrument> (*Create)();
};

struct PassTimes {
    double Gpu, Wall;
};

// Listens to the kit's measured passes for the length of a scope.
class PassLog {
public:
    explicit PassLog(D3DExecutionKit& kit) : Kit(kit) {
        Kit.MeasuredPassObserver = [this](double gpu, double wall) { Passes.push_back({gpu, wall}); };
    }
    ~PassLog() { Kit.MeasuredPassObserver = nullptr; }
    std::vector<PassTimes> Passes;

private:
    D3DExecutionKit& Kit;
};

TEST(TimedSpans, EveryTimedInstrumentsGpuTimeIsMostOfItsPassesWallTime) {
    QRV_REQUIRE_TEST_KIT(kit);
    const TimedKind kinds[] = {
        {"PixelFillRate", CreatePixelFillRateInstrument},
        {"VertexThroughput", CreateVertexRateInstrument},
        {"TextureFetchRate", CreateTextureFetchRateInstrument},
        {"ComputeShaderPerformance", CreateCSPostProcessInstrument},
        {"DepthStencilFillRate", CreateShadowMapInstrument},
        {"AntiAliasPerformance (1 sample)", CreateMSAA1xInstrument},
        {"4xAntiAliasPerformance", CreateMSAA4xInstrument},
        {"8xAntiAliasPerformance", CreateMSAA8xInstrument},
    };
    for (const TimedKind& kind : kinds) {
        SCOPED_TRACE(kind.Name);
        QRVContext context;
        context.CurrentKit = kit;
        TestRun run;
        context.Cursor.CurrentTestRun = &run;
        PassLog log(*kit);
        double value = 0;
        const HRESULT hr = kind.Create()->Run(context, TestSpec{}, value);
        if (hr == QRV_DXGI_ERROR_UNSUPPORTED) {
            std::printf("%s: not supported by the adapter\n", kind.Name);
            continue;
        }
        ASSERT_TRUE(SUCCEEDED(hr)) << std::hex << hr;
        double gpu = 0, wall = 0;
        size_t judged = 0;
        for (const PassTimes& pass : log.Passes) {
            if (pass.Wall < kShortestJudgedPass) continue;
            gpu += pass.Gpu;
            wall += pass.Wall;
            ++judged;
        }
        std::printf("%s: %zu measured passes, %zu of 10 ms or more: GPU %.1f ms of %.1f ms wall (%.2f)\n", kind.Name,
                    log.Passes.size(), judged, gpu * 1e3, wall * 1e3, wall > 0 ? gpu / wall : 0.0);
        ASSERT_GT(judged, 0u) << "no pass long enough to judge";
        EXPECT_GE(gpu / wall, kLeastCoveredShare) << "the timestamps miss part of the passes' work";
    }
}

}  // namespace
