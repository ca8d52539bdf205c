// The GPU instruments against a bare Direct3D 12 loop of our own on the same physical device:
// no kit, no calibration, the same pipeline, the same draws and the same counter over GPU time.
// Prints, per instrument: each round's passes, the ratio to the bare loop at the instrument's draw
// count (rounds alternate the two), and the ratio to the best rate of a bare sweep over draw counts.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <vkd3d_utils.h>

#include "framework/WeightedAverage.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "gpu/AdapterDiscovery.h"
#include "gpu/instruments/SphereScene.h"
#include "interface/QRVContext.h"
#include "platform/DisplayAdapters.h"
#include "ShaderCatalogue.h"

using namespace QRVNativeInternal;

namespace {

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

#define CHECK(call)                                                                        \
    do {                                                                                   \
        const HRESULT hr_ = (call);                                                        \
        if (FAILED(hr_)) {                                                                 \
            std::fprintf(stderr, "%s failed: 0x%08x\n", #call, static_cast<unsigned>(hr_)); \
            std::exit(1);                                                                  \
        }                                                                                  \
    } while (0)

D3D12_HEAP_PROPERTIES Heap(D3D12_HEAP_TYPE type) {
    D3D12_HEAP_PROPERTIES heap{};
    heap.Type = type;
    heap.CreationNodeMask = heap.VisibleNodeMask = 1;
    return heap;
}

D3D12_RESOURCE_DESC Buffer(uint64_t size) {
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    desc.Width = size;
    desc.Height = desc.DepthOrArraySize = desc.MipLevels = 1;
    desc.SampleDesc.Count = 1;
    desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    return desc;
}

ComPtr<ID3D12Resource> Upload(ID3D12Device* device, const void* data, size_t size) {
    ComPtr<ID3D12Resource> buffer;
    const D3D12_HEAP_PROPERTIES heap = Heap(D3D12_HEAP_TYPE_UPLOAD);
    const D3D12_RESOURCE_DESC desc = Buffer(size);
    CHECK(device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr,
                                          IID_ID3D12Resource, buffer.ReleaseAndGetVoidAddress()));
    void* mapped = nullptr;
    CHECK(buffer->Map(0, nullptr, &mapped));
    std::memcpy(mapped, data, size);
    buffer->Unmap(0, nullptr);
    return buffer;
}

// The bare loop: one queue, one list, one 1024 × 1024 target, a timestamp pair and a statistics
// query around the draws, a fence wait after every pass.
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

