/*
 * Times recorded GPU work on a private Direct3D 12 queue and runs registered instruments, so the
 * benchmarks can compare the two. BareLoop::Pass records a list, executes it, blocks on a fence
 * and turns two timestamps into seconds; the pass's counters travel through the same readback
 * buffer. TargetLoop wraps the caller's recording with the binding of its own render target and
 * then goes through that same path. All passes of one loop share one allocator, list and buffer,
 * so they run strictly one after another. RunInstrument takes the other route, through the first
 * adapter group, and returns the value, draw count and samples.
 */
#include "BareLoop.h"

#include <algorithm>
#include <cstring>
#include <string>

#include <vkd3d_utils.h>

#include "framework/WeightedAverage.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/Resources.h"
#include "interface/QRVContext.h"

namespace QRVBench {

// Takes its own copy, so sorting leaves the caller's order alone. The input must hold at least one
// value. An even count yields the upper of the two middle values: 4 values give index 2, the third
// smallest.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

double FourPassRate(const std::function<double()>& pass) {
    std::vector<double> rates;
    for (int i = 0; i < 4; ++i) rates.push_back(pass());
    double average = 0;
    WeightedAverage(rates, average);
    return average;
}

ComPtr<ID3D12Resource> Committed(ID3D12Device* device, D3D12_HEAP_TYPE type, const D3D12_RESOURCE_DESC& desc,
                                 D3D12_RESOURCE_STATES state) {
    ComPtr<ID3D12Resource> resource;
    CHECK(CreateCommittedResource(device, type, desc, state, nullptr, resource));
    return resource;
}

ComPtr<ID3D12Resource> Upload(ID3D12Device* device, const void* data, size_t size) {
    ComPtr<ID3D12Resource> buffer;
    CHECK(CreateUploadBuffer(device, data, size, buffer));
    return buffer;
}

ComPtr<ID3D12RootSignature> RootSignature(ID3D12Device* device, const D3D12_ROOT_SIGNATURE_DESC& desc) {
    ComPtr<ID3D12RootSignature> root;
    CHECK(CreateRootSignature(device, desc, root));
    return root;
}

BareLoop::BareLoop(ID3D12Device* device) {
    D3D12_COMMAND_QUEUE_DESC queue{};
    // Queue, allocator and list must agree on the type, and draws need a direct one.
    queue.Type = D3D12_COMMAND_LIST_TYPE_DIRECT;
    CHECK(device->CreateCommandQueue(&queue, IID_ID3D12CommandQueue, Queue.ReleaseAndGetVoidAddress()));
    CHECK(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, IID_ID3D12CommandAllocator,
                                         Allocator.ReleaseAndGetVoidAddress()));
    CHECK(device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, Allocator.Get(), nullptr,
                                    IID_ID3D12GraphicsCommandList, List.ReleaseAndGetVoidAddress()));
    // A new list starts out open for recording, while Pass begins with a Reset, which needs a
    // closed list.
    List->Close();
    CHECK(device->CreateFence(0, D3D12_FENCE_FLAG_NONE, IID_ID3D12Fence, Fence.ReleaseAndGetVoidAddress()));
    Event = vkd3d_create_event();
    D3D12_QUERY_HEAP_DESC timestamps{D3D12_QUERY_HEAP_TYPE_TIMESTAMP, 2, 0};
    CHECK(device->CreateQueryHeap(&timestamps, IID_ID3D12QueryHeap, Timestamps.ReleaseAndGetVoidAddress()));
    D3D12_QUERY_HEAP_DESC statistics{D3D12_QUERY_HEAP_TYPE_PIPELINE_STATISTICS, 1, 0};
    CHECK(device->CreateQueryHeap(&statistics, IID_ID3D12QueryHeap, Statistics.ReleaseAndGetVoidAddress()));
    // Layout: two 8-byte ticks at offsets 0 and 8, then the statistics from offset 16. Pass uses
    // the same offsets when it resolves and copies, so they must change together.
    Readback = Committed(device, D3D12_HEAP_TYPE_READBACK,
                         BufferDescription(16 + sizeof(D3D12_QUERY_DATA_PIPELINE_STATISTICS)),
                         D3D12_RESOURCE_STATE_COPY_DEST);
    CHECK(Queue->GetTimestampFrequency(&Frequency));
}

BareLoop::~BareLoop() { vkd3d_destroy_event(Event); }

