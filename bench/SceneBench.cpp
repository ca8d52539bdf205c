// 4xAntiAliasPerformance and DepthStencilFillRate against a bare Direct3D 12 loop on the same
// device: its own queue, list, fence and queries, no kit and no calibration, recording the same
// draws (from the objects the instruments prepare) at the instrument's draw count. Rounds
// alternate the registered instrument and the bare loop, so both see the same machine load.
// Prints each round and the median ratio instrument / bare (goal >= 0.95).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <vkd3d_utils.h>

#include "framework/WeightedAverage.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "gpu/instruments/MSAARateInstrument.h"
#include "gpu/instruments/MsaaScene.h"
#include "gpu/instruments/ShadowMapInstrument.h"
#include "gpu/instruments/ShadowScene.h"
#include "gpu/kit/Resources.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;

namespace {

#define CHECK(call)                                                                        \
    do {                                                                                   \
        const HRESULT hr_ = (call);                                                        \
        if (FAILED(hr_)) {                                                                 \
            std::fprintf(stderr, "%s failed: 0x%08x\n", #call, static_cast<unsigned>(hr_)); \
            std::exit(1);                                                                  \
        }                                                                                  \
    } while (0)

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

using Recording = std::function<void(ID3D12GraphicsCommandList*)>;

class BareLoop {
public:
    explicit BareLoop(ID3D12Device* device) {
        D3D12_COMMAND_QUEUE_DESC queue{};
        queue.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
        CHECK(device->CreateCommandQueue(&queue, IID_ID3D12CommandQueue, Queue.ReleaseAndGetVoidAddress()));
        CHECK(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_ID3D12CommandAllocator,
                                             Allocator.ReleaseAndGetVoidAddress()));
        CHECK(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, Allocator.Get(), nullptr,
                                        IID_ID3D12GraphicsCommandList, List.ReleaseAndGetVoidAddress()));
        List->Close();
        CHECK(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, Fence.ReleaseAndGetVoidAddress()));
        Event = vkd3d_create_event();
        D3D12_QUERY_HEAP_DESC timestamps{D3D12_QUERY_HEAP_TYPE_TIMESTAMP, 2, 0};
        CHECK(device->CreateQueryHeap(&timestamps, IID_ID3D12QueryHeap, Timestamps.ReleaseAndGetVoidAddress()));
        D3D12_QUERY_HEAP_DESC statistics{D3D12_QUERY_HEAP_TYPE_PIPELINE_STATISTICS, 1, 0};
        CHECK(device->CreateQueryHeap(&statistics, IID_ID3D12QueryHeap, Statistics.ReleaseAndGetVoidAddress()));
        CHECK(CreateCommittedResource(device, D3D12_HEAP_TYPE_READBACK,
                                      BufferDescription(16 + sizeof(D3D12_QUERY_DATA_PIPELINE_STATISTICS)),
                                      D3D12_RESOURCE_STATE_COPY_DEST, nullptr, Readback));
        CHECK(Queue->GetTimestampFrequency(&Frequency));
    }
    ~BareLoop() { vkd3d_destroy_event(Event); }

    // `before` is recorded ahead of the first timestamp, `timed` between the two, `after` behind.
    double Pass(const Recording& before, const Recording& timed, const Recording& after,
                D3D12_QUERY_DATA_PIPELINE_STATISTICS& statistics) {
        Allocator->Reset();
        List->Reset(Allocator.Get(), nullptr);
        before(List.Get());
        List->BeginQuery(Statistics.Get(), D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0);
        List->EndQuery(Timestamps.Get(), D3D12_QUERY_TYPE_TIMESTAMP, 0);
        timed(List.Get());
        List->EndQuery(Timestamps.Get(), D3D12_QUERY_TYPE_TIMESTAMP, 1);
        List->EndQuery(Statistics.Get(), D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0);
        List->ResolveQueryData(Timestamps.Get(), D3D12_QUERY_TYPE_TIMESTAMP, 0, 2, Readback.Get(), 0);
        List->ResolveQueryData(Statistics.Get(), D3D12_QUERY_TYPE_PIPELINE_STATISTICS, 0, 1, Readback.Get(), 16);
        after(List.Get());
        List->Close();
        ID3D12CommandList* lists[] = {List.Get()};
        Queue->ExecuteCommandLists(1, lists);
        const uint64_t value = ++FenceValue;
        Fence->SetEventOnCompletion(value, Event);
        Queue->Signal(Fence.Get(), value);
        vkd3d_wait_event(Event, VKD3D_INFINITE);
        void* mapped = nullptr;
        CHECK(Readback->Map(0, nullptr, &mapped));
        uint64_t ticks[2];
        std::memcpy(ticks, mapped, 16);
        std::memcpy(&statistics, static_cast<uint8_t*>(mapped) + 16, sizeof(statistics));
        Readback->Unmap(0, nullptr);
        return double(ticks[1] - ticks[0]) / double(Frequency);
    }

