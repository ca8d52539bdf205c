// Whether the driver executes bundles natively: the same 10000 tiny draws submitted 16 times
// through a bundle recorded once and 16 times recorded directly into a list; only closing and
// submitting the list is timed, on the CPU. The result is the mean bundle time over the mean
// direct time. Where the device drops bundles, the library emulates them (CommandBundle replays
// the recorded draws into the list): the detector then measures that emulation and says so.
#pragma once

#include <cstdint>

#include "framework/Instrument.h"
#include "gpu/kit/CommandBundle.h"
#include "gpu/kit/RenderTarget.h"

namespace QRVNativeInternal {

constexpr uint32_t kBundleIterations = 16;
constexpr uint32_t kBundleDraws = 10000;
inline constexpr char16_t kBundlesEmulatedText[] =
    u"Draw bundles are emulated by the library: this driver accepts bundles but does not execute them.";

class DrawBundleEmulationDetector final : public Instrument {
public:
    ~DrawBundleEmulationDetector() override { Release(); }
    HRESULT Run(QRVContext& context, const TestSpec& test, double& value) override;

    HRESULT Prepare(D3DExecutionKit& kit);
    // The two phases; seconds of close + submit summed over each phase's iterations.
    void Measure(QRVContext& context, D3DExecutionKit& kit, double& bundleSeconds, double& directSeconds);
    void Release();

    CommandBundle Bundle;
    ComPtr<ID3D12RootSignature> RootSignature;
    ComPtr<ID3D12PipelineState> Pipeline;
    ComPtr<ID3D12CommandAllocator> DirectAllocator;
    ComPtr<ID3D12GraphicsCommandList> DirectList;
    RenderTarget Target;
    // How often the direct list was recorded with the draws themselves.
    uint32_t DirectRecordings = 0;

private:
    template <typename Block>
    void RecordDrawBlock(Block& list);
    double Iteration(QRVContext& context, D3DExecutionKit& kit, bool first, bool throughBundle);
};

}  // namespace QRVNativeInternal
