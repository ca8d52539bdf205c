// How many filtered texture fetches per second an adapter delivers: eight painted textures sampled
// through four samplers by eight full-screen layers; a pass's value is 8 fetches per pixel-shader
// invocation over its GPU time, condensed by the calibrated loop.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "framework/Instrument.h"
#include "gpu/imaging/PaintedImage.h"
#include "gpu/kit/DescriptorHeapRange.h"
#include "gpu/kit/OutputCheck.h"
#include "gpu/kit/SampledTexture.h"

namespace QRVNativeInternal {

constexpr uint32_t kTextureFetchSlots = 8;

// Slot i is g_tex<i>: sizes, chains and painted content.
std::array<PaintedImage, kTextureFetchSlots> TextureFetchImages();

// One full-screen layer: per texture j, (sin θ_j·S_j, cos θ_j·S_j, offset_j), the depth slope and
// the blend factors with the layer's opacity.
struct TextureFetchLayer {
    float Transforms[kTextureFetchSlots][4];
    float DepthSlope[2];
    uint8_t Colour[4];
};
static_assert(sizeof(TextureFetchLayer) == 140);

// The eight layers, k = 8 … 1, blend factors from the scene generator seeded 1234567.
std::array<TextureFetchLayer, 8> TextureFetchLayers();

class TextureFetchRateInstrument final : public Instrument {
public:
    ~TextureFetchRateInstrument() override { Release(); }
    HRESULT Run(QRVContext& context, const TestSpec& test, double& value) override;

    // Paints the textures, then builds the measured pipeline and its buffers; stops at the first
    // failure.
    HRESULT Prepare(D3DExecutionKit& kit);
    HRESULT PaintTextures(D3DExecutionKit& kit);
    HRESULT CreatePipeline(D3DExecutionKit& kit);
    // One timed pass of `drawCount` draws of the eight layers into the back buffer.
    void RecordPass(D3DExecutionKit& kit, uint32_t drawCount);
    // After the timed passes: probe texels of the buffer the last pass of `drawCount` draws
    // presented, against the layers evaluated on the CPU from the painted images.
    HRESULT CheckOutput(D3DExecutionKit& kit, uint32_t drawCount, std::optional<OutputMismatch>& mismatch);
    void Release();

    DescriptorHeapRange Descriptors;
    std::array<SampledTexture, kTextureFetchSlots> Textures;
    ComPtr<ID3D12RootSignature> RootSignature;
    ComPtr<ID3D12PipelineState> Pipeline;
    ComPtr<ID3D12Resource> QuadBuffer;
    D3D12_VERTEX_BUFFER_VIEW QuadView{};
    ComPtr<ID3D12Resource> IndexBuffer;
    D3D12_INDEX_BUFFER_VIEW IndexView{};
    ComPtr<ID3D12Resource> LayerBuffer;
    D3D12_VERTEX_BUFFER_VIEW LayerView{};

private:
    HRESULT CreatePipelineObjects(D3DExecutionKit& kit);
};

}  // namespace QRVNativeInternal
