#include "gpu/instruments/CSPostProcessInstrument.h"

#include "gpu/imaging/ImageReference.h"
#include "gpu/instruments/GpuInstruments.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/Readback.h"
#include "gpu/kit/TimedPasses.h"
#include "ShaderCatalogue.h"

namespace QRVNativeInternal {

namespace {

const D3D12_RESOURCE_STATES kShaderResource =
    D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE | D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE;

// One heap holds every view a pass binds, so that each dispatch sees its input and output through
// the one heap set for it: the source at 0, then image A's UAV, image A's SRV, image B's UAV.
constexpr uint32_t kSourceView = 0, kImageAOutput = 1, kImageAInput = 2, kImageBOutput = 3, kPassViews = 4;

void WriteImageViews(D3DExecutionKit& kit, const RenderTarget& image, const DescriptorHeapRange& range,
                     uint32_t shaderResource, uint32_t unorderedAccess) {
    D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
    srv.Format = image.Format;
    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    srv.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    srv.Texture2D.MipLevels = 1;
    if (shaderResource < range.Count)
        kit.Device->CreateShaderResourceView(image.Resource.Get(), &srv, range.Cpu(shaderResource));
    D3D12_UNORDERED_ACCESS_VIEW_DESC uav{};
    uav.Format = image.Format;
    uav.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
    kit.Device->CreateUnorderedAccessView(image.Resource.Get(), nullptr, &uav, range.Cpu(unorderedAccess));
}

}  // namespace

void CSPostProcessInstrument::Release() {
    RootSignature.Reset();
    VerticalPipeline.Reset();
    HorizontalPipeline.Reset();
    Source.Release();
    PassDescriptors.Reset();
    ImageA.Release();
    ImageB.Release();
}

HRESULT CSPostProcessInstrument::PaintSource(D3DExecutionKit& kit) {
    return PaintIntoTexture(kit, PostProcessSource(), PassDescriptors, kPassViews, kSourceView, Source, kShaderResource);
}

HRESULT CSPostProcessInstrument::Prepare(D3DExecutionKit& kit) {
    const HRESULT hr = PaintSource(kit);
    if (FAILED(hr)) return hr;
    return RunPreparationPass(kit, [&] { return CreatePassObjects(kit); });
}

HRESULT CSPostProcessInstrument::CreatePassObjects(D3DExecutionKit& kit) {
    HRESULT hr = ImageA.Create(kit, 512, 256, Source.Format, 1, 0, false);
    if (SUCCEEDED(hr)) hr = ImageA.CreateShaderResourceViews(kit);
    if (SUCCEEDED(hr)) hr = ImageA.CreateUnorderedAccessViews(kit);
    if (SUCCEEDED(hr)) hr = ImageB.Create(kit, 256, 256, Source.Format, 1, 0, false);
    if (SUCCEEDED(hr)) hr = ImageB.CreateShaderResourceViews(kit);
    if (SUCCEEDED(hr)) hr = ImageB.CreateUnorderedAccessViews(kit);
    if (SUCCEEDED(hr)) {
        WriteImageViews(kit, ImageA, PassDescriptors, kImageAInput, kImageAOutput);
        WriteImageViews(kit, ImageB, PassDescriptors, kPassViews, kImageBOutput);
    }
    if (SUCCEEDED(hr)) {
        const D3D12_DESCRIPTOR_RANGE input[] = {DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0)};
        const D3D12_DESCRIPTOR_RANGE output[] = {DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0)};
        const D3D12_ROOT_PARAMETER parameters[] = {DescriptorTableParameter(input, D3D12_SHADER_VISIBILITY_ALL),
                                                   DescriptorTableParameter(output, D3D12_SHADER_VISIBILITY_ALL)};
        const D3D12_STATIC_SAMPLER_DESC sampler = StaticSampler(
            0, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_SHADER_VISIBILITY_ALL, 0);
        hr = CreateRootSignature(kit.Device.Get(), RootSignatureDescription(parameters, {&sampler, 1}), RootSignature);
    }
    if (SUCCEEDED(hr))
        hr = CreateComputePipeline(kit.Device.Get(), RootSignature.Get(), Shaders::BlurVerticalCS(), VerticalPipeline);
    if (SUCCEEDED(hr))
        hr = CreateComputePipeline(kit.Device.Get(), RootSignature.Get(), Shaders::BlurHorizontalCS(),
                                   HorizontalPipeline);
    return hr;
}