private:
    ComPtr<ID3D12CommandQueue> Queue;
    ComPtr<ID3D12CommandAllocator> Allocator;
    ComPtr<ID3D12GraphicsCommandList> List;
    ComPtr<ID3D12Fence> Fence;
    uint64_t FenceValue = 0;
    HANDLE Event = nullptr;
    ComPtr<ID3D12QueryHeap> Timestamps, Statistics;
    ComPtr<ID3D12Resource> Readback;
    uint64_t Frequency = 1;
};

struct InstrumentFigures {
    double Value = 0;
    uint32_t DrawCount = 1;
};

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
    context.Cursor.CurrentTestRun = nullptr;
    if (!run.Samples.empty())
        figures.DrawCount = static_cast<uint32_t>(std::stoul(ToUtf8(run.Samples.back().Parameter).substr(10)));
    return figures;
}

// Four bare passes, condensed as the instrument condenses its four accepted passes.
double BareRate(BareLoop& bare, const std::function<double(BareLoop&)>& pass) {
    std::vector<double> rates;
    for (int i = 0; i < 4; ++i) rates.push_back(pass(bare));
    double average = 0;
    WeightedAverage(rates, average);
    return average;
}

void Compare(QRVContext& context, const char16_t* name, BareLoop& bare,
             const std::function<double(BareLoop&, uint32_t)>& pass, int rounds) {
    pass(bare, 1);  // the bare loop's first pass warms the pipelines up
    std::vector<double> ratios;
    for (int round = 1; round <= rounds; ++round) {
        const InstrumentFigures instrument = RunInstrument(context, name);
        const double bareRate = BareRate(bare, [&](BareLoop& b) { return pass(b, instrument.DrawCount); });
        ratios.push_back(instrument.Value / bareRate);
        std::printf("  %s round %d: instrument %.4g/s at %u draw(s), bare %.4g/s, ratio %.3f\n", ToUtf8(name).c_str(),
                    round, instrument.Value, instrument.DrawCount, bareRate, ratios.back());
    }
    std::printf("%s: instrument / bare loop at the same draw count: %.3f (median of %d rounds; goal >= 0.95)\n",
                ToUtf8(name).c_str(), Median(ratios), rounds);
}

