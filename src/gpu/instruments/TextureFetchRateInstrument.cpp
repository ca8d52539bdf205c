/*
 * Measures texture fetches by blending eight full-target layers per draw, each pixel-shader
 * invocation counting as eight fetches. Run paints eight textures on the GPU, builds the pipeline
 * and buffers, times the passes and then releases everything. The image and layer tables feed both
 * sides: the GPU objects are made from them, and the output check evaluates them again on the CPU.
 * A change to the texture slots, samplers, coordinate transforms or blending must therefore be
 * made in the evaluator and compositor as well, or correct output is reported as a mismatch.
 */
#include "gpu/instruments/TextureFetchRateInstrument.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "gpu/imaging/ImageReference.h"
#include "gpu/imaging/MipChainBlitter.h"
#include "gpu/instruments/GpuInstruments.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/Readback.h"
#include "gpu/kit/RenderTarget.h"
#include "gpu/kit/Resources.h"
#include "gpu/kit/SceneRandom.h"
#include "gpu/kit/TimedPasses.h"
#include "ShaderCatalogue.h"

namespace QRVNativeInternal {

namespace {

// V multiplies the layer's base angle and S scales the texture coordinates, so S = 2 spans two
// texture widths where 1 spans one. The offsets move the pivot of the rotation: −0.25 shifts it
// from 0.5 to 0.25 on that axis.
struct LayerConstants {
    float V, S, OffsetX, OffsetY;
};
// Indexed by texture slot, in the same order as TextureFetchImages.
constexpr LayerConstants kLayerConstants[kTextureFetchSlots] = {
    {0.4f, 0.8f, 0, 0},  {1, 1, 0, 0},         {1.5f, 2, 0, 0},  {2, 2, -0.25f, -0.25f},
    {-1, 3, 0.25f, 0.25f}, {-1.5f, 2.3f, 0, 0}, {-2, 1, 0, 0},   {-3, 1, 0, 0}};

// A fixed seed, because the layers are generated once for the GPU buffer and again for the check,
// and the two must agree.
constexpr uint32_t kLayerSeed = 1234567;

}  // namespace

// The position in the result is the descriptor slot, the row of kLayerConstants and the case in
// LayerEvaluator::Evaluate, so images cannot be reordered on their own. Only slots 3 and 7 ask for
// a full mip chain. Slot 7 also needs wide areas of one colour, as the check can use a texel only
// where that image is flat around the sample.
std::array<PaintedImage, kTextureFetchSlots> TextureFetchImages() {
    using namespace SpriteColours;
    auto single = [](uint32_t w, uint32_t h, bool chain, SpriteColour colour) {
        return PaintedImage{w, h, chain, {SpriteSpec::Smiley(0, 0, OneTexelMargin(w), OneTexelMargin(h), 0, colour)}};
    };
    PaintedImage slot4 = single(128, 128, false, White);
    slot4.Sprites.push_back(SpriteSpec::Ripple(0.1f, White, RippleBlend::B));
    // Half the single-smiley extent, as two smileys centred at −0.5 and 0.5 share the width.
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

// Each layer gets one rotation and scale per slot, plus a colour whose three channels serve as
// mixing weights between the slots rather than as a tint. The base angle falls from about a full
// turn at layer 0 to an eighth at layer 7. For layer 6 it is 2 · 0.7855 = 1.571; slot 3 doubles
// that to 3.142 and scales by 2, which stores a sine term near 0 and a cosine term near −2.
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
        // Three draws per layer, in channel order; one more or one fewer would shift the colours
        // of everything after it. The cast drops the fraction, so a draw of 0.5 gives 127.
        for (uint32_t channel = 0; channel < 3; ++channel)
            layer.Colour[channel] = static_cast<uint8_t>(random.Unit() * 255.0f);
        // An alpha of 240 / 255 lets only about 6 % of what lies below show through an opaque
        // texel, so the blended result soon stops depending on the draw count.
        layer.Colour[3] = 240;
    }
    return layers;
}