        D3D12_RESOURCE_DESC target{};
        target.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
        target.Width = target.Height = 1024;
        target.DepthOrArraySize = target.MipLevels = 1;
        target.Format = DXGI_FORMAT_R8G8B8A8_UNORM;
        target.SampleDesc.Count = 1;
        target.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
        const D3D12_HEAP_PROPERTIES heap = Heap(D3D12_HEAP_TYPE_DEFAULT);
        CHECK(Device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &target, D3D12_RESOURCE_STATE_RENDER_TARGET,
                                              nullptr, IID_ID3D12Resource, Target.ReleaseAndGetVoidAddress()));
        D3D12_DESCRIPTOR_HEAP_DESC rtvHeap{};
        rtvHeap.Type = D3D12_DESCRIPTOR_HEAP_TYPE_RTV;
        rtvHeap.NumDescriptors = 1;
        CHECK(Device->CreateDescriptorHeap(&rtvHeap, IID_ID3D12DescriptorHeap, RtvHeap.ReleaseAndGetVoidAddress()));
        RtvHeap->GetCPUDescriptorHandleForHeapStart(&Rtv);
        Device->CreateRenderTargetView(Target.Get(), nullptr, Rtv);

        D3D12_QUERY_HEAP_DESC timestamps{};
        timestamps.Type = D3D12_QUERY_HEAP_TYPE_TIMESTAMP;
        timestamps.Count = 2;
        CHECK(Device->CreateQueryHeap(&timestamps, IID_ID3D12QueryHeap, Timestamps.ReleaseAndGetVoidAddress()));
        D3D12_QUERY_HEAP_DESC statistics{};
        statistics.Type = D3D12_QUERY_HEAP_TYPE_PIPELINE_STATISTICS;
        statistics.Count = 1;
        CHECK(Device->CreateQueryHeap(&statistics, IID_ID3D12QueryHeap, Statistics.ReleaseAndGetVoidAddress()));
        const D3D12_HEAP_PROPERTIES readback = Heap(D3D12_HEAP_TYPE_READBACK);
        const D3D12_RESOURCE_DESC readbackDesc = Buffer(16 + sizeof(D3D12_QUERY_DATA_PIPELINE_STATISTICS));
        CHECK(Device->CreateCommittedResource(&readback, D3D12_HEAP_FLAG_NONE, &readbackDesc,
                                              D3D12_RESOURCE_STATE_COPY_DEST, nullptr, IID_ID3D12Resource,
                                              Readback.ReleaseAndGetVoidAddress()));
        CHECK(Queue->GetTimestampFrequency(&Frequency));
    }
    ~BareLoop() { vkd3d_destroy_event(Event); }

    // Seconds of `draws` repetitions of `draw` after `setup`; `statistics` gets the pass's counters.
    double Pass(uint32_t draws, const std::function<void(ID3D12GraphicsCommandList*)>& setup,
                const std::function<void(ID3D12GraphicsCommandList*)>& draw,
                D3D12_QUERY_DATA_PIPELINE_STATISTICS& statistics) {
        Allocator->Reset();
        List->Reset(Allocator.Get(), nullptr);
        const D3D12_VIEWPORT viewport{0, 0, 1024, 1024, 0, 1};
        const D3D12_RECT scissor{0, 0, 1024, 1024};
        List->RSSetViewports(1, &viewport);
        List->RSSetScissorRects(1, &scissor);
        List->OMSetRenderTargets(1, &Rtv, FALSE, nullptr);
        List->BeginQuery(Statistics.Get(), D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0);
        List->EndQuery(Timestamps.Get(), D3D12_QUERY_TYPE_TIMESTAMP, 0);
        setup(List.Get());
        for (uint32_t i = 0; i < draws; ++i) draw(List.Get());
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

ComPtr<ID3D12RootSignature> InputLayoutRootSignature(ID3D12Device* device) {
    D3D12_ROOT_SIGNATURE_DESC desc{};
    desc.Flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT;
    ComPtr<ID3DBlob> blob, error;
    CHECK(D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1, blob.ReleaseAndGetAddressOf(),
                                      error.ReleaseAndGetAddressOf()));
    ComPtr<ID3D12RootSignature> rootSignature;
    CHECK(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), IID_ID3D12RootSignature,
                                      rootSignature.ReleaseAndGetVoidAddress()));
    return rootSignature;
}

ComPtr<ID3D12PipelineState> Pipeline(ID3D12Device* device, ID3D12RootSignature* rootSignature, ShaderBytecode vs,
                                     ShaderBytecode ps, const D3D12_INPUT_ELEMENT_DESC* layout, uint32_t elements,
                                     D3D12_CULL_MODE cull) {
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
    desc.pRootSignature = rootSignature;
    desc.VS = {vs.Data, vs.Size};
    desc.PS = {ps.Data, ps.Size};
    desc.BlendState.RenderTarget[0].RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    desc.SampleMask = 0xFFFFFFFFu;
    desc.RasterizerState.FillMode = D3D12_FILL_MODE_SOLID;
    desc.RasterizerState.CullMode = cull;
    desc.RasterizerState.DepthClipEnable = TRUE;
    desc.InputLayout = {layout, elements};
    desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    desc.NumRenderTargets = 1;
    desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.SampleDesc.Count = 1;
    ComPtr<ID3D12PipelineState> pipeline;
    CHECK(device->CreateGraphicsPipelineState(&desc, IID_ID3D12PipelineState, pipeline.ReleaseAndGetVoidAddress()));
    return pipeline;
}

// One bare workload: its pipeline and draw, and which counter its value divides.
struct Workload {
    std::function<void(ID3D12GraphicsCommandList*)> Setup, Draw;
    bool CountsPixels = true;
};