void CSPostProcessInstrument::Dispatch(D3DExecutionKit& kit, ID3D12PipelineState* pipeline, uint32_t input,
                                       RenderTarget& output, uint32_t outputView, const uint32_t (&groups)[2]) {
    ID3D12GraphicsCommandList* list = kit.List();
    output.TransitionTo(kit, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    list->SetComputeRootSignature(RootSignature.Get());
    ID3D12DescriptorHeap* heap = PassDescriptors.Heap.Get();
    list->SetDescriptorHeaps(1, &heap);
    list->SetComputeRootDescriptorTable(0, PassDescriptors.Gpu(input));
    list->SetComputeRootDescriptorTable(1, PassDescriptors.Gpu(outputView));
    list->SetPipelineState(pipeline);
    list->Dispatch(groups[0], groups[1], 1);
}

void CSPostProcessInstrument::RecordPass(D3DExecutionKit& kit) {
    // The presented frame is cleared before the first timestamp: it is no part of the work.
    const ClearColour transparent{{0.0f, 0.0f, 0.0f, 0.0f}};
    kit.BeginTimedPass(nullptr, &transparent);
    // Each dispatch moves its output to unordered access after the first timestamp (image A comes
    // back from the last pass's reads here). Recorded at the end of the previous pass instead, that
    // barrier left nothing to order the first timestamp before the vertical dispatch, and lavapipe
    // wrote it after: the span held the horizontal dispatch alone, a third of the work.
    Dispatch(kit, VerticalPipeline.Get(), kSourceView, ImageA, kImageAOutput, kVerticalGroups);
    ImageA.TransitionTo(kit, kShaderResource);
    Dispatch(kit, HorizontalPipeline.Get(), kImageAInput, ImageB, kImageBOutput, kHorizontalGroups);
}

HRESULT CSPostProcessInstrument::Run(QRVContext& context, const TestSpec&, double& value) {
    value = 0.0;
    D3DExecutionKit* kit = CurrentKit(context);
    if (kit == nullptr) return E_FAIL;
    HRESULT hr = Prepare(*kit);
    if (SUCCEEDED(hr)) {
        // The first pass warms the pipelines up (their first use is slow) and is not counted.
        MeasuredPasses passes([&](uint32_t) { RecordPass(*kit); },
                              &D3D12_QUERY_DATA_PIPELINE_STATISTICS::CSInvocations);
        passes.Check = CheckStep(context, *kit, CheckedWork::Dispatches,
                                 [&](MismatchSlot& mismatch) { return CheckOutput(*kit, mismatch); });
        hr = RunFixedPasses(*kit, passes, kPostProcessPasses, value);
    }
    Release();
    return hr;
}

HRESULT CSPostProcessInstrument::CheckOutput(D3DExecutionKit& kit, std::optional<OutputMismatch>& mismatch) {
    TextureBytes source, a, b;
    HRESULT hr = ReadSampledTexture(kit, Source, 0, source);
    if (SUCCEEDED(hr)) hr = ReadRenderTarget(kit, ImageA, 0, a);
    if (SUCCEEDED(hr)) hr = ReadRenderTarget(kit, ImageB, 0, b);
    if (FAILED(hr)) return hr;
    // Paint and blur tolerances as in the imaging proofs; image A's reference rests on the CPU
    // painting, whose texels may differ from the GPU's by the paint tolerance.
    constexpr int kPaint = 2, kBlur = 1;
    const PaintedImage painting = PostProcessSource();
    const TexelSource painted = SourceOf(painting);
    const std::string blank = "the dispatches wrote nothing there";
    // Probes on a grid over each image, mostly inside the smiley, where the blur is not blank.
    std::vector<TexelProbe> sourceProbes, aProbes, bProbes;
    for (uint32_t j = 0; j < 4; ++j)
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t x = 64 + 128 * i, y = 64 + 128 * j;
            sourceProbes.push_back({x, y, PaintedTexel(painting, x, y), std::nullopt, std::nullopt});
            aProbes.push_back({x, y / 2, BlurTexel(painted, false, x, y / 2), Rgba8{}, std::nullopt});
        }
    Rgba8Image imageA;
    hr = ToRgba8Image(a, imageA);
    if (FAILED(hr)) return hr;
    const TexelSource readA = SourceOf(imageA);
    for (uint32_t j = 0; j < 4; ++j)
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t x = 32 + 64 * i, y = 32 + 64 * j;
            bProbes.push_back({x, y, BlurTexel(readA, true, x, y), Rgba8{}, std::nullopt});
        }
    mismatch = CompareTexels(source, sourceProbes, kPaint, "source texel", "");
    if (!mismatch) mismatch = CompareTexels(a, aProbes, kPaint + kBlur, "image A texel", blank);
    if (!mismatch) mismatch = CompareTexels(b, bProbes, kBlur, "image B texel", blank);
    return S_OK;
}

std::shared_ptr<Instrument> CreateCSPostProcessInstrument() { return std::make_shared<CSPostProcessInstrument>(); }

}  // namespace QRVNativeInternal
