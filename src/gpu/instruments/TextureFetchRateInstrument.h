// How many filtered texture fetches per second an adapter delivers: eight painted textures sampled
// through four samplers by eight full-screen layers; a pass's value is 8 fetches per pixel-shader
// invocation over its GPU time, condensed by the calibrated loop.
#pragma once

#include <array>
#include <cstddef>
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

// A corner of the layers' quad: clip-space position, texture coordinate.
struct QuadVertex {
    float X, Y, U, V;
};
static_assert(sizeof(QuadVertex) == 16);
// Beyond the edges, so that after the vertex shader's scale every layer covers the whole target.
inline constexpr QuadVertex kTextureFetchQuad[4] = {
    {-1.2f, 1.2f, -0.1f, -0.1f}, {1.2f, 1.2f, 1.1f, -0.1f}, {1.2f, -1.2f, 1.1f, 1.1f}, {-1.2f, -1.2f, -0.1f, 1.1f}};
inline constexpr uint16_t kTextureFetchQuadIndices[6] = {0, 1, 3, 3, 1, 2};

// The quad in slot 0, a layer per instance in slot 1.
inline constexpr D3D12_INPUT_ELEMENT_DESC kTextureFetchInputLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(QuadVertex, X), D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(QuadVertex, U), D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(TextureFetchLayer, Transforms) + 0, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(TextureFetchLayer, Transforms) + 16, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 3, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(TextureFetchLayer, Transforms) + 32, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 4, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(TextureFetchLayer, Transforms) + 48, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 5, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(TextureFetchLayer, Transforms) + 64, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 6, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(TextureFetchLayer, Transforms) + 80, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 7, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(TextureFetchLayer, Transforms) + 96, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 8, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(TextureFetchLayer, Transforms) + 112, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 9, DXGI_FORMAT_R32G32_FLOAT, 1, offsetof(TextureFetchLayer, DepthSlope), D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 1, offsetof(TextureFetchLayer, Colour), D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1}};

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