double Rate(const D3D12_QUERY_DATA_PIPELINE_STATISTICS& s, bool pixels, double seconds) {
    return static_cast<double>(pixels ? s.PSInvocations : s.VSInvocations) / seconds;
}

struct InstrumentFigures {
    double Value = 0;
    uint32_t DrawCount = 0;
};

// The registered instrument through a group of the discovered adapter, as a profile run calls it
// (a fresh instrument each time; the kit stays initialised).
InstrumentFigures RunInstrument(QRVContext& context, const char16_t* name, int round) {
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
    context.Cursor.CurrentTestRun = nullptr;
    std::string passes;
    for (const Sample& sample : run.Samples) {
        char text[96];
        std::snprintf(text, sizeof(text), " %s:%.1fms:%.3g", ToUtf8(sample.Parameter).c_str() + 10, sample.Duration * 1e3,
                      sample.Value);
        passes += text;
    }
    std::printf("  %s round %d: %.4g/s; passes (draws:ms:value)%s\n", ToUtf8(name).c_str(), round, figures.Value,
                passes.c_str());
    if (!run.Samples.empty())
        figures.DrawCount = static_cast<uint32_t>(std::stoul(ToUtf8(run.Samples.back().Parameter).substr(10)));
    return figures;
}

// Four bare passes at `draws`, condensed as the instrument condenses its four accepted passes.
double BareRate(BareLoop& bare, const Workload& work, uint32_t draws) {
    D3D12_QUERY_DATA_PIPELINE_STATISTICS statistics{};
    std::vector<double> rates;
    for (int i = 0; i < 4; ++i) {
        const double seconds = bare.Pass(draws, work.Setup, work.Draw, statistics);
        rates.push_back(Rate(statistics, work.CountsPixels, seconds));
    }
    double average = 0;
    WeightedAverage(rates, average);
    return average;
}

// Rounds alternate the instrument and the bare loop, so that both see the same machine load.
void Compare(QRVContext& context, const char16_t* name, BareLoop& bare, const Workload& work, int rounds) {
    D3D12_QUERY_DATA_PIPELINE_STATISTICS statistics{};
    bare.Pass(1, work.Setup, work.Draw, statistics);  // the bare loop's own first draw builds its pipeline
    std::vector<double> values, ratios;
    uint32_t drawCount = 0;
    for (int round = 1; round <= rounds; ++round) {
        const InstrumentFigures instrument = RunInstrument(context, name, round);
        const double bareRate = BareRate(bare, work, instrument.DrawCount);
        values.push_back(instrument.Value);
        ratios.push_back(instrument.Value / bareRate);
        drawCount = instrument.DrawCount;
    }
    double best = 0;
    uint32_t bestCount = 0;
    for (uint32_t count : {1u, 2u, 4u, 8u}) {
        const double rate = BareRate(bare, work, count);
        if (rate > best) best = rate, bestCount = count;
    }
    const double value = Median(values);
    std::printf("%s: instrument %.4g/s (median of %d, last at %u draw(s)); best bare rate %.4g/s at %u draws\n",
                ToUtf8(name).c_str(), value, rounds, drawCount, best, bestCount);
    std::printf("  instrument / bare loop at the same draw count: %.3f (median of the rounds' ratios; goal >= 0.97)\n",
                Median(ratios));
    std::printf("  instrument / best bare rate of the sweep:      %.3f\n", value / best);
}

}  // namespace

