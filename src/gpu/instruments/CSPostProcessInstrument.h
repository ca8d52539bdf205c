// Compute throughput of a two-pass blur-and-shrink: a painted 512 × 512 image is blurred and halved
// vertically into image A (512 × 256), then horizontally into image B (256 × 256). A pass's value is
// its compute-shader invocations over its GPU time; eight passes, the first a warm-up.
#pragma once

#include <cstdint>
#include <optional>

#include "framework/Instrument.h"
#include "gpu/imaging/PaintedImage.h"
#include "gpu/kit/DescriptorHeapRange.h"
#include "gpu/kit/OutputCheck.h"
#include "gpu/kit/RenderTarget.h"
#include "gpu/kit/SampledTexture.h"

namespace QRVNativeInternal {

constexpr uint32_t kPostProcessPasses = 8;
// Thread groups per dispatch: the output's size taken as group counts (64 threads per texel).
constexpr uint32_t kVerticalGroups[2] = {512, 256};
constexpr uint32_t kHorizontalGroups[2] = {256, 256};

class CSPostProcessInstrument final : public Instrument {
public:
    ~CSPostProcessInstrument() override { Release(); }
    HRESULT Run(QRVContext& context, const TestSpec& test, double& value) override;

    // Paints the source, makes the two images with their views, the root signature and the two
    // compute pipelines; stops at the first failure.
    HRESULT Prepare(D3DExecutionKit& kit);
    // One timed pass: both dispatches; the caller submits.
    void RecordPass(D3DExecutionKit& kit);
    // After the timed passes: the source against its painting, image A against the CPU blur of the
    // painted source and image B against the CPU blur of image A as read, at probe texels.
    HRESULT CheckOutput(D3DExecutionKit& kit, std::optional<OutputMismatch>& mismatch);
    void Release();

    ComPtr<ID3D12RootSignature> RootSignature;
    ComPtr<ID3D12PipelineState> VerticalPipeline;
    ComPtr<ID3D12PipelineState> HorizontalPipeline;
    // Shader-visible: the source's view and the views of both images that a pass binds.
    DescriptorHeapRange PassDescriptors;
    SampledTexture Source;
    RenderTarget ImageA;
    RenderTarget ImageB;

private:
    HRESULT PaintSource(D3DExecutionKit& kit);
    HRESULT CreatePassObjects(D3DExecutionKit& kit);
    void Dispatch(D3DExecutionKit& kit, ID3D12PipelineState* pipeline, uint32_t input, RenderTarget& output,
                  uint32_t outputView, const uint32_t (&groups)[2]);
};

}  // namespace QRVNativeInternal
