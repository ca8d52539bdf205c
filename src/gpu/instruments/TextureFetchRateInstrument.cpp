#include "gpu/instruments/TextureFetchRateInstrument.h"

#include <cmath>

#include "gpu/imaging/MipChainBlitter.h"
#include "gpu/instruments/GpuInstruments.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/RenderTarget.h"
#include "gpu/kit/Resources.h"
#include "gpu/kit/SceneRandom.h"
#include "gpu/kit/TimedPasses.h"
#include "ShaderCatalogue.h"

namespace QRVNativeInternal {

namespace {

struct QuadVertex {
    float X, Y, U, V;
};
// Beyond the edges, so that after the vertex shader's scale every layer covers the whole target.
constexpr QuadVertex kQuad[4] = {
    {-1.2f, 1.2f, -0.1f, -0.1f}, {1.2f, 1.2f, 1.1f, -0.1f}, {1.2f, -1.2f, 1.1f, 1.1f}, {-1.2f, -1.2f, -0.1f, 1.1f}};
constexpr uint16_t kQuadIndices[6] = {0, 1, 3, 3, 1, 2};

struct LayerConstants {
    float V, S, OffsetX, OffsetY;
};
constexpr LayerConstants kLayerConstants[kTextureFetchSlots] = {
    {0.4f, 0.8f, 0, 0},  {1, 1, 0, 0},         {1.5f, 2, 0, 0},  {2, 2, -0.25f, -0.25f},
    {-1, 3, 0.25f, 0.25f}, {-1.5f, 2.3f, 0, 0}, {-2, 1, 0, 0},   {-3, 1, 0, 0}};

constexpr uint32_t kLayerSeed = 1234567;

}  // namespace

std::array<PaintedImage, kTextureFetchSlots> TextureFetchImages() {
    using namespace SpriteColours;
    auto single = [](uint32_t w, uint32_t h, bool chain, SpriteColour colour) {
        return PaintedImage{w, h, chain, {SpriteSpec::Smiley(0, 0, OneTexelMargin(w), OneTexelMargin(h), 0, colour)}};
    };
    PaintedImage slot4 = single(128, 128, false, White);
    slot4.Sprites.push_back(SpriteSpec::Ripple(0.1f, White, RippleBlend::B));
    const float m5 = 0.5f * OneTexelMargin(1024);
    return {{
        {2048, 2048, false, {SpriteSpec::Ripple(0, Grey, RippleBlend::A)}},
        single(256, 256, false, Yellow),
        single(1024, 256, false, Red),
        single(512, 2048, true, Cyan),
        slot4,
        {1024, 1024, false,
         {SpriteSpec::Smiley(-0.5f, 0, m5, m5, 0.5236667f, Red), SpriteSpec::Smiley(0.5f, 0, m5, m5, -0.5236667f, Yellow)}},
        single(2048, 2048, false, White),
        {2048, 2048, true,
         {SpriteSpec::Smiley(0, 0, 0.4f, 0.4f, 0, White), SpriteSpec::Ripple(0.2f, White, RippleBlend::B),
          SpriteSpec::Smiley(-0.586f, 0.586f, 0.4f, 0.4f, 3.9275f, Red),
          SpriteSpec::Smiley(0.586f, 0.586f, 0.4f, 0.4f, 2.3565f, Green),
          SpriteSpec::Smiley(0.586f, -0.586f, 0.4f, 0.4f, -0.7855f, Yellow),
          SpriteSpec::Smiley(-0.586f, -0.586f, 0.4f, 0.4f, 0.7855f, Cyan)}},
    }};
}

std::array<TextureFetchLayer, 8> TextureFetchLayers() {
    std::array<TextureFetchLayer, 8> layers{};
    SceneRandom random(kLayerSeed);
    for (uint32_t n = 0; n < layers.size(); ++n) {
        TextureFetchLayer& layer = layers[n];
        const float a = float(8 - n) * 0.7855f;
        for (uint32_t j = 0; j < kTextureFetchSlots; ++j) {
            const LayerConstants& c = kLayerConstants[j];
            const float theta = c.V * a;
            layer.Transforms[j][0] = std::sin(theta) * c.S;
            layer.Transforms[j][1] = std::cos(theta) * c.S;
            layer.Transforms[j][2] = c.OffsetX;
            layer.Transforms[j][3] = c.OffsetY;
        }
        for (uint32_t channel = 0; channel < 3; ++channel)
            layer.Colour[channel] = static_cast<uint8_t>(random.Unit() * 255.0f);
        layer.Colour[3] = 240;
    }
    return layers;
}

void TextureFetchRateInstrument::Release() {
    for (SampledTexture& texture : Textures) texture.Release();
    Descriptors.Reset();
    RootSignature.Reset();
    Pipeline.Reset();
    QuadBuffer.Reset();
    IndexBuffer.Reset();
    LayerBuffer.Reset();
    QuadView = {};
    IndexView = {};
    LayerView = {};
}

HRESULT TextureFetchRateInstrument::PaintTextures(D3DExecutionKit& kit) {
    // Outside the pass: they outlive the submission of what they recorded, on failure too.
    SpritePainter painter;
    MipChainBlitter blitter;
    RenderTarget target;
    return RunPreparationPass(kit, [&] {
        HRESULT hr = painter.Create(kit);
        if (SUCCEEDED(hr)) hr = Descriptors.Create(kit, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kTextureFetchSlots);
        const std::array<PaintedImage, kTextureFetchSlots> images = TextureFetchImages();
        for (uint32_t slot = 0; slot < kTextureFetchSlots && SUCCEEDED(hr); ++slot)
            hr = Textures[slot].Create(kit, images[slot].Width, images[slot].Height, images[slot].FullMipChain,
                                       Descriptors, slot);
        for (uint32_t slot = 0; slot < kTextureFetchSlots && SUCCEEDED(hr); ++slot) {
            hr = PaintImage(kit, painter, images[slot], target);
            if (SUCCEEDED(hr) && target.MipLevels > 1) {
                hr = blitter.GenerateMipChain(kit, target);
                if (SUCCEEDED(hr)) kit.ExecuteAndWait();
            }
            if (FAILED(hr)) break;
            target.CopyToTexture(kit, Textures[slot]);
            Textures[slot].TransitionTo(kit, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE |
                                                 D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
            kit.ExecuteAndWait();
        }
        return hr;
    });
}

HRESULT TextureFetchRateInstrument::CreatePipeline(D3DExecutionKit& kit) {
    return RunPreparationPass(kit, [&] { return CreatePipelineObjects(kit); });
}

HRESULT TextureFetchRateInstrument::CreatePipelineObjects(D3DExecutionKit& kit) {
    ID3D12Device* device = kit.Device.Get();
    const D3D12_DESCRIPTOR_RANGE ranges[] = {DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, kTextureFetchSlots, 0)};
    const D3D12_ROOT_PARAMETER parameters[] = {DescriptorTableParameter(ranges, D3D12_SHADER_VISIBILITY_PIXEL)};
    const D3D12_STATIC_SAMPLER_DESC samplers[] = {
        LinearClampSampler(0, D3D12_SHADER_VISIBILITY_PIXEL), PointClampSampler(1, D3D12_SHADER_VISIBILITY_PIXEL),
        LinearWrapSampler(2, D3D12_SHADER_VISIBILITY_PIXEL), AnisotropicWrapSampler(3, D3D12_SHADER_VISIBILITY_PIXEL)};
    D3D12_ROOT_SIGNATURE_DESC root{};
    root.NumParameters = 1;
    root.pParameters = parameters;
    root.NumStaticSamplers = 4;
    root.pStaticSamplers = samplers;
    root.Flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
    HRESULT hr = CreateRootSignature(device, root, RootSignature);
    if (FAILED(hr)) return hr;

    constexpr auto kVertex = D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA;
    constexpr auto kInstance = D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA;
    constexpr auto kFloat4 = DXGI_FORMAT_R32G32B32A32_FLOAT;
    const D3D12_INPUT_ELEMENT_DESC layout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, kVertex, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, kVertex, 0},
        {"TEXCOORD", 1, kFloat4, 1, 0, kInstance, 1},
        {"TEXCOORD", 2, kFloat4, 1, 16, kInstance, 1},
        {"TEXCOORD", 3, kFloat4, 1, 32, kInstance, 1},
        {"TEXCOORD", 4, kFloat4, 1, 48, kInstance, 1},
        {"TEXCOORD", 5, kFloat4, 1, 64, kInstance, 1},
        {"TEXCOORD", 6, kFloat4, 1, 80, kInstance, 1},
        {"TEXCOORD", 7, kFloat4, 1, 96, kInstance, 1},
        {"TEXCOORD", 8, kFloat4, 1, 112, kInstance, 1},
        {"TEXCOORD", 9, DXGI_FORMAT_R32G32_FLOAT, 1, 128, kInstance, 1},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 136, kInstance, 1},
    };
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc =
        GraphicsPipelineDescription(RootSignature.Get(), Shaders::TextureFetchVS(), Shaders::TextureFetchPS(), layout);
    desc.BlendState = AlphaBlend(D3D12_BLEND_ZERO);
    hr = CreateGraphicsPipeline(device, desc, Pipeline);
    if (FAILED(hr)) return hr;

    const std::array<TextureFetchLayer, 8> layers = TextureFetchLayers();
    hr = CreateUploadBuffer(device, kQuad, sizeof(kQuad), QuadBuffer);
    if (SUCCEEDED(hr)) hr = CreateUploadBuffer(device, kQuadIndices, sizeof(kQuadIndices), IndexBuffer);
    if (SUCCEEDED(hr)) hr = CreateUploadBuffer(device, layers.data(), sizeof(layers), LayerBuffer);
    if (FAILED(hr)) return hr;
    QuadView = VertexBufferView(QuadBuffer.Get(), sizeof(kQuad), sizeof(QuadVertex));
    IndexView = IndexBufferView(IndexBuffer.Get(), sizeof(kQuadIndices), DXGI_FORMAT_R16_UINT);
    LayerView = VertexBufferView(LayerBuffer.Get(), sizeof(layers), sizeof(TextureFetchLayer));
    return S_OK;
}

