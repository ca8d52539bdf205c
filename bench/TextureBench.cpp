// TextureFetchRate and ComputeShaderPerformance against bare Direct3D 12 loops of our own on the
// same device: no kit, no calibration, no present. The texture loop samples the instrument's own
// eight painted textures through the same four samplers with the same layers and draw count; the
// compute loop runs the same two dispatches on the same source, image A's return to unordered
// access inside the span as the instrument records it. Rounds alternate instrument and loop.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "BareLoop.h"
#include "framework/WeightedAverage.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "gpu/instruments/CSPostProcessInstrument.h"
#include "gpu/instruments/TextureFetchRateInstrument.h"
#include "gpu/kit/DescriptorHeapRange.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/Resources.h"
#include "interface/QRVContext.h"
#include "ShaderCatalogue.h"

using namespace QRVNativeInternal;
using namespace QRVBench;

namespace {

D3D12_SHADER_RESOURCE_VIEW_DESC TextureView(uint32_t mipLevels) {
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    view.Texture2D.MipLevels = mipLevels;
    return view;
}

// The texture-fetch pass drawn directly: the instrument's painted textures, pipeline description,
// layers and quad, into the bare loop's own target.
class FetchLoop {
public:
    FetchLoop(D3DExecutionKit& kit, TargetLoop& bare) : Bare(bare) {
        ID3D12Device* device = kit.Device.Get();
        CHECK(Painted.Prepare(kit));
        CHECK(Heap.Create(kit, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, kTextureFetchSlots));
        for (uint32_t slot = 0; slot < kTextureFetchSlots; ++slot) {
            const D3D12_SHADER_RESOURCE_VIEW_DESC view = TextureView(Painted.Textures[slot].MipLevels);
            device->CreateShaderResourceView(Painted.Textures[slot].Resource.Get(), &view, Heap.Cpu(slot));
        }
        const D3D12_DESCRIPTOR_RANGE srvs[] = {DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, kTextureFetchSlots, 0)};
        const D3D12_ROOT_PARAMETER table[] = {DescriptorTableParameter(srvs, D3D12_SHADER_VISIBILITY_PIXEL)};
        const auto pixel = D3D12_SHADER_VISIBILITY_PIXEL;
        const D3D12_STATIC_SAMPLER_DESC samplers[] = {LinearClampSampler(0, pixel), PointClampSampler(1, pixel),
                                                      LinearWrapSampler(2, pixel), AnisotropicWrapSampler(3, pixel)};
        Root = RootSignature(device, RootSignatureDescription(table, samplers));
        D3D12_GRAPHICS_PIPELINE_STATE_DESC pso = GraphicsPipelineDescription(
            Root.Get(), Shaders::TextureFetchVS(), Shaders::TextureFetchPS(), kTextureFetchInputLayout);
        pso.BlendState = AlphaBlend(D3D12_BLEND_ZERO);
        CHECK(CreateGraphicsPipeline(device, pso, Pipeline));
        const auto layers = TextureFetchLayers();
        QuadBuffer = Upload(device, kTextureFetchQuad, sizeof(kTextureFetchQuad));
        IndexBuffer = Upload(device, kTextureFetchQuadIndices, sizeof(kTextureFetchQuadIndices));
        LayerBuffer = Upload(device, layers.data(), sizeof(layers));
        Views[0] = VertexBufferView(QuadBuffer.Get(), sizeof(kTextureFetchQuad), sizeof(QuadVertex));
        Views[1] = VertexBufferView(LayerBuffer.Get(), sizeof(layers), sizeof(TextureFetchLayer));
        IndexView = IndexBufferView(IndexBuffer.Get(), sizeof(kTextureFetchQuadIndices), DXGI_FORMAT_R16_UINT);
        Pass(1);  // its first use compiles the pipeline
    }
    ~FetchLoop() { Painted.Release(); }

