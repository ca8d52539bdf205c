// Every creation the painter, the blitter and the two instruments' preparations make, failed one at
// a time: the failure comes back unchanged, nothing made before it outlives its owner, and the kit
// still works afterwards.
#include <gtest/gtest.h>

#include <functional>

#include "gpu/imaging/MipChainBlitter.h"
#include "gpu/imaging/SpritePainter.h"
#include "gpu/instruments/CSPostProcessInstrument.h"
#include "gpu/instruments/TextureFetchRateInstrument.h"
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

struct FailureCase {
    const char* Name;
    // Makes its object, runs the step and returns the step's status; the object is gone on return.
    std::function<HRESULT(D3DExecutionKit&, double& value)> Step;
};

}  // namespace

using PreparationFailures = ImagingTest;

TEST_F(PreparationFailures, EachFailingCreationIsReturnedAndNothingLeaks) {
    RenderTarget chain;
    Kit->EnsureRecording();
    ASSERT_EQ(chain.Create(*Kit, 8, 8, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, true), S_OK);
    Kit->ExecuteAndWait();
    const FailureCase cases[] = {
        {"sprite painter", [](D3DExecutionKit& kit, double&) { return SpritePainter().Create(kit); }},
        {"mip-chain blitter",
         [&](D3DExecutionKit& kit, double&) {
             // The views are made on demand: drop them so that their creation is counted too.
             chain.ShaderResourceViews.Reset();
             MipChainBlitter blitter;  // outlives the submission of what it recorded
             const HRESULT hr = blitter.GenerateMipChain(kit, chain);
             kit.ExecuteAndWait();
             chain.ShaderResourceViews.Reset();
             return hr;
         }},
        {"texture fetch rate",
         [](D3DExecutionKit& kit, double& value) {
             QRVContext context;
             context.CurrentKit = &kit;
             return TextureFetchRateInstrument().Run(context, TestSpec{}, value);
         }},
        {"compute post-process",
         [](D3DExecutionKit& kit, double& value) {
             QRVContext context;
             context.CurrentKit = &kit;
             value = -1;  // the run itself must clear it
             return CSPostProcessInstrument().Run(context, TestSpec{}, value);
         }},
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
                if (std::string(c.Name) == "texture fetch rate") {
                    TextureFetchRateInstrument instrument;
                    ASSERT_EQ(instrument.Prepare(*Kit), S_OK);
                } else if (std::string(c.Name) == "compute post-process") {
                    CSPostProcessInstrument instrument;
                    ASSERT_EQ(instrument.Prepare(*Kit), S_OK);
                } else {
                    double value = 0;
                    ASSERT_EQ(c.Step(*Kit, value), S_OK);
                }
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
                EXPECT_EQ(c.Step(*Kit, value), kInjected) << "creation " << n << " of " << creations;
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
