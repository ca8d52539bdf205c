/*
 * Measures multisampled drawing and then checks the picture it produced. Run drives it: Prepare
 * asks for sample support, paints the texture and creates the scene, after which the pass runner
 * calls RecordPass with the draw counts it chooses. The count of the latest pass is carried over
 * to CheckOutput, which compares the presented buffer with MsaaReference's evaluation of the same
 * scene. The GPU objects are members filled by Prepare, so RecordPass must not run before it, and
 * Run releases them whether the measurement succeeded or failed.
 */
#include "gpu/instruments/MSAARateInstrument.h"

#include <string>
#include <vector>

#include "gpu/imaging/PaintedImage.h"
#include "gpu/instruments/GpuInstruments.h"
#include "gpu/instruments/MsaaReference.h"
#include "gpu/instruments/MsaaScene.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/Readback.h"
#include "gpu/kit/Resources.h"
#include "gpu/kit/TimedPasses.h"
#include "ShaderCatalogue.h"

namespace QRVNativeInternal {

namespace {

// Used for the support query alone; the target takes the back buffer's format, so the answer holds
// for it only while the two agree.
constexpr DXGI_FORMAT kFormat = DXGI_FORMAT_R8G8B8A8_UNORM;

}  // namespace

// The post-process source image, whose painting the imaging tests compare with its CPU reference.
PaintedImage MsaaBackgroundImage() { return PostProcessSource(); }

// Decimal digits are ASCII, so widening each char gives its UTF-16 unit.
std::u16string UnsupportedSampleCountText(uint32_t sampleCount) {
    std::u16string text = u"The adapter does not support ";
    for (char c : std::to_string(sampleCount)) text += char16_t(c);
    return text + u" samples per pixel.";
}

// Runs at the end of Run and again from the destructor; resetting an empty ComPtr does nothing.
// The vertex buffer views keep stale addresses until CreateSceneObjects writes them anew.
void MSAARateInstrument::Release() {
    RootSignature.Reset();
    OpaquePipeline.Reset();
    BlendedPipeline.Reset();
    Texture.Release();
    Descriptors.Reset();
    Target.Release();
    Background.Reset();
    Triangles.Reset();
    Rotations.Reset();
}

HRESULT MSAARateInstrument::CheckSampleCount(D3DExecutionKit& kit) const {
    D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS levels{};
    levels.Format = kFormat;
    levels.SampleCount = SampleCount;
    const HRESULT hr = kit.Device->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &levels,
                                                       sizeof(levels));
    if (FAILED(hr)) return hr;
    // Valid qualities run from 0 to NumQualityLevels − 1. The call can succeed and still report 0
    // levels, which is how an unsupported count shows: 0 > 0 is false, while a single level is
    // enough for quality 0.
    return levels.NumQualityLevels > SampleQuality ? S_OK : QRV_DXGI_ERROR_UNSUPPORTED;
}

HRESULT MSAARateInstrument::PaintTexture(D3DExecutionKit& kit) {
    // A heap of one view with the texture at slot 0, the slot RecordPass binds. The final state is
    // the one pixel-shader sampling needs, so the passes record no transition for it.
    return PaintIntoTexture(kit, MsaaBackgroundImage(), Descriptors, 1, 0, Texture,
                            D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE);
}

HRESULT MSAARateInstrument::PrepareScene(D3DExecutionKit& kit) {
    return RunPreparationPass(kit, [&] { return CreateSceneObjects(kit); });
}

