// TextureFetchRate and ComputeShaderPerformance against bare Direct3D 12 loops of our own on the
// same device: no kit, no calibration, no present. The texture loop samples the instrument's own
// eight painted textures through the same four samplers with the same layers and draw count; the
// compute loop runs the same two dispatches on the same source. Rounds alternate instrument and loop.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "BareLoop.h"
#include "framework/WeightedAverage.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "gpu/instruments/CSPostProcessInstrument.h"
#include "gpu/instruments/TextureFetchRateInstrument.h"
#include "gpu/kit/Resources.h"
#include "interface/QRVContext.h"
#include "ShaderCatalogue.h"

using namespace QRVNativeInternal;
using namespace QRVBench;

namespace {

D3D12_RESOURCE_DESC TextureDesc(uint32_t width, uint32_t height, D3D12_RESOURCE_FLAGS flags) {
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = width;
    desc.Height = height;
    desc.DepthOrArraySize = desc.MipLevels = 1;
    desc.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    desc.Flags = flags;
    return desc;
}

D3D12_STATIC_SAMPLER_DESC Sampler(uint32_t reg, D3D12_FILTER filter, D3D12_TEXTURE_ADDRESS_MODE address,
                                  uint32_t anisotropy, float maxLod, D3D12_SHADER_VISIBILITY visibility) {
    D3D12_STATIC_SAMPLER_DESC s{};
    s.Filter = filter;
    s.AddressU = s.AddressV = s.AddressW = address;
    s.MaxAnisotropy = anisotropy;
    s.ComparisonFunc = D3D12_COMPARISON_FUNC_ALWAYS;
    s.BorderColor = D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK;
    s.MaxLOD = maxLod;
    s.ShaderRegister = reg;
    s.ShaderVisibility = visibility;
    return s;
}

ComPtr<ID3D12DescriptorHeap> ShaderVisibleHeap(ID3D12Device* device, uint32_t count) {
    D3D12_DESCRIPTOR_HEAP_DESC desc{};
    desc.Type = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
    desc.NumDescriptors = count;
    desc.Flags = D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE;
    ComPtr<ID3D12DescriptorHeap> heap;
    CHECK(device->CreateDescriptorHeap(&desc, IID_ID3D12DescriptorHeap, heap.ReleaseAndGetVoidAddress()));
    return heap;
}

D3D12_CPU_DESCRIPTOR_HANDLE CpuHandle(ID3D12Device* device, ID3D12DescriptorHeap* heap, uint32_t i) {
    D3D12_CPU_DESCRIPTOR_HANDLE h;
    heap->GetCPUDescriptorHandleForHeapStart(&h);
    h.ptr += size_t(i) * device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    return h;
}

D3D12_GPU_DESCRIPTOR_HANDLE GpuHandle(ID3D12Device* device, ID3D12DescriptorHeap* heap, uint32_t i) {
    D3D12_GPU_DESCRIPTOR_HANDLE h;
    heap->GetGPUDescriptorHandleForHeapStart(&h);
    h.ptr += uint64_t(i) * device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    return h;
}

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
    InstrumentFigures warmUp = RunInstrument(context, u"ComputeShaderPerformance");
    (void)warmUp;
    D3DExecutionKit& kit = context.AdapterGroups[0]->Kit;
    ID3D12Device* device = kit.Device.Get();
    TargetLoop bare(device);