    // One pass of `draws` draws of the eight layers; the pass's fetches per GPU second.
    double Pass(uint32_t draws) {
        D3D12_QUERY_DATA_PIPELINE_STATISTICS statistics{};
        // The clear ahead of the timed span, as the instrument's pass has it.
        const double seconds = Bare.Pass(
            [&](ID3D12GraphicsCommandList* list) {
                const float black[4] = {0, 0, 0, 1};
                list->ClearRenderTargetView(Bare.Rtv, black, 0, nullptr);
            },
            [&](ID3D12GraphicsCommandList* list) {
                list->SetGraphicsRootSignature(Root.Get());
                ID3D12DescriptorHeap* heap = Heap.Heap.Get();
                list->SetDescriptorHeaps(1, &heap);
                list->SetGraphicsRootDescriptorTable(0, Heap.Gpu(0));
                list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
                list->IASetIndexBuffer(&IndexView);
                list->IASetVertexBuffers(0, 2, Views);
                list->SetPipelineState(Pipeline.Get());
                for (uint32_t i = 0; i < draws; ++i) list->DrawIndexedInstanced(6, 8, 0, 0, 0);
            },
            statistics);
        return 8.0 * double(statistics.PSInvocations) / seconds;
    }

private:
    TargetLoop& Bare;
    TextureFetchRateInstrument Painted;
    DescriptorHeapRange Heap;
    ComPtr<ID3D12RootSignature> Root;
    ComPtr<ID3D12PipelineState> Pipeline;
    ComPtr<ID3D12Resource> QuadBuffer, IndexBuffer, LayerBuffer;
    D3D12_VERTEX_BUFFER_VIEW Views[2]{};
    D3D12_INDEX_BUFFER_VIEW IndexView{};
};