int main(int argc, char** argv) {
    const int repeats = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QRVContext context;
    context.Desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
    CHECK(context.BuildInstrumentTables());
    CHECK(context.InitialiseSystem());
    std::printf("adapter: %s\n", ToUtf8(context.AdapterGroups[0]->Description).c_str());

    std::shared_ptr<Platform::DisplayFactory> factory;
    std::unique_ptr<Platform::DisplayAdapter> adapter;
    CHECK(Platform::CreateDisplayFactory(factory));
    CHECK(factory->EnumAdapters(0, adapter));
    ComPtr<ID3D12Device> device;
    CHECK(adapter->CreateDevice(D3D_FEATURE_LEVEL_11_0, device));
    BareLoop bare(device.Get());
    ComPtr<ID3D12RootSignature> rootSignature = InputLayoutRootSignature(device.Get());

    // Pixel fill: the full-screen quad, 256 instances a draw.
    const float quad[6][7] = {{1, 1, 0, 1, 0, 0, 1},   {1, -1, 0, 0, 1, 0, 1},  {-1, 1, 0, 0, 0, 1, 1},
                              {-1, 1, 0, 0, 0, 1, 1},  {1, -1, 0, 0, 1, 0, 1},  {-1, -1, 0, 1, 0, 0, 1}};
    const D3D12_INPUT_ELEMENT_DESC fillLayout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};
    ComPtr<ID3D12PipelineState> fill = Pipeline(device.Get(), rootSignature.Get(), Shaders::FillVS(),
                                                Shaders::FillColorPS(), fillLayout, 2, D3D12_CULL_MODE_BACK);
    ComPtr<ID3D12Resource> quadBuffer = Upload(device.Get(), quad, sizeof(quad));
    D3D12_VERTEX_BUFFER_VIEW quadView{quadBuffer->GetGPUVirtualAddress(), sizeof(quad), 28};
    Workload pixels;
    pixels.Setup = [&](ID3D12GraphicsCommandList* list) {
        list->SetGraphicsRootSignature(rootSignature.Get());
        list->SetPipelineState(fill.Get());
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        list->IASetVertexBuffers(0, 1, &quadView);
    };
    pixels.Draw = [](ID3D12GraphicsCommandList* list) { list->DrawInstanced(6, 256, 0, 0); };
    Compare(context, u"PixelFillRate", bare, pixels, repeats);

    // Vertex throughput: 128 dented spheres, clipped away entirely.
    const SphereMesh sphere = BuildSphere();
    const std::vector<SphereInstance> instances = BuildSphereInstances();
    ComPtr<ID3D12Resource> vertices = Upload(device.Get(), sphere.Vertices.data(), sphere.Vertices.size() * sizeof(SphereVertex));
    ComPtr<ID3D12Resource> indices = Upload(device.Get(), sphere.Indices.data(), sphere.Indices.size() * sizeof(uint16_t));
    ComPtr<ID3D12Resource> instanceBuffer = Upload(device.Get(), instances.data(), instances.size() * sizeof(SphereInstance));
    const D3D12_INPUT_ELEMENT_DESC sphereLayout[] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, 12, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 0, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
        {"TEXCOORD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 16, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
        {"TEXCOORD", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 32, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
        {"TEXCOORD", 3, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 48, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
        {"TEXCOORD", 4, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 64, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1}};
    ComPtr<ID3D12PipelineState> deform = Pipeline(device.Get(), rootSignature.Get(), Shaders::VertexDeformVS(),
                                                  Shaders::VertexColorPS(), sphereLayout, 7, D3D12_CULL_MODE_NONE);
    const D3D12_VERTEX_BUFFER_VIEW sphereViews[2] = {
        {vertices->GetGPUVirtualAddress(), static_cast<UINT>(sphere.Vertices.size() * sizeof(SphereVertex)), 16},
        {instanceBuffer->GetGPUVirtualAddress(), static_cast<UINT>(instances.size() * sizeof(SphereInstance)), 80}};
    const D3D12_INDEX_BUFFER_VIEW indexView{indices->GetGPUVirtualAddress(),
                                            static_cast<UINT>(sphere.Indices.size() * sizeof(uint16_t)), DXGI_FORMAT_R16_UINT};
    Workload vertexWork;
    vertexWork.CountsPixels = false;
    vertexWork.Setup = [&](ID3D12GraphicsCommandList* list) {
        list->SetGraphicsRootSignature(rootSignature.Get());
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        list->SetPipelineState(deform.Get());
        list->IASetIndexBuffer(&indexView);
        list->IASetVertexBuffers(0, 2, sphereViews);
    };
    vertexWork.Draw = [](ID3D12GraphicsCommandList* list) { list->DrawIndexedInstanced(kSphereIndexCount, kSphereInstanceCount, 0, 0, 0); };
    Compare(context, u"VertexThroughput", bare, vertexWork, repeats);
    return 0;
}