HRESULT MSAARateInstrument::CreateSceneObjects(D3DExecutionKit& kit) {
    HRESULT hr = Target.Create(kit, kit.BackBuffer.Width, kit.BackBuffer.Height, kit.BackBuffer.Format, SampleCount,
                               SampleQuality, false);
    if (SUCCEEDED(hr)) {
        const D3D12_DESCRIPTOR_RANGE texture[] = {DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0)};
        const D3D12_ROOT_PARAMETER parameters[] = {DescriptorTableParameter(texture, D3D12_SHADER_VISIBILITY_PIXEL)};
        const D3D12_STATIC_SAMPLER_DESC sampler = StaticSampler(
            0, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_SHADER_VISIBILITY_PIXEL, 0);
        hr = CreateRootSignature(kit.Device.Get(), RootSignatureDescription(parameters, {&sampler, 1}), RootSignature);
    }
    // Filled in even after a failure, when the root signature is null; the checks on `hr` keep it
    // from reaching the device.
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = GraphicsPipelineDescription(
        RootSignature.Get(), Shaders::MsaaQuadVS(), Shaders::MsaaTexturedPS(), kMsaaInputLayout);
    // Direct3D requires a pipeline's sample description to match that of the target it draws into,
    // here the one given to Target.Create.
    desc.SampleDesc = {SampleCount, SampleQuality};
    if (SUCCEEDED(hr)) hr = CreateGraphicsPipeline(kit.Device.Get(), desc, OpaquePipeline);
    // Only the blending differs between the two pipelines. MsaaReference repeats its arithmetic
    // (colour src·a + dst·(1 − a), alpha replaced by the source's), so a change here must be made
    // there too.
    desc.BlendState = AlphaBlend(D3D12_BLEND_ZERO);
    if (SUCCEEDED(hr)) hr = CreateGraphicsPipeline(kit.Device.Get(), desc, BlendedPipeline);

    // The sizes below come from sizeof, which covers the elements only because these tables are
    // fixed-size arrays; a std::vector would give the size of its own object.
    const auto background = MsaaBackground();
    const auto triangles = MsaaTriangles();
    const auto rotations = MsaaRotationTable();
    if (SUCCEEDED(hr)) hr = CreateUploadBuffer(kit.Device.Get(), background.data(), sizeof(background), Background);
    if (SUCCEEDED(hr)) hr = CreateUploadBuffer(kit.Device.Get(), triangles.data(), sizeof(triangles), Triangles);
    if (SUCCEEDED(hr)) hr = CreateUploadBuffer(kit.Device.Get(), rotations.data(), sizeof(rotations), Rotations);
    if (FAILED(hr)) return hr;
    BackgroundView = VertexBufferView(Background.Get(), sizeof(background), sizeof(MsaaVertex));
    TrianglesView = VertexBufferView(Triangles.Get(), sizeof(triangles), sizeof(MsaaVertex));
    RotationsView = VertexBufferView(Rotations.Get(), sizeof(rotations), sizeof(MsaaRotation));
    return S_OK;
}

// Stops at the first failure and leaves what was already created to Release.
HRESULT MSAARateInstrument::Prepare(D3DExecutionKit& kit) {
    HRESULT hr = CheckSampleCount(kit);
    if (SUCCEEDED(hr)) hr = PaintTexture(kit);
    if (SUCCEEDED(hr)) hr = PrepareScene(kit);
    return hr;
}

void MSAARateInstrument::RecordPass(D3DExecutionKit& kit, uint32_t drawCount) {
    // The target's transition and clear lie before the first timestamp; the resolve before the second.
    const ClearColour transparent{{0, 0, 0, 0}};
    kit.BeginTimedPass(&Target, &transparent);
    ID3D12GraphicsCommandList* list = kit.List();
    // The root signature comes first because setting a different one discards the root arguments,
    // and the heap must be bound before a table that points into it.
    list->SetGraphicsRootSignature(RootSignature.Get());
    ID3D12DescriptorHeap* heap = Descriptors.Heap.Get();
    list->SetDescriptorHeaps(1, &heap);
    list->SetGraphicsRootDescriptorTable(0, Descriptors.Gpu(0));
    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    // Slot 1 stays bound for both pipelines; only slot 0 changes between background and triangles.
    list->IASetVertexBuffers(1, 1, &RotationsView);
    list->SetPipelineState(OpaquePipeline.Get());
    list->IASetVertexBuffers(0, 1, &BackgroundView);
    // The opaque background covers the whole target, so every pass blends from the same starting
    // picture. Its pixel-shader invocations fall within the timed pass as well.
    list->DrawInstanced(6, 1, 0, 0);
    list->SetPipelineState(BlendedPipeline.Get());
    list->IASetVertexBuffers(0, 1, &TrianglesView);
    // One draw is 128 triangles under 16 rotations, 2048 triangles in all. Blending depends on
    // order: instances are blended one after another, which is the order in which MsaaReference
    // builds its scene.
    for (uint32_t i = 0; i < drawCount; ++i) list->DrawInstanced(kMsaaTriangleVertices, kMsaaRotations, 0, 0);
    // The resolve lies inside the timed span.
    Target.ResolveInto(kit, kit.BackBuffer);
    kit.CloseQueries();
}