// The compute pass dispatched directly: the instrument's painted source, images of our own.
class ComputeLoop {
public:
    ComputeLoop(D3DExecutionKit& kit, TargetLoop& bare) : Bare(bare) {
        ID3D12Device* device = kit.Device.Get();
        CHECK(Source.Prepare(kit));
        const auto flags = D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
        ImageA = Committed(device, D3D12_HEAP_TYPE_DEFAULT,
                           Texture2DDescription(512, 256, 1, DXGI_FORMAT_R8G8B8A8_UNORM, flags), ImageAState);
        ImageB = Committed(device, D3D12_HEAP_TYPE_DEFAULT,
                           Texture2DDescription(256, 256, 1, DXGI_FORMAT_R8G8B8A8_UNORM, flags),
                           D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
        CHECK(Heap.Create(kit, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, 4));
        const D3D12_SHADER_RESOURCE_VIEW_DESC srv = TextureView(1);
        D3D12_UNORDERED_ACCESS_VIEW_DESC uav{};
        uav.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        uav.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
        device->CreateShaderResourceView(Source.Source.Resource.Get(), &srv, Heap.Cpu(0));
        device->CreateUnorderedAccessView(ImageA.Get(), nullptr, &uav, Heap.Cpu(1));
        device->CreateShaderResourceView(ImageA.Get(), &srv, Heap.Cpu(2));
        device->CreateUnorderedAccessView(ImageB.Get(), nullptr, &uav, Heap.Cpu(3));
        const D3D12_DESCRIPTOR_RANGE in[] = {DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0)};
        const D3D12_DESCRIPTOR_RANGE out[] = {DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0)};
        const D3D12_ROOT_PARAMETER tables[] = {DescriptorTableParameter(in, D3D12_SHADER_VISIBILITY_ALL),
                                               DescriptorTableParameter(out, D3D12_SHADER_VISIBILITY_ALL)};
        const D3D12_STATIC_SAMPLER_DESC clamp = StaticSampler(
            0, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, D3D12_SHADER_VISIBILITY_ALL, 0);
        Root = RootSignature(device, RootSignatureDescription(tables, {&clamp, 1}));
        CHECK(CreateComputePipeline(device, Root.Get(), Shaders::BlurVerticalCS(), Vertical));
        CHECK(CreateComputePipeline(device, Root.Get(), Shaders::BlurHorizontalCS(), Horizontal));
        Pass();  // its first use compiles the pipelines
    }
    ~ComputeLoop() { Source.Release(); }

    // Both dispatches; the pass's invocations per GPU second.
    double Pass() {
        D3D12_QUERY_DATA_PIPELINE_STATISTICS statistics{};
        const double seconds = Bare.Pass(
            [&](ID3D12GraphicsCommandList* list) {
                // Image A back to unordered access inside the span, before the dispatch that writes it.
                TransitionResource(list, ImageA.Get(), ImageAState, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
                ID3D12DescriptorHeap* heap = Heap.Heap.Get();
                list->SetComputeRootSignature(Root.Get());
                list->SetDescriptorHeaps(1, &heap);
                list->SetComputeRootDescriptorTable(0, Heap.Gpu(0));
                list->SetComputeRootDescriptorTable(1, Heap.Gpu(1));
                list->SetPipelineState(Vertical.Get());
                list->Dispatch(kVerticalGroups[0], kVerticalGroups[1], 1);
                TransitionResource(list, ImageA.Get(), ImageAState, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
                list->SetComputeRootSignature(Root.Get());
                list->SetComputeRootDescriptorTable(0, Heap.Gpu(2));
                list->SetComputeRootDescriptorTable(1, Heap.Gpu(3));
                list->SetPipelineState(Horizontal.Get());
                list->Dispatch(kHorizontalGroups[0], kHorizontalGroups[1], 1);
            },
            statistics);
        return double(statistics.CSInvocations) / seconds;
    }

    // The instrument's way: eight passes, the first not counted, weighted.
    double Rate() {
        std::vector<double> values;
        for (uint32_t pass = 0; pass < kPostProcessPasses; ++pass) {
            const double value = Pass();
            if (pass > 0) values.push_back(value);
        }
        double rate = 0;
        WeightedAverage(values, rate);
        return rate;
    }

private:
    TargetLoop& Bare;
    CSPostProcessInstrument Source;
    D3D12_RESOURCE_STATES ImageAState = D3D12_RESOURCE_STATE_UNORDERED_ACCESS;
    ComPtr<ID3D12Resource> ImageA, ImageB;
    DescriptorHeapRange Heap;
    ComPtr<ID3D12RootSignature> Root;
    ComPtr<ID3D12PipelineState> Vertical, Horizontal;
};

// The ratio is taken per round (the two ran back to back there) and its median reported: on a
// shared machine the load moves between rounds more than between neighbours.
void Report(const char* name, const char* unit, const std::vector<double>& instrument, const std::vector<double>& bare) {
    std::vector<double> ratios;
    for (size_t i = 0; i < instrument.size(); ++i) ratios.push_back(instrument[i] / bare[i]);
    std::printf("%s: instrument %.4g %s, bare loop %.4g %s (medians of %zu rounds)\n", name, Median(instrument), unit,
                Median(bare), unit, instrument.size());
    std::printf("  ratio instrument / bare, median of the rounds: %.3f (goal >= 0.95)\n", Median(ratios));
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    QRVContext context;
    context.Desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
    CHECK(context.BuildInstrumentTables());
    CHECK(context.InitialiseSystem());
    std::printf("adapter: %s\n", ToUtf8(context.AdapterGroups[0]->Description).c_str());
    // The first test initialises the group's kit; the bare loops then share its device.
    RunInstrument(context, u"ComputeShaderPerformance");
    D3DExecutionKit& kit = context.AdapterGroups[0]->Kit;
    TargetLoop bare(kit.Device.Get());
    FetchLoop fetch(kit, bare);
    ComputeLoop compute(kit, bare);

    std::vector<double> fetchInstrument, fetchBare, computeInstrument, computeBare;
    for (int round = 0; round < rounds; ++round) {
        const InstrumentFigures fetched = RunInstrument(context, u"TextureFetchRate");
        const uint32_t draws = std::max(1u, fetched.DrawCount);
        fetchInstrument.push_back(fetched.Value);
        // The bare loop's value the instrument's way: four passes at its draw count, weighted.
        fetchBare.push_back(FourPassRate([&] { return fetch.Pass(draws); }));
        computeInstrument.push_back(RunInstrument(context, u"ComputeShaderPerformance").Value);
        computeBare.push_back(compute.Rate());
        std::printf("round %d: TextureFetchRate %.4g vs %.4g at %u draw(s); ComputeShaderPerformance %.4g vs %.4g\n",
                    round + 1, fetchInstrument.back(), fetchBare.back(), draws, computeInstrument.back(),
                    computeBare.back());
    }
    Report("TextureFetchRate", "texels/s", fetchInstrument, fetchBare);
    Report("ComputeShaderPerformance", "invocations/s", computeInstrument, computeBare);
    return 0;
}
