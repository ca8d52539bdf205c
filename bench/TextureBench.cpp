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

#include <vkd3d_utils.h>

#include "framework/WeightedAverage.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "gpu/instruments/CSPostProcessInstrument.h"
#include "gpu/instruments/TextureFetchRateInstrument.h"
#include "interface/QRVContext.h"
#include "ShaderCatalogue.h"

using namespace QRVNativeInternal;

namespace {

#define CHECK(call)                                                                          \
    do {                                                                                     \
        const HRESULT hr_ = (call);                                                          \
        if (FAILED(hr_)) {                                                                   \
            std::fprintf(stderr, "%s failed: 0x%08x\n", #call, static_cast<unsigned>(hr_));  \
            std::exit(1);                                                                    \
        }                                                                                    \
    } while (0)

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

D3D12_HEAP_PROPERTIES Heap(D3D12_HEAP_TYPE type) {
    D3D12_HEAP_PROPERTIES heap{};
    heap.Type = type;
    heap.CreationNodeMask = heap.VisibleNodeMask = 1;
    return heap;
}

ComPtr<ID3D12Resource> Committed(ID3D12Device* device, D3D12_HEAP_TYPE type, const D3D12_RESOURCE_DESC& desc,
                                 D3D12_RESOURCE_STATES state) {
    const D3D12_HEAP_PROPERTIES heap = Heap(type);
    ComPtr<ID3D12Resource> resource;
    CHECK(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, nullptr, IID_ID3D12Resource,
                                          resource.ReleaseAndGetVoidAddress()));
    return resource;
}

D3D12_RESOURCE_DESC BufferDesc(uint64_t size) {
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    desc.Width = size;
    desc.Height = desc.DepthOrArraySize = desc.MipLevels = 1;
    desc.SampleDesc.Count = 1;
    desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    return desc;
}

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

ComPtr<ID3D12Resource> Upload(ID3D12Device* device, const void* data, size_t size) {
    ComPtr<ID3D12Resource> buffer = Committed(device, D3D12_HEAP_TYPE_UPLOAD, BufferDesc(size),
                                              D3D12_RESOURCE_STATE_GENERIC_READ);
    void* mapped = nullptr;
    CHECK(buffer->Map(0, nullptr, &mapped));
    std::memcpy(mapped, data, size);
    buffer->Unmap(0, nullptr);
    return buffer;
}

ComPtr<ID3D12RootSignature> RootSignature(ID3D12Device* device, const D3D12_ROOT_SIGNATURE_DESC& desc) {
    ComPtr<ID3DBlob> blob, error;
    CHECK(D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, blob.ReleaseAndGetAddressOf(),
                                      error.ReleaseAndGetAddressOf()));
    ComPtr<ID3D12RootSignature> root;
    CHECK(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_ID3D12RootSignature,
                                      root.ReleaseAndGetVoidAddress()));
    return root;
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