HRESULT TextureFetchRateInstrument::Prepare(D3DExecutionKit& kit) {
    const HRESULT hr = PaintTextures(kit);
    if (FAILED(hr)) return hr;
    return CreatePipeline(kit);
}

void TextureFetchRateInstrument::RecordPass(D3DExecutionKit& kit, uint32_t drawCount) {
    const ClearColour black{{0.0f, 0.0f, 0.0f, 1.0f}};
    kit.BeginTimedPass(nullptr, &black);
    ID3D12GraphicsCommandList* list = kit.List();
    list->SetGraphicsRootSignature(RootSignature.Get());
    ID3D12DescriptorHeap* heap = Descriptors.Heap.Get();
    list->SetDescriptorHeaps(1, &heap);
    list->SetGraphicsRootDescriptorTable(0, Descriptors.Gpu(0));
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    list->IASetIndexBuffer(&IndexView);
    const D3D12_VERTEX_BUFFER_VIEW views[2] = {QuadView, LayerView};
    list->IASetVertexBuffers(0, 2, views);
    list->SetPipelineState(Pipeline.Get());
    for (uint32_t i = 0; i < drawCount; ++i) list->DrawIndexedInstanced(6, 8, 0, 0, 0);
}

HRESULT TextureFetchRateInstrument::Run(QRVContext& context, const TestSpec&, double& value) {
    D3DExecutionKit* kit = CurrentKit(context);
    if (kit == nullptr) return E_FAIL;
    HRESULT hr = Prepare(*kit);
    if (SUCCEEDED(hr)) {
        MeasuredPasses passes;
        passes.Record = [&](uint32_t drawCount) { RecordPass(*kit, drawCount); };
        passes.Counter = &D3D12_QUERY_DATA_PIPELINE_STATISTICS::PSInvocations;
        passes.PerCount = 8.0;  // fetches per pixel-shader invocation
        hr = RunCountedPasses(context, *kit, passes, value);
    }
    Release();
    return FAILED(hr) ? hr : S_OK;
}

std::shared_ptr<Instrument> CreateTextureFetchRateInstrument() {
    return std::make_shared<TextureFetchRateInstrument>();
}

}  // namespace QRVNativeInternal
