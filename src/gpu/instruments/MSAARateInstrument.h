// Multisampled rendering and its resolve: over a painted background, 128 random triangles at 80 %
// opacity drawn under 16 rotations, into a 1024 × 1024 target of 1, 4 or 8 samples that is
// resolved into the back buffer inside the timed span. A pass's value is its pixel-shader
// invocations over its GPU time. A sample count the adapter has no quality level for is refused
// before anything is created (resource creation would succeed and draw undefined results).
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

// The background texture: a white smiley with a ripple where it left alpha.
PaintedImage MsaaBackgroundImage();

class MSAARateInstrument final : public Instrument {
public:
    explicit MSAARateInstrument(uint32_t sampleCount) : SampleCount(sampleCount) {}
    ~MSAARateInstrument() override { Release(); }
    HRESULT Run(QRVContext& context, const TestSpec& test, double& value) override;

    // QRV_DXGI_ERROR_UNSUPPORTED (0x887A0004) when the device has no quality level for the sample count.
    HRESULT CheckSampleCount(D3DExecutionKit& kit) const;
    HRESULT Prepare(D3DExecutionKit& kit);
    // One timed pass with `drawCount` blended draws, ending with the resolve and the closed queries.
    void RecordPass(D3DExecutionKit& kit, uint32_t drawCount);
    // After the timed passes: probe pixels of the resolved buffer the last pass of `drawCount`
    // draws presented (inside the triangles, on their edges, on the background) against the scene
    // evaluated on the CPU.
    HRESULT CheckOutput(D3DExecutionKit& kit, uint32_t drawCount, std::optional<OutputMismatch>& mismatch);
    void Release();

    const uint32_t SampleCount;
    const uint32_t SampleQuality = 0;
    ComPtr<ID3D12RootSignature> RootSignature;
    ComPtr<ID3D12PipelineState> OpaquePipeline;
    ComPtr<ID3D12PipelineState> BlendedPipeline;
    DescriptorHeapRange Descriptors;
    SampledTexture Texture;
    RenderTarget Target;
    ComPtr<ID3D12Resource> Background, Triangles, Rotations;
    D3D12_VERTEX_BUFFER_VIEW BackgroundView{}, TrianglesView{}, RotationsView{};

private:
    HRESULT PaintTexture(D3DExecutionKit& kit);
    HRESULT PrepareScene(D3DExecutionKit& kit);
    HRESULT CreateSceneObjects(D3DExecutionKit& kit);
};

std::u16string UnsupportedSampleCountText(uint32_t sampleCount);

}  // namespace QRVNativeInternal