double BareLoop::Pass(const Recording& before, const Recording& timed, const Recording& after,
                      D3D12_QUERY_DATA_PIPELINE_STATISTICS& statistics) {
    // Resetting the allocator is allowed only once the GPU has finished with its commands; the
    // fence wait at the end of the previous Pass ensures that.
    Allocator->Reset();
    List->Reset(Allocator.Get(), nullptr);
    before(List.Get());
    // The statistics query encloses both timestamps and opens after `before`, so draws recorded in
    // `before` or `after` are not counted. Timestamps have no begin; each is a single EndQuery.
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
    // Each pass waits for a value not used before. The fence starts at 0, so the first pass waits
    // for 1 and the second for 2, and an earlier signal cannot end a later wait.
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
    // The ticks are subtracted as integers, before the conversion, so large counter values lose no
    // precision. At a frequency of 1,000,000, a difference of 5,000 ticks gives 0.005 s.
    return static_cast<double>(ticks[1] - ticks[0]) / static_cast<double>(Frequency);
}

TargetLoop::TargetLoop(ID3D12Device* device) : BareLoop(device) {
    // Created directly in the render target state, so the passes need no barrier before drawing.
    Target = Committed(device, D3D12_HEAP_TYPE_DEFAULT,
                       Texture2DDescription(1024, 1024, 1, DXGI_FORMAT_R8G8B8A8_UNORM,
                                            D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET),
                       D3D12_RESOURCE_STATE_RENDER_TARGET);
    D3D12_DESCRIPTOR_HEAP_DESC rtv{};
    rtv.Type = D3D12_DESCRIPTOR_HEAP_TYPE_RTV;
    rtv.NumDescriptors = 1;
    CHECK(device->CreateDescriptorHeap(&rtv, IID_ID3D12DescriptorHeap, RtvHeap.ReleaseAndGetVoidAddress()));
    RtvHeap->GetCPUDescriptorHandleForHeapStart(&Rtv);
    device->CreateRenderTargetView(Target.Get(), nullptr, Rtv);
}

double TargetLoop::Pass(const Recording& timed, D3D12_QUERY_DATA_PIPELINE_STATISTICS& statistics) {
    return Pass([](ID3D12GraphicsCommandList*) {}, timed, statistics);
}

double TargetLoop::Pass(const Recording& before, const Recording& timed,
                        D3D12_QUERY_DATA_PIPELINE_STATISTICS& statistics) {
    // The qualified name is needed because the overloads here hide the base's four-argument Pass.
    // Binding is repeated in every pass because resetting the list drops its state.
    return BareLoop::Pass(
        [&](ID3D12GraphicsCommandList* list) {
            const D3D12_VIEWPORT viewport{0, 0, 1024, 1024, 0, 1};
            const D3D12_RECT scissor{0, 0, 1024, 1024};
            list->RSSetViewports(1, &viewport);
            list->RSSetScissorRects(1, &scissor);
            list->OMSetRenderTargets(1, &Rtv, FALSE, nullptr);
            before(list);
        },
        timed, [](ID3D12GraphicsCommandList*) {}, statistics);
}

InstrumentFigures RunInstrument(QRVContext& context, const char16_t* name, uint32_t drawsWithoutPasses) {
    D3DAdapterInstrumentGroup& group = *context.AdapterGroups[0];
    context.CurrentGroup = &group;
    // Drops the value and instrument kept under this name, so an earlier run's entries are not
    // there when RunTest starts.
    group.Values.erase(name);
    group.Instruments.erase(name);
    TestRun run;
    // The cursor points at a local, so it must be cleared before this function returns. A failing
    // RunTest exits the process and never gets that far.
    context.Cursor.CurrentTestRun = &run;
    TestSpec test;
    test.Name = name;
    InstrumentFigures figures;
    CHECK(group.RunTest(context, test, figures.Value));
    context.Cursor.CurrentTestRun = nullptr;
    // The last sample's parameter is read from its eleventh character on, so ten characters
    // followed by "8" give 8. Shorter text, or no number at that point, makes substr or stoul
    // throw. This has to come before the samples are moved out below.
    figures.DrawCount = run.Samples.empty()
                            ? drawsWithoutPasses
                            : static_cast<uint32_t>(std::stoul(ToUtf8(run.Samples.back().Parameter).substr(10)));
    figures.Samples = std::move(run.Samples);
    return figures;
}

}  // namespace QRVBench