// A wrong picture is not a failed call: the result is S_OK with `mismatch` filled, and an error
// code means the buffer could not be read.
HRESULT MSAARateInstrument::CheckOutput(D3DExecutionKit& kit, uint32_t drawCount,
                                        std::optional<OutputMismatch>& mismatch) {
    TextureBytes presented;
    const HRESULT hr = ReadPresentedBuffer(kit, presented);
    if (FAILED(hr)) return hr;
    // The reference scene is square, so the width stands for both sides.
    const uint32_t size = presented.Width;
    const MsaaReference scene(size, SampleCount);
    std::vector<TexelProbe> probes;
    // A probe counts where the texture shows: there a texture read as blank would change it.
    // Bilinear weights cut to 1/256, rounded blends and the resolve's mean: a few steps.
    constexpr int kTolerance = 4;
    const std::string kBlankCause = "the driver dropped the draws' resources";
    auto probe = [&](uint32_t x, uint32_t y) {
        // The blank colour is engaged beforehand because Resolved writes through it; the empty
        // upper bound makes this a comparison with one colour, not a range.
        TexelProbe p{x, y, {}, Rgba8{}, std::nullopt};
        // Expected and blank colours must lie more than two tolerances apart, or one reading could
        // fit both: with 100 and 106, a reading of 103 is within 4 of either.
        if (!scene.Resolved(x, y, drawCount, p.Expected, *p.Blank) ||
            Near(p.Expected, *p.Blank, 2 * kTolerance))
            return false;
        probes.push_back(p);
        // The first wrong pixel ends the check.
        if (!mismatch) mismatch = CompareTexel(presented, p, kTolerance, "pixel", kBlankCause);
        return true;
    };
    // With several samples, the resolve's blends where the top triangles' edges cross a pixel: the
    // driver's sample positions are its own, so only the range the samples can span is known.
    uint32_t edges = 0;
    if (SampleCount > 1)
        for (const auto& [x, y] : scene.EdgeCandidates(32)) {
            TexelProbe p{x, y, {}, std::nullopt, Rgba8{}};
            // Of up to 32 candidates at most 6 are used. The count is tested first, so Blends,
            // which replays the draws for each covering, is skipped once there are enough.
            if (edges < 6 && scene.Blends(x, y, drawCount, p.Expected, *p.Upper)) {
                probes.push_back(p);
                ++edges;
                mismatch = CompareTexel(presented, p, kTolerance, "pixel", kBlankCause);
                if (mismatch) return S_OK;
            }
        }
    // Then a scattered grid over the rest (background included) where one stack of triangles
    // covers the whole pixel.
    constexpr uint32_t kGrid = 16, kStride = 37;
    // The stride 37 is odd and so shares no factor with 256: each cell is visited at most once, in
    // scattered order. The second step gives cell 37, column 5 and row 2, whose centre in a
    // 1024-pixel buffer is (352, 160). Ten usable cells end the search.
    for (uint32_t k = 0, found = 0; k < kGrid * kGrid && found < 10 && !mismatch; ++k) {
        const uint32_t cell = (k * kStride) % (kGrid * kGrid);
        found += probe((2 * (cell % kGrid) + 1) * size / (2 * kGrid), (2 * (cell / kGrid) + 1) * size / (2 * kGrid));
    }
    if (mismatch) return S_OK;
    // Too few usable probes would prove nothing, so this is reported as a mismatch and not passed
    // silently; edge and grid probes count together.
    if (probes.size() < 4) {
        mismatch = OutputMismatch{"the probe pixels", "at least 4 exactly evaluable", std::to_string(probes.size()), {}};
        return S_OK;
    }
    return S_OK;
}

HRESULT MSAARateInstrument::Run(QRVContext& context, const TestSpec&, double& value) {
    D3DExecutionKit* kit = CurrentKit(context);
    if (kit == nullptr) return E_FAIL;
    HRESULT hr = Prepare(*kit);
    // The error code is still returned; the text only tells the user why.
    if (hr == QRV_DXGI_ERROR_UNSUPPORTED) DescribeTest(context, UnsupportedSampleCountText(SampleCount));
    if (SUCCEEDED(hr)) {
        uint32_t lastDrawCount = 0;
        // RecordPass closes the queries itself, after the resolve.
        MeasuredPasses passes(
            [&](uint32_t drawCount) {
                // Captured by reference, like the kit, so these callbacks are valid only inside
                // this block, where RunCountedPasses uses them.
                lastDrawCount = drawCount;
                RecordPass(*kit, drawCount);
            },
            &D3D12_QUERY_DATA_PIPELINE_STATISTICS::PSInvocations, 1.0, false);
        passes.Check = CheckStep(context, *kit, CheckedWork::Draws,
                                 [&](MismatchSlot& mismatch) { return CheckOutput(*kit, lastDrawCount, mismatch); });
        hr = RunCountedPasses(context, *kit, passes, value);
    }
    Release();
    return hr;
}

// The sample count is fixed for an instrument's lifetime. One sample takes the same path, resolve
// call included, but without the edge probes.
std::shared_ptr<Instrument> CreateMSAA1xInstrument() { return std::make_shared<MSAARateInstrument>(1); }
std::shared_ptr<Instrument> CreateMSAA4xInstrument() { return std::make_shared<MSAARateInstrument>(4); }
std::shared_ptr<Instrument> CreateMSAA8xInstrument() { return std::make_shared<MSAARateInstrument>(8); }

}  // namespace QRVNativeInternal