void SetTarget(ID3D12GraphicsCommandList* list, uint32_t size) {
    const D3D12_VIEWPORT viewport{0, 0, float(size), float(size), 0, 1};
    const D3D12_RECT scissor{0, 0, LONG(size), LONG(size)};
    list->RSSetViewports(1, &viewport);
    list->RSSetScissorRects(1, &scissor);
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    QRVContext context;
    context.Desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
    CHECK(context.BuildInstrumentTables());
    CHECK(context.InitialiseSystem());
    std::printf("adapter: %s\n", ToUtf8(context.AdapterGroups[0]->Description).c_str());
    // One instrument run initialises the group's kit; the bare loop shares its device.
    RunInstrument(context, u"DepthStencilFillRate");
    D3DExecutionKit& kit = context.AdapterGroups[0]->Kit;
    BareLoop bare(kit.Device.Get());

    // The depth scene from the objects the instrument prepares, drawn directly.
    ShadowMapInstrument shadow;
    CHECK(shadow.Prepare(kit));
    const D3D12_CPU_DESCRIPTOR_HANDLE depth = shadow.DepthView.Cpu(0);
    // `restate`: every repetition sets the whole state again, as the bundle (recorded with all its
    // state) does at each execution; otherwise the state is set once.
    bool restate = false;
    auto depthPass = [&](BareLoop& loop, uint32_t draws) {
        D3D12_QUERY_DATA_PIPELINE_STATISTICS statistics{};
        const double seconds = loop.Pass(
            [](ID3D12GraphicsCommandList*) {},
            [&](ID3D12GraphicsCommandList* list) {
                SetTarget(list, kShadowMapSize);
                list->ClearDepthStencilView(depth, D3D12_CLEAR_FLAG_DEPTH, 1.0f, 0, 0, nullptr);
                list->OMSetRenderTargets(0, nullptr, FALSE, &depth);
                ID3D12DescriptorHeap* heap = shadow.Descriptors.Heap.Get();
                for (uint32_t i = 0; i < draws; ++i) {
                    if (i == 0 || restate) {
                        list->SetDescriptorHeaps(1, &heap);
                        list->SetGraphicsRootSignature(shadow.RootSignature.Get());
                        list->SetPipelineState(shadow.Pipeline.Get());
                        list->SetGraphicsRootDescriptorTable(0, shadow.Descriptors.Gpu(0));
                    }
                    list->SetGraphicsRootDescriptorTable(1, shadow.Descriptors.Gpu(2));
                    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
                    list->IASetVertexBuffers(0, 1, &shadow.Cube.VertexView);
                    list->IASetIndexBuffer(&shadow.Cube.IndexView);
                    list->DrawIndexedInstanced(kCubeIndexCount, kCubeCount, 0, 0, 0);
                    list->SetGraphicsRootDescriptorTable(1, shadow.Descriptors.Gpu(1));
                    list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP);
                    list->IASetVertexBuffers(0, 1, &shadow.HeightField.VertexView);
                    list->IASetIndexBuffer(&shadow.HeightField.IndexView);
                    list->DrawIndexedInstanced(kHeightFieldIndexCount, kHeightFieldCount, 0, 0, 0);
                }
            },
            [](ID3D12GraphicsCommandList*) {}, statistics);
        return double(statistics.VSInvocations) / seconds;
    };
    std::printf("bare loop setting the state once:\n");
    Compare(context, u"DepthStencilFillRate", bare, depthPass, rounds);
    std::printf("bare loop setting the state at every repetition, as the bundle does:\n");
    restate = true;
    Compare(context, u"DepthStencilFillRate", bare, depthPass, rounds);

    // The anti-aliasing scene at 4 samples, resolved inside the timed span into a target of ours.
    MSAARateInstrument msaa(4);
    CHECK(msaa.Prepare(kit));
    ComPtr<ID3D12Resource> resolved;
    CHECK(CreateCommittedResource(kit.Device.Get(), D3D12_HEAP_TYPE_DEFAULT,
                                  Texture2DDescription(1024, 1024, 1, DXGI_FORMAT_R8G8B8A8_UNORM,
                                                       D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET),
                                  D3D12_RESOURCE_STATE_RESOLVE_DEST, nullptr, resolved));
    ID3D12Resource* target = msaa.Target.Resource.Get();
    D3D12_RESOURCE_STATES targetState = msaa.Target.State;
    const D3D12_CPU_DESCRIPTOR_HANDLE rtv = msaa.Target.RenderTargetViews.Cpu(0);
    auto msaaPass = [&](BareLoop& loop, uint32_t draws) {
        D3D12_QUERY_DATA_PIPELINE_STATISTICS statistics{};
        const double seconds = loop.Pass(
            [&](ID3D12GraphicsCommandList* list) {
                TransitionResource(list, target, targetState, D3D12_RESOURCE_STATE_RENDER_TARGET);
                SetTarget(list, 1024);
                const float clear[4] = {0, 0, 0, 0};
                list->ClearRenderTargetView(rtv, clear, 0, nullptr);
                list->OMSetRenderTargets(1, &rtv, FALSE, nullptr);
            },
            [&](ID3D12GraphicsCommandList* list) {
                list->SetGraphicsRootSignature(msaa.RootSignature.Get());
                ID3D12DescriptorHeap* heap = msaa.Descriptors.Heap.Get();
                list->SetDescriptorHeaps(1, &heap);
                list->SetGraphicsRootDescriptorTable(0, msaa.Descriptors.Gpu(0));
                list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
                list->IASetVertexBuffers(1, 1, &msaa.RotationsView);
                list->SetPipelineState(msaa.OpaquePipeline.Get());
                list->IASetVertexBuffers(0, 1, &msaa.BackgroundView);
                list->DrawInstanced(6, 1, 0, 0);
                list->SetPipelineState(msaa.BlendedPipeline.Get());
                list->IASetVertexBuffers(0, 1, &msaa.TrianglesView);
                for (uint32_t i = 0; i < draws; ++i) list->DrawInstanced(kMsaaTriangleVertices, kMsaaRotations, 0, 0);
                TransitionResource(list, target, targetState, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
                list->ResolveSubresource(resolved.Get(), 0, target, 0, DXGI_FORMAT_R8G8B8A8_UNORM);
            },
            [](ID3D12GraphicsCommandList*) {}, statistics);
        return double(statistics.PSInvocations) / seconds;
    };
    Compare(context, u"4xAntiAliasPerformance", bare, msaaPass, rounds);
    return 0;
}