// Also runs after a Prepare that stopped halfway. The views are cleared with their buffers because
// they hold bare addresses that would otherwise dangle.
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
        // The success test in both loop conditions lets the first failure fall through to the
        // return with its code intact.
        for (uint32_t slot = 0; slot < kTextureFetchSlots && SUCCEEDED(hr); ++slot)
            hr = Textures[slot].Create(kit, images[slot].Width, images[slot].Height, images[slot].FullMipChain,
                                       Descriptors, slot);
        for (uint32_t slot = 0; slot < kTextureFetchSlots && SUCCEEDED(hr); ++slot) {
            hr = PaintImage(kit, painter, images[slot], target);
            if (SUCCEEDED(hr) && target.MipLevels > 1) {
                hr = blitter.GenerateMipChain(kit, target);
                // The mip levels are finished here before the copy below is recorded.
                if (SUCCEEDED(hr)) hr = kit.ExecuteAndWait();
            }
            // Leaves before the copy and transition, which report no result of their own, are
            // recorded for a target that was not painted.
            if (FAILED(hr)) break;
            target.CopyToTexture(kit, Textures[slot]);
            // The passes sample the textures in this state and record no barrier for them.
            Textures[slot].TransitionTo(kit, D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE |
                                                 D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
            // One target serves all slots, so this copy has to complete before the next image is
            // painted over it.
            hr = kit.ExecuteAndWait();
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
    // The check mirrors these samplers: linear clamp for slots 0 and 1, point clamp for 3 and 4,
    // linear wrap for 2, 5 and 6, anisotropic wrap for 7.
    const D3D12_STATIC_SAMPLER_DESC samplers[] = {
        LinearClampSampler(0, D3D12_SHADER_VISIBILITY_PIXEL), PointClampSampler(1, D3D12_SHADER_VISIBILITY_PIXEL),
        LinearWrapSampler(2, D3D12_SHADER_VISIBILITY_PIXEL), AnisotropicWrapSampler(3, D3D12_SHADER_VISIBILITY_PIXEL)};
    HRESULT hr = CreateRootSignature(device, RootSignatureDescription(parameters, samplers), RootSignature);
    if (FAILED(hr)) return hr;

    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc =
        GraphicsPipelineDescription(RootSignature.Get(), Shaders::TextureFetchVS(), Shaders::TextureFetchPS(),
                                    kTextureFetchInputLayout);
    // A zero destination factor for alpha makes the target's alpha that of the last layer drawn,
    // which Composite reproduces.
    desc.BlendState = AlphaBlend(D3D12_BLEND_ZERO);
    hr = CreateGraphicsPipeline(device, desc, Pipeline);
    if (FAILED(hr)) return hr;

    const std::array<TextureFetchLayer, 8> layers = TextureFetchLayers();
    hr = CreateUploadBuffer(device, kTextureFetchQuad, sizeof(kTextureFetchQuad), QuadBuffer);
    if (SUCCEEDED(hr)) hr = CreateUploadBuffer(device, kTextureFetchQuadIndices, sizeof(kTextureFetchQuadIndices), IndexBuffer);
    if (SUCCEEDED(hr)) hr = CreateUploadBuffer(device, layers.data(), sizeof(layers), LayerBuffer);
    if (FAILED(hr)) return hr;
    QuadView = VertexBufferView(QuadBuffer.Get(), sizeof(kTextureFetchQuad), sizeof(QuadVertex));
    IndexView = IndexBufferView(IndexBuffer.Get(), sizeof(kTextureFetchQuadIndices), DXGI_FORMAT_R16_UINT);
    LayerView = VertexBufferView(LayerBuffer.Get(), sizeof(layers), sizeof(TextureFetchLayer));
    return S_OK;
}

// Leaves cleaning up after a failure to the caller; Run releases on either outcome.
HRESULT TextureFetchRateInstrument::Prepare(D3DExecutionKit& kit) {
    const HRESULT hr = PaintTextures(kit);
    if (FAILED(hr)) return hr;
    return CreatePipeline(kit);
}

void TextureFetchRateInstrument::RecordPass(D3DExecutionKit& kit, uint32_t drawCount) {
    // Composite starts from this same opaque black.
    const ClearColour black{{0.0f, 0.0f, 0.0f, 1.0f}};
    kit.BeginTimedPass(nullptr, &black);
    ID3D12GraphicsCommandList* list = kit.List();
    list->SetGraphicsRootSignature(RootSignature.Get());
    ID3D12DescriptorHeap* heap = Descriptors.Heap.Get();
    // The heap and the root signature must both be set before the descriptor table that refers to
    // them.
    list->SetDescriptorHeaps(1, &heap);
    list->SetGraphicsRootDescriptorTable(0, Descriptors.Gpu(0));
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    list->IASetIndexBuffer(&IndexView);
    const D3D12_VERTEX_BUFFER_VIEW views[2] = {QuadView, LayerView};
    list->IASetVertexBuffers(0, 2, views);
    list->SetPipelineState(Pipeline.Get());
    // Six indices for the quad and eight instances, one per layer, blended in instance order. A
    // draw costs 8 · 8 = 64 fetches per pixel, about 67 million on a 1024 × 1024 target.
    for (uint32_t i = 0; i < drawCount; ++i) list->DrawIndexedInstanced(6, 8, 0, 0, 0);
}

namespace {

// The back buffer's texels as the layers leave them, evaluated where the evaluation is exact: the
// anisotropic texture (slot 7, sampled through its mip chain, whose filter the CPU does not
// reproduce) must be one colour around its sample at every layer, point-sampled coordinates away
// from texel boundaries, and every layer opaque enough that the 8-bit blends converge.
class LayerEvaluator {
public:
    LayerEvaluator() : Images(TextureFetchImages()), Layers(TextureFetchLayers()) {
        for (uint32_t slot = 0; slot < kTextureFetchSlots; ++slot) Sources[slot] = SourceOf(Images[slot]);
    }

    // The layers' outputs (straight alpha) at the centre of back-buffer texel (x, y) of a
    // size × size target; false where the evaluation would not be exact.
    bool Evaluate(uint32_t x, uint32_t y, uint32_t size, double (&out)[8][4]) const {
        // The quad's texture coordinate at the texel centre (w is constant, so it is affine).
        const double nx = (x + 0.5) / (size / 2.0) - 1.0, ny = 1.0 - (y + 0.5) / (size / 2.0);
        // The quad overhangs the target, reaching 1.2 in clip space with coordinates from −0.1 to
        // 1.1, so the visible part runs from 0 to 1: nx = −1 gives 0 and nx = 0 gives 0.5.
        // Rounding to float keeps the value in single precision.
        const float tx = float(-0.1 + (nx + 1.2) * 0.5), ty = float(-0.1 + (1.2 - ny) * 0.5);
        for (uint32_t n = 0; n < Layers.size(); ++n) {
            const TextureFetchLayer& layer = Layers[n];
            double a[kTextureFetchSlots][4];
            for (uint32_t j = 0; j < kTextureFetchSlots; ++j) {
                const float* T = layer.Transforms[j];
                // Moves the pivot to the origin, rotates and scales by the stored sine and cosine
                // terms, then moves back by 0.5. Without an offset the target's centre thus stays
                // at (0.5, 0.5) in every layer.
                const float ux = tx - T[2] - 0.5f, uy = ty - T[3] - 0.5f;
                const double u = double(T[1] * ux + T[0] * uy + 0.5f), v = double(-T[0] * ux + T[1] * uy + 0.5f);
                const TexelSource& source = Sources[j];
                switch (j) {
                    case 0:
                    case 1: SampleLinear(source, u, v, 0, 0, false, a[j]); break;
                    case 2:
                    case 5:
                    case 6: SampleLinear(source, u, v, 0, 0, true, a[j]); break;
                    case 3:
                    case 4:
                        // One doubtful lookup rejects the whole texel, since the composite needs
                        // all eight layers.
                        if (NearTexelEdge(u, source.Width) || NearTexelEdge(v, source.Height)) return false;
                        SamplePointClamp(source, u, v, a[j]);
                        break;
                    default:
                        if (!FlatAround(Images[j], u, v, a[j])) return false;
                }
            }
            // The weights act like the bits of a slot number, red lowest and blue highest: colour
            // (255, 0, 255) selects slot 5 alone, and values in between mix all eight slots
            // trilinearly.
            const double cx = layer.Colour[0] / 255.0, cy = layer.Colour[1] / 255.0, cz = layer.Colour[2] / 255.0;
            for (int c = 0; c < 4; ++c) {
                auto lerp = [](double p, double q, double t) { return (q - p) * t + p; };
                const double m0123 = lerp(lerp(a[0][c], a[1][c], cx), lerp(a[2][c], a[3][c], cx), cy);
                const double m4567 = lerp(lerp(a[4][c], a[5][c], cx), lerp(a[6][c], a[7][c], cx), cy);
                out[n][c] = lerp(m0123, m4567, cz);
            }
            out[n][3] *= layer.Colour[3] / 255.0;
            
        }
        return true;
    }

private:
    // Within 0.5 % of a texel boundary, a small rounding difference on the GPU could pick the
    // neighbouring texel. At size 128, u = 0.50002 lands on 64.0026 and is refused. Taking the
    // floor keeps the fraction in 0 … 1 for negative coordinates too.
    static bool NearTexelEdge(double coordinate, uint32_t size) {
        const double texel = coordinate * size;
        const double fraction = texel - std::floor(texel);
        return fraction < 0.005 || fraction > 0.995;
    }

    // Whether the painted image is one colour (returned) over the reach of a mip-chain filter around
    // (u, v), wrapping: there every level holds that colour and any filter returns it. Sampled on a
    // grid finer than the image's smallest feature (a smiley's eye).
    static bool FlatAround(const PaintedImage& image, double u, double v, double (&out)[4]) {
        const int64_t w = image.Width, h = image.Height;
        // Floor rather than a cast, which would round negative coordinates toward zero and miss by
        // one texel.
        const int64_t cx = int64_t(std::floor(u * w)), cy = int64_t(std::floor(v * h));
        constexpr int64_t kReach = 16, kStep = 4;
        // The remainder keeps the sign of its left operand, so the width is added before a second
        // one: −3 in 2048 becomes 2045.
        const Rgba8 centre = PaintedTexel(image, uint32_t(((cx % w) + w) % w), uint32_t(((cy % h) + h) % h));
        for (int64_t dy = -kReach; dy <= kReach; dy += kStep)
            for (int64_t dx = -kReach; dx <= kReach; dx += kStep) {
                const int64_t x = ((cx + dx) % w + w) % w, y = ((cy + dy) % h + h) % h;
                if (!(PaintedTexel(image, uint32_t(x), uint32_t(y)) == centre)) return false;
            }
        out[0] = centre.R / 255.0;
        out[1] = centre.G / 255.0;
        out[2] = centre.B / 255.0;
        out[3] = centre.A / 255.0;
        return true;
    }

    std::array<PaintedImage, kTextureFetchSlots> Images;
    std::array<TextureFetchLayer, 8> Layers;
    std::array<TexelSource, kTextureFetchSlots> Sources;
};

// The pass clears to opaque black, then blends the eight layers `drawCount` times over it; the
// blending rounds into the 8-bit target after every layer.
Rgba8 Composite(const double (&layers)[8][4], uint32_t drawCount) {
    double dst[4] = {0, 0, 0, 1};
    for (uint32_t d = 0; d < drawCount; ++d)
        for (const auto& src : layers) {
            // Rounding at each step is part of the result. White at alpha 240 / 255 over black
            // gives 240, then 254, then 255.
            for (int c = 0; c < 3; ++c) dst[c] = ToUnorm8(src[c] * src[3] + dst[c] * (1 - src[3])) / 255.0;
            dst[3] = ToUnorm8(src[3]) / 255.0;
        }
    return {ToUnorm8(dst[0]), ToUnorm8(dst[1]), ToUnorm8(dst[2]), ToUnorm8(dst[3])};
}

}  // namespace

HRESULT TextureFetchRateInstrument::CheckOutput(D3DExecutionKit& kit, uint32_t drawCount,
                                                std::optional<OutputMismatch>& mismatch) {
    TextureBytes presented;
    const HRESULT hr = ReadPresentedBuffer(kit, presented);
    if (FAILED(hr)) return hr;
    const uint32_t size = presented.Width;
    // A wrong size is an output mismatch, not a failed call, so S_OK goes back with the mismatch
    // filled in. The test also keeps a zero size out of the evaluator's divisions.
    if (size == 0 || presented.Height != size) {
        mismatch = OutputMismatch{"the presented buffer", "a square image", "another size", {}};
        return S_OK;
    }
    // Candidates on a grid, visited in a scattered order (a stride prime to their number), the
    // first 16 where the evaluation is exact.
    const LayerEvaluator evaluator;
    // 173 shares no factor with 24 · 24 = 576, so no cell repeats. Step k = 1 gives cell 173,
    // column 5 and row 7, which is texel (234, 320) at size 1024.
    constexpr uint32_t kGrid = 24, kWanted = 16, kStride = 173;
    std::vector<TexelProbe> probes;
    for (uint32_t k = 0; k < kGrid * kGrid && probes.size() < kWanted; ++k) {
        const uint32_t cell = (k * kStride) % (kGrid * kGrid), i = cell % kGrid, j = cell / kGrid;
        const uint32_t x = (2 * i + 1) * size / (2 * kGrid), y = (2 * j + 1) * size / (2 * kGrid);
        double layers[8][4];
        if (!evaluator.Evaluate(x, y, size, layers)) continue;
        // Blank textures make every layer transparent: the clear with the last layer's alpha, 0.
        probes.push_back({x, y, Composite(layers, std::max(drawCount, 1u)), Rgba8{0, 0, 0, 0}, std::nullopt});
        // Bilinear weights cut to 1/256 and eight rounded blends: a few steps. The first wrong
        // texel ends the check.
        mismatch = CompareTexel(presented, probes.back(), 4, "texel", "the driver dropped the draws' resources");
        if (mismatch) return S_OK;
    }
    // Too few probes would let a wrong image pass almost unexamined, so that counts as a mismatch
    // as well, even when the probes taken agreed.
    if (probes.size() < 4) {
        mismatch = OutputMismatch{"the probe texels", "at least 4 exactly evaluable",
                                  std::to_string(probes.size()), {}};
        return S_OK;
    }
    return S_OK;
}

HRESULT TextureFetchRateInstrument::Run(QRVContext& context, const TestSpec&, double& value) {
    D3DExecutionKit* kit = CurrentKit(context);
    if (kit == nullptr) return E_FAIL;
    HRESULT hr = Prepare(*kit);
    if (SUCCEEDED(hr)) {
        // Written by each recorded pass and read by the check, because the presented buffer holds
        // the last pass and its draw count enters the expected colours.
        uint32_t lastDrawCount = 0;
        // Eight fetches per pixel-shader invocation.
        MeasuredPasses passes(
            [&](uint32_t drawCount) {
                lastDrawCount = drawCount;
                RecordPass(*kit, drawCount);
            },
            &D3D12_QUERY_DATA_PIPELINE_STATISTICS::PSInvocations, 8.0);
        passes.Check = CheckStep(context, *kit, CheckedWork::Draws,
                                 [&](MismatchSlot& mismatch) { return CheckOutput(*kit, lastDrawCount, mismatch); });
        hr = RunCountedPasses(context, *kit, passes, value);
    }
    Release();
    // Turns other success codes into S_OK.
    return FAILED(hr) ? hr : S_OK;
}

std::shared_ptr<Instrument> CreateTextureFetchRateInstrument() {
    return std::make_shared<TextureFetchRateInstrument>();
}

}  // namespace QRVNativeInternal