    // The instrument's own textures, painted once and kept for the bare loop.
    TextureFetchRateInstrument painted;
    CHECK(painted.Prepare(kit));
    ComPtr<ID3D12DescriptorHeap> textureHeap = ShaderVisibleHeap(device, kTextureFetchSlots);
    for (uint32_t slot = 0; slot < kTextureFetchSlots; ++slot) {
        D3D12_SHADER_RESOURCE_VIEW_DESC view{};
        view.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        view.Texture2D.MipLevels = painted.Textures[slot].MipLevels;
        device->CreateShaderResourceView(painted.Textures[slot].Resource.Get(), &view, CpuHandle(device, textureHeap.Get(), slot));
    }
    D3D12_DESCRIPTOR_RANGE srvs{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, kTextureFetchSlots, 0, 0, 0};
    D3D12_ROOT_PARAMETER table{};
    table.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    table.DescriptorTable = {1, &srvs};
    table.ShaderVisibility = D3D12_SHADER_VISIBILITY_PIXEL;
    const auto pixel = D3D12_SHADER_VISIBILITY_PIXEL;
    const D3D12_STATIC_SAMPLER_DESC samplers[4] = {
        Sampler(0, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, 1, 0, pixel),
        Sampler(1, D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP, 1, 0, pixel),
        Sampler(2, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_WRAP, 1, 0, pixel),
        Sampler(3, D3D12_FILTER_ANISOTROPIC, D3D12_TEXTURE_ADDRESS_MODE_WRAP, 8, 3.402823466e38f, pixel)};
    D3D12_ROOT_SIGNATURE_DESC fetchRootDesc{1, &table, 4, samplers, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
    ComPtr<ID3D12RootSignature> fetchRoot = RootSignature(device, fetchRootDesc);

    const auto perVertex = D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA;
    const auto perInstance = D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA;
    std::vector<D3D12_INPUT_ELEMENT_DESC> layout = {{"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 0, perVertex, 0},
                                                    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, 8, perVertex, 0}};
    for (uint32_t k = 1; k <= 8; ++k)
        layout.push_back({"TEXCOORD", k, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 16 * (k - 1), perInstance, 1});
    layout.push_back({"TEXCOORD", 9, DXGI_FORMAT_R32G32_FLOAT, 1, 128, perInstance, 1});
    layout.push_back({"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 136, perInstance, 1});
    D3D12_GRAPHICS_PIPELINE_STATE_DESC pso{};
    pso.pRootSignature = fetchRoot.Get();
    const ShaderBytecode vs = Shaders::TextureFetchVS(), ps = Shaders::TextureFetchPS();
    pso.VS = {vs.Data, vs.Size};
    pso.PS = {ps.Data, ps.Size};
    D3D12_RENDER_TARGET_BLEND_DESC& blend = pso.BlendState.RenderTarget[0];
    blend.BlendEnable = TRUE;
    blend.SrcBlend = D3D12_BLEND_SRC_ALPHA;
    blend.DestBlend = D3D12_BLEND_INV_SRC_ALPHA;
    blend.BlendOp = D3D12_BLEND_OP_ADD;
    blend.SrcBlendAlpha = D3D12_BLEND_ONE;
    blend.DestBlendAlpha = D3D12_BLEND_ZERO;
    blend.BlendOpAlpha = D3D12_BLEND_OP_ADD;
    blend.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    pso.SampleMask = 0xFFFFFFFFu;
    pso.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    pso.RasterizerState.CullMode = D3D12_CULL_MODE_NONE;
    pso.RasterizerState.DepthClipEnable = TRUE;
    pso.InputLayout = {layout.data(), static_cast<UINT>(layout.size())};
    pso.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    pso.NumRenderTargets = 1;
    pso.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    pso.SampleDesc.Count = 1;
    ComPtr<ID3D12PipelineState> fetchPipeline;
    CHECK(device->CreateGraphicsPipelineState(&pso, IID_ID3D12PipelineState, fetchPipeline.ReleaseAndGetVoidAddress()));

    const float quad[4][4] = {{-1.2f, 1.2f, -0.1f, -0.1f}, {1.2f, 1.2f, 1.1f, -0.1f}, {1.2f, -1.2f, 1.1f, 1.1f},
                              {-1.2f, -1.2f, -0.1f, 1.1f}};
    const uint16_t indices[6] = {0, 1, 3, 3, 1, 2};
    const auto layers = TextureFetchLayers();
    ComPtr<ID3D12Resource> quadBuffer = Upload(device, quad, sizeof(quad));
    ComPtr<ID3D12Resource> indexBuffer = Upload(device, indices, sizeof(indices));
    ComPtr<ID3D12Resource> layerBuffer = Upload(device, layers.data(), sizeof(layers));
    const D3D12_VERTEX_BUFFER_VIEW views[2] = {{quadBuffer->GetGPUVirtualAddress(), sizeof(quad), 16},
                                               {layerBuffer->GetGPUVirtualAddress(), sizeof(layers), 140}};
    const D3D12_INDEX_BUFFER_VIEW indexView{indexBuffer->GetGPUVirtualAddress(), sizeof(indices), DXGI_FORMAT_R16_UINT};
    uint32_t draws = 1;
    auto fetchPass = [&](ID3D12GraphicsCommandList* list) {
        const float black[4] = {0, 0, 0, 1};
        list->ClearRenderTargetView(bare.Rtv, black, 0, nullptr);
        list->SetGraphicsRootSignature(fetchRoot.Get());
        ID3D12DescriptorHeap* heap = textureHeap.Get();
        list->SetDescriptorHeaps(1, &heap);
        list->SetGraphicsRootDescriptorTable(0, GpuHandle(device, textureHeap.Get(), 0));
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        list->IASetIndexBuffer(&indexView);
        list->IASetVertexBuffers(0, 2, views);
        list->SetPipelineState(fetchPipeline.Get());
        for (uint32_t i = 0; i < draws; ++i) list->DrawIndexedInstanced(6, 8, 0, 0, 0);
    };

    // The compute passes: the instrument's painted source, images of our own.
    CSPostProcessInstrument source;
    CHECK(source.Prepare(kit));
    ComPtr<ID3D12Resource> imageA = Committed(device, D3D12_HEAP_TYPE_DEFAULT,
                                              TextureDesc(512, 256, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS),
                                              D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    ComPtr<ID3D12Resource> imageB = Committed(device, D3D12_HEAP_TYPE_DEFAULT,
                                              TextureDesc(256, 256, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS),
                                              D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
    ComPtr<ID3D12DescriptorHeap> computeHeap = ShaderVisibleHeap(device, 4);
    D3D12_SHADER_RESOURCE_VIEW_DESC srv{};
    srv.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    srv.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    srv.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    srv.Texture2D.MipLevels = 1;
    D3D12_UNORDERED_ACCESS_VIEW_DESC uav{};
    uav.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    uav.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
    device->CreateShaderResourceView(source.Source.Resource.Get(), &srv, CpuHandle(device, computeHeap.Get(), 0));
    device->CreateUnorderedAccessView(imageA.Get(), nullptr, &uav, CpuHandle(device, computeHeap.Get(), 1));
    device->CreateShaderResourceView(imageA.Get(), &srv, CpuHandle(device, computeHeap.Get(), 2));
    device->CreateUnorderedAccessView(imageB.Get(), nullptr, &uav, CpuHandle(device, computeHeap.Get(), 3));
    D3D12_DESCRIPTOR_RANGE in{D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0, 0, 0}, out{D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0, 0, 0};
    D3D12_ROOT_PARAMETER tables[2]{};
    tables[0].ParameterType = tables[1].ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    tables[0].DescriptorTable = {1, &in};
    tables[1].DescriptorTable = {1, &out};
    const D3D12_STATIC_SAMPLER_DESC clamp = Sampler(0, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT,
                                                    D3D12_TEXTURE_ADDRESS_MODE_CLAMP, 0, 0, D3D12_SHADER_VISIBILITY_ALL);
    D3D12_ROOT_SIGNATURE_DESC computeRootDesc{2, tables, 1, &clamp, D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT};
    ComPtr<ID3D12RootSignature> computeRoot = RootSignature(device, computeRootDesc);
    auto computePipeline = [&](ShaderBytecode shader) {
        D3D12_COMPUTE_PIPELINE_STATE_DESC desc{};
        desc.pRootSignature = computeRoot.Get();
        desc.CS = {shader.Data, shader.Size};
        ComPtr<ID3D12PipelineState> pipeline;
        CHECK(device->CreateComputePipelineState(&desc, IID_ID3D12PipelineState, pipeline.ReleaseAndGetVoidAddress()));
        return pipeline;
    };
    ComPtr<ID3D12PipelineState> vertical = computePipeline(Shaders::BlurVerticalCS());
    ComPtr<ID3D12PipelineState> horizontal = computePipeline(Shaders::BlurHorizontalCS());
    D3D12_RESOURCE_STATES imageAState = D3D12_RESOURCE_STATE_UNORDERED_ACCESS;
    auto computePass = [&](ID3D12GraphicsCommandList* list) {
        // Image A back to unordered access inside the span, before the dispatch that writes it.
        TransitionResource(list, imageA.Get(), imageAState, D3D12_RESOURCE_STATE_UNORDERED_ACCESS);
        ID3D12DescriptorHeap* heap = computeHeap.Get();
        list->SetComputeRootSignature(computeRoot.Get());
        list->SetDescriptorHeaps(1, &heap);
        list->SetComputeRootDescriptorTable(0, GpuHandle(device, heap, 0));
        list->SetComputeRootDescriptorTable(1, GpuHandle(device, heap, 1));
        list->SetPipelineState(vertical.Get());
        list->Dispatch(512, 256, 1);
        TransitionResource(list, imageA.Get(), imageAState, D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE);
        list->SetComputeRootSignature(computeRoot.Get());
        list->SetComputeRootDescriptorTable(0, GpuHandle(device, heap, 2));
        list->SetComputeRootDescriptorTable(1, GpuHandle(device, heap, 3));
        list->SetPipelineState(horizontal.Get());
        list->Dispatch(256, 256, 1);
    };

    D3D12_QUERY_DATA_PIPELINE_STATISTICS statistics{};
    bare.Pass(fetchPass, statistics);  // first uses compile the pipelines
    bare.Pass(computePass, statistics);
    std::vector<double> fetchInstrument, fetchBare, computeInstrument, computeBare;
    for (int round = 0; round < rounds; ++round) {
        const InstrumentFigures fetch = RunInstrument(context, u"TextureFetchRate");
        fetchInstrument.push_back(fetch.Value);
        draws = std::max(1u, fetch.DrawCount);
        // The bare loop's value the instrument's way: four passes at its draw count, weighted.
        fetchBare.push_back(FourPassRate([&] {
            const double seconds = bare.Pass(fetchPass, statistics);
            return 8.0 * double(statistics.PSInvocations) / seconds;
        }));

        computeInstrument.push_back(RunInstrument(context, u"ComputeShaderPerformance").Value);
        std::vector<double> values;
        double value = 0;
        for (uint32_t pass = 0; pass < kPostProcessPasses; ++pass) {
            const double seconds = bare.Pass(computePass, statistics);
            if (pass > 0) values.push_back(double(statistics.CSInvocations) / seconds);
        }
        WeightedAverage(values, value);
        computeBare.push_back(value);
        std::printf("round %d: TextureFetchRate %.4g vs %.4g at %u draw(s); ComputeShaderPerformance %.4g vs %.4g\n",
                    round + 1, fetchInstrument.back(), fetchBare.back(), draws, computeInstrument.back(),
                    computeBare.back());
    }
    Report("TextureFetchRate", "texels/s", fetchInstrument, fetchBare);
    Report("ComputeShaderPerformance", "invocations/s", computeInstrument, computeBare);
    painted.Release();
    source.Release();
    return 0;
}