// One queue, one list, a 1024 × 1024 target, a timestamp pair and a statistics query around the
// work, a fence wait after every pass.
class BareLoop {
public:
    explicit BareLoop(ID3D12Device* device) : Device(device) {
        D3D12_COMMAND_QUEUE_DESC queue{};
        queue.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
        CHECK(Device->CreateCommandQueue(&queue, IID_ID3D12CommandQueue, Queue.ReleaseAndGetVoidAddress()));
        CHECK(Device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_ID3D12CommandAllocator,
                                             Allocator.ReleaseAndGetVoidAddress()));
        CHECK(Device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, Allocator.Get(), nullptr,
                                        IID_ID3D12GraphicsCommandList, List.ReleaseAndGetVoidAddress()));
        List->Close();
        CHECK(Device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, Fence.ReleaseAndGetVoidAddress()));
        Event = vkd3d_create_event();
        Target = Committed(Device, D3D12_HEAP_TYPE_DEFAULT, TextureDesc(1024, 1024, D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET),
                           D3D12_RESOURCE_STATE_RENDER_TARGET);
        D3D12_DESCRIPTOR_HEAP_DESC rtv{};
        rtv.Type = D3D12_DESCRIPTOR_HEAP_TYPE_RTV;
        rtv.NumDescriptors = 1;
        CHECK(Device->CreateDescriptorHeap(&rtv, IID_ID3D12DescriptorHeap, RtvHeap.ReleaseAndGetVoidAddress()));
        RtvHeap->GetCPUDescriptorHandleForHeapStart(&Rtv);
        Device->CreateRenderTargetView(Target.Get(), nullptr, Rtv);
        D3D12_QUERY_HEAP_DESC timestamps{D3D12_QUERY_HEAP_TYPE_TIMESTAMP, 2, 0};
        CHECK(Device->CreateQueryHeap(&timestamps, IID_ID3D12QueryHeap, Timestamps.ReleaseAndGetVoidAddress()));
        D3D12_QUERY_HEAP_DESC statistics{D3D12_QUERY_HEAP_TYPE_PIPELINE_STATISTICS, 1, 0};
        CHECK(Device->CreateQueryHeap(&statistics, IID_ID3D12QueryHeap, Statistics.ReleaseAndGetVoidAddress()));
        Readback = Committed(Device, D3D12_HEAP_TYPE_READBACK, BufferDesc(16 + sizeof(D3D12_QUERY_DATA_PIPELINE_STATISTICS)),
                             D3D12_RESOURCE_STATE_COPY_DEST);
        CHECK(Queue->GetTimestampFrequency(&Frequency));
    }
    ~BareLoop() { vkd3d_destroy_event(Event); }

    // GPU seconds of `work`, recorded between the queries; `statistics` gets the pass's counters.
    double Pass(const std::function<void(ID3D12GraphicsCommandList*)>& work, D3D12_QUERY_DATA_PIPELINE_STATISTICS& statistics) {
        Allocator->Reset();
        List->Reset(Allocator.Get(), nullptr);
        const D3D12_VIEWPORT viewport{0, 0, 1024, 1024, 0, 1};
        const D3D12_RECT scissor{0, 0, 1024, 1024};
        List->RSSetViewports(1, &viewport);
        List->RSSetScissorRects(1, &scissor);
        List->OMSetRenderTargets(1, &Rtv, FALSE, nullptr);
        List->BeginQuery(Statistics.Get(), D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0);
        List->EndQuery(Timestamps.Get(), D3D12_QUERY_TYPE_TIMESTAMP, 0);
        work(List.Get());
        List->EndQuery(Timestamps.Get(), D3D12_QUERY_TYPE_TIMESTAMP, 1);
        List->EndQuery(Statistics.Get(), D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0);
        List->ResolveQueryData(Timestamps.Get(), D3D12_QUERY_TYPE_TIMESTAMP, 0, 2, Readback.Get(), 0);
        List->ResolveQueryData(Statistics.Get(), D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0, 1, Readback.Get(), 16);
        List->Close();
        ID3D12CommandList* lists[] = {List.Get()};
        Queue->ExecuteCommandLists(1, lists);
        const uint64_t value = ++FenceValue;
        Fence->SetEventOnCompletion(value, Event);
        Queue->Signal(Fence.Get(), value);
        vkd3d_wait_event(Event, VKD3D_INFINITE);
        void* mapped = nullptr;
        const D3D12_RANGE range{0, 16 + sizeof(statistics)};
        CHECK(Readback->Map(0, &range, &mapped));
        uint64_t ticks[2];
        std::memcpy(ticks, mapped, 16);
        std::memcpy(&statistics, static_cast<uint8_t*>(mapped) + 16, sizeof(statistics));
        Readback->Unmap(0, nullptr);
        return static_cast<double>(ticks[1] - ticks[0]) / static_cast<double>(Frequency);
    }

    ID3D12Device* Device;
    ComPtr<ID3D12CommandQueue> Queue;
    ComPtr<ID3D12CommandAllocator> Allocator;
    ComPtr<ID3D12GraphicsCommandList> List;
    ComPtr<ID3D12Fence> Fence;
    uint64_t FenceValue = 0;
    HANDLE Event = nullptr;
    ComPtr<ID3D12Resource> Target;
    ComPtr<ID3D12DescriptorHeap> RtvHeap;
    D3D12_CPU_DESCRIPTOR_HANDLE Rtv{};
    ComPtr<ID3D12QueryHeap> Timestamps, Statistics;
    ComPtr<ID3D12Resource> Readback;
    uint64_t Frequency = 1;
};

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

struct InstrumentFigures {
    double Value = 0;
    uint32_t DrawCount = 0;
};

// The registered instrument through the adapter's group, as a profile run calls it.
InstrumentFigures RunInstrument(QRVContext& context, const char16_t* name) {
    D3DAdapterInstrumentGroup& group = *context.AdapterGroups[0];
    context.CurrentGroup = &group;
    group.Values.erase(name);
    group.Instruments.erase(name);
    TestRun run;
    context.Cursor.CurrentTestRun = &run;
    TestSpec test;
    test.Name = name;
    InstrumentFigures figures;
    CHECK(group.RunTest(context, test, figures.Value));
    if (!run.Samples.empty())
        figures.DrawCount = static_cast<uint32_t>(std::stoul(ToUtf8(run.Samples.back().Parameter).substr(10)));
    context.Cursor.CurrentTestRun = nullptr;
    return figures;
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
    BareLoop bare(device);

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
    auto computePass = [&](ID3D12GraphicsCommandList* list) {
        ID3D12DescriptorHeap* heap = computeHeap.Get();
        list->SetComputeRootSignature(computeRoot.Get());
        list->SetDescriptorHeaps(1, &heap);
        list->SetComputeRootDescriptorTable(0, GpuHandle(device, heap, 0));
        list->SetComputeRootDescriptorTable(1, GpuHandle(device, heap, 1));
        list->SetPipelineState(vertical.Get());
        list->Dispatch(512, 256, 1);
        D3D12_RESOURCE_BARRIER barrier{};
        barrier.Transition = {imageA.Get(), D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, D3D12_RESOURCE_STATE_UNORDERED_ACCESS,
                              D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE};
        list->ResourceBarrier(1, &barrier);
        list->SetComputeRootSignature(computeRoot.Get());
        list->SetComputeRootDescriptorTable(0, GpuHandle(device, heap, 2));
        list->SetComputeRootDescriptorTable(1, GpuHandle(device, heap, 3));
        list->SetPipelineState(horizontal.Get());
        list->Dispatch(256, 256, 1);
        std::swap(barrier.Transition.StateBefore, barrier.Transition.StateAfter);
        list->ResourceBarrier(1, &barrier);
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
        std::vector<double> values;
        for (int pass = 0; pass < 4; ++pass) {
            const double seconds = bare.Pass(fetchPass, statistics);
            values.push_back(8.0 * double(statistics.PSInvocations) / seconds);
        }
        double value = 0;
        WeightedAverage(values, value);
        fetchBare.push_back(value);

        computeInstrument.push_back(RunInstrument(context, u"ComputeShaderPerformance").Value);
        values.clear();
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
