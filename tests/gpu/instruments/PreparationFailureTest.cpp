// Every creation the painter, the blitter and every GPU instrument's preparation makes, failed one
// at a time: the failure comes back unchanged, nothing made before it outlives its owner, and the
// kit still works afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "gpu/imaging/MipChainBlitter.h"
#include "gpu/imaging/SpritePainter.h"
#include "gpu/instruments/CSPostProcessInstrument.h"
#include "gpu/instruments/DrawBundleEmulationDetector.h"
#include "gpu/instruments/GpuInstruments.h"
#include "gpu/instruments/MSAARateInstrument.h"
#include "gpu/instruments/ShadowMapInstrument.h"
#include "gpu/instruments/TextureFetchRateInstrument.h"
#include "gpu/kit/CommandBundle.h"
#include "gpu/kit/RenderTarget.h"
#include "FailingDevice.h"
#include "gpu/imaging/ImagingKit.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

const HRESULT kInjected = E_OUTOFMEMORY;

// Puts the failing device in the kit for the length of a scope.
class DeviceSwap {
public:
    DeviceSwap(D3DExecutionKit& kit, FailingDevice& device) : Kit(kit), Saved(kit.Device) {
        device.AddRef();
        kit.Device = ComPtr<ID3D12Device>::Attach(&device);
    }
    ~DeviceSwap() { Kit.Device = Saved; }

private:
    D3DExecutionKit& Kit;
    ComPtr<ID3D12Device> Saved;
};

using Step = std::function<HRESULT(D3DExecutionKit&, double& value)>;

struct FailureCase {
    const char* Name;
    // Makes its object, runs the step and returns the step's status; the object is gone on return.
    Step Run;
    // Makes every creation the step makes, when none fails (the instruments' preparations, which
    // the timed passes follow); the step itself when empty.
    Step Count;
};

// A whole run of `instrument` on `kit`, as its adapter group runs it; the value starts at -1 where
// the run itself must clear it.
HRESULT RunOn(D3DExecutionKit& kit, Instrument& instrument, double& value) {
    QRVContext context;
    context.CurrentKit = &kit;
    return instrument.Run(context, TestSpec{}, value);
}

template <typename T, typename... Arguments>
Step Preparation(Arguments... arguments) {
    return [=](D3DExecutionKit& kit, double&) { return T(arguments...).Prepare(kit); };
}

}  // namespace

using PreparationFailures = ImagingTest;

TEST_F(PreparationFailures, EachFailingCreationIsReturnedAndNothingLeaks) {
    // The bundle check runs once per kit, at its first bundle: made here, it is not counted below.
    {
        CommandBundle bundle;
        ASSERT_EQ(bundle.Create(*Kit), S_OK);
    }
    RenderTarget chain;
    Kit->EnsureRecording();
    ASSERT_EQ(chain.Create(*Kit, 8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, true), S_OK);
    Kit->ExecuteAndWait();
    const FailureCase cases[] = {
        {"sprite painter", [](D3DExecutionKit& kit, double&) { return SpritePainter().Create(kit); }, {}},
        {"mip-chain blitter",
         [&](D3DExecutionKit& kit, double&) {
             // The views are made on demand: drop them so that their creation is counted too.
             chain.ShaderResourceViews.Reset();
             MipChainBlitter blitter;  // outlives the submission of what it recorded
             const HRESULT hr = blitter.GenerateMipChain(kit, chain);
             kit.ExecuteAndWait();
             chain.ShaderResourceViews.Reset();
             return hr;
         },
         {}},
        {"pixel fill rate",
         [](D3DExecutionKit& kit, double& value) { return RunOn(kit, *CreatePixelFillRateInstrument(), value); }, {}},
        {"vertex throughput",
         [](D3DExecutionKit& kit, double& value) { return RunOn(kit, *CreateVertexRateInstrument(), value); }, {}},
        {"texture fetch rate",
         [](D3DExecutionKit& kit, double& value) {
             TextureFetchRateInstrument instrument;
             return RunOn(kit, instrument, value);
         },
         Preparation<TextureFetchRateInstrument>()},
        {"compute post-process",
         [](D3DExecutionKit& kit, double& value) {
             CSPostProcessInstrument instrument;
             value = -1;
             return RunOn(kit, instrument, value);
         },
         Preparation<CSPostProcessInstrument>()},
        {"anti-aliasing, 4 samples",
         [](D3DExecutionKit& kit, double& value) {
             MSAARateInstrument instrument(4);
             return RunOn(kit, instrument, value);
         },
         Preparation<MSAARateInstrument>(4u)},
        {"depth-only fill",
         [](D3DExecutionKit& kit, double& value) {
             ShadowMapInstrument instrument;
             return RunOn(kit, instrument, value);
         },
         Preparation<ShadowMapInstrument>()},
        {"draw-bundle detector",
         [](D3DExecutionKit& kit, double& value) {
             DrawBundleEmulationDetector detector;
             value = -1;
             return RunOn(kit, detector, value);
         },
         Preparation<DrawBundleEmulationDetector>()},
    };
    ID3D12Device* real = Kit->Device.Get();
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // How many creations the step makes when none fails (preparation only, for the instruments).
        uint32_t creations = 0;
        {
            FailingDevice counting(real, 0, kInjected);
            {
                DeviceSwap swap(*Kit, counting);
                double value = 0;
                const HRESULT counted = (c.Count ? c.Count : c.Run)(*Kit, value);
                ASSERT_TRUE(SUCCEEDED(counted)) << std::hex << counted;
            }
            creations = counting.Creations();
            EXPECT_EQ(counting.ObjectsStillHeld(), 0u) << "after a successful step";
        }
        ASSERT_GT(creations, 0u);
        for (uint32_t n = 1; n <= creations; ++n) {
            FailingDevice device(real, n, kInjected);
            double value = 0;
            {
                DeviceSwap swap(*Kit, device);
                EXPECT_EQ(c.Run(*Kit, value), kInjected) << "creation " << n << " of " << creations;
            }
            EXPECT_EQ(device.Creations(), n) << "nothing is created after the failure";
            EXPECT_EQ(value, 0.0) << "creation " << n;
            EXPECT_EQ(device.ObjectsStillHeld(), 0u) << "creation " << n << " of " << creations;
            EXPECT_EQ(device.OutsideReferences(), 0u);
        }
    }
    // The kit is left fit for the next instrument.
    TextureBytes bytes;
    Kit->EnsureRecording();
    EXPECT_EQ(ReadRenderTarget(*Kit, chain, 0, bytes), S_OK);
}
