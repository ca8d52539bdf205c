/*
 * Records a sequence of graphics commands once and plays it into a direct list as often as needed.
 * Create fixes the mode from the answer cached in the kit, probing the device if there is none
 * yet. The Set, IASet and Draw methods pass through Record, which writes into the open bundle or
 * appends to Commands; Close ends the recording and ExecuteInto plays it. Apply turns a stored
 * command into a list call in both modes, so a bundle and its replay issue the same calls with the
 * same arguments.
 */
#include "gpu/kit/CommandBundle.h"

#include <type_traits>

#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/RenderTarget.h"
#include "ShaderCatalogue.h"

namespace QRVNativeInternal {

using BundleSupport = D3DExecutionKit::BundleSupport;

namespace {

// The list comes back open, so recording can start without a Reset. It records into the
// allocator's memory, so the allocator has to live as long as the list is used.
HRESULT CreateBundleList(ID3D12Device* device, ComPtr<ID3D12CommandAllocator>& allocator,
                         ComPtr<ID3D12GraphicsCommandList>& list) {
    HRESULT hr = device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_BUNDLE, QRV_IID(ID3D12CommandAllocator),
                                                reinterpret_cast<void**>(allocator.ReleaseAndGetAddressOf()));
    if (SUCCEEDED(hr))
        hr = device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_BUNDLE, allocator.Get(), nullptr,
                                       QRV_IID(ID3D12GraphicsCommandList),
                                       reinterpret_cast<void**>(list.ReleaseAndGetAddressOf()));
    return hr;
}

}  // namespace

HRESULT ProbeBundleExecution(D3DExecutionKit& kit, BundleSupport& support) {
    ID3D12Device* device = kit.Device.Get();
    RenderTarget target;
    HRESULT hr = target.Create(kit, 16, 16, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, false);
    ComPtr<ID3D12RootSignature> root;
    if (SUCCEEDED(hr)) hr = CreateRootSignature(device, RootSignatureDescription(), root);
    ComPtr<ID3D12PipelineState> pipeline;
    if (SUCCEEDED(hr))
        hr = CreateGraphicsPipeline(
            device, GraphicsPipelineDescription(root.Get(), Shaders::BundleTriangleVS(), Shaders::BundleColorPS(), {}),
            pipeline);
    ComPtr<ID3D12CommandAllocator> allocator;
    ComPtr<ID3D12GraphicsCommandList> bundle;
    // A failed creation is a failure, whatever it creates: only a driver that accepts a bundle and
    // then draws nothing of it gets the emulation.
    if (SUCCEEDED(hr)) hr = CreateBundleList(device, allocator, bundle);
    if (FAILED(hr)) return hr;
    bundle->SetGraphicsRootSignature(root.Get());
    // A bundle inherits neither the pipeline state nor the topology of the calling list, so it has
    // to set both itself.
    bundle->SetPipelineState(pipeline.Get());
    bundle->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
    bundle->DrawInstanced(3, 1, 0, 0);
    hr = bundle->Close();
    if (FAILED(hr)) return hr;

    const ClearColour clear{{0, 0, 0, 0}};
    kit.BeginTimedPass(&target, &clear);
    kit.List()->SetGraphicsRootSignature(root.Get());
    kit.List()->ExecuteBundle(bundle.Get());
    // Closing the queries here makes the statistics available on return. The returned seconds are
    // dropped, so a failed wait shows only in WaitStatus.
    kit.SubmitTimed(true);
    if (FAILED(kit.WaitStatus)) return kit.WaitStatus;
    // The pass issues no other draw: one triangle run through the vertex shader counts 3
    // invocations, a dropped one 0.
    support = kit.PipelineStatistics.VSInvocations >= 3 ? BundleSupport::Native : BundleSupport::Replayed;
    return S_OK;
}

void CommandBundle::Release() {
    List.Reset();
    Allocator.Reset();
    Commands.clear();
    Commands.shrink_to_fit();
    Recordings = 0;
    Executions = 0;
    // With Mode Unknown, Native() is false, so Record cannot reach for the list just released.
    Mode = BundleSupport::Unknown;
}

HRESULT CommandBundle::Create(D3DExecutionKit& kit) {
    Release();
    // The answer is stored only when the probe succeeds, so a failed probe is repeated by the next
    // Create. The probe resets the kit's command list, which must therefore be closed at the first
    // Create on a kit.
    if (kit.Bundles == BundleSupport::Unknown) {
        BundleSupport found = BundleSupport::Unknown;
        const HRESULT hr = ProbeBundleExecution(kit, found);
        if (FAILED(hr)) return hr;
        kit.Bundles = found;
    }
    Mode = kit.Bundles;
    // Replaying needs no Direct3D objects: Allocator and List stay null, and Release has already
    // emptied Commands.
    if (!Native()) return S_OK;
    const HRESULT hr = CreateBundleList(kit.Device.Get(), Allocator, List);
    if (FAILED(hr)) {
        List.Reset();
        Allocator.Reset();
    }
    return hr;
}

void CommandBundle::Apply(ID3D12GraphicsCommandList* list, const Command& command) {
    std::visit(
        [list](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, RootSignature>) {
                list->SetGraphicsRootSignature(c.Root);
            } else if constexpr (std::is_same_v<T, DescriptorHeap>) {
                ID3D12DescriptorHeap* heaps[] = {c.Heap};
                list->SetDescriptorHeaps(1, heaps);
            } else if constexpr (std::is_same_v<T, RootTable>) {
                list->SetGraphicsRootDescriptorTable(c.Parameter, c.Table);
            } else if constexpr (std::is_same_v<T, Pipeline>) {
                list->SetPipelineState(c.State);
            } else if constexpr (std::is_same_v<T, Topology>) {
                list->IASetPrimitiveTopology(c.Value);
            } else if constexpr (std::is_same_v<T, VertexBuffer>) {
                list->IASetVertexBuffers(c.Slot, 1, &c.View);
            } else if constexpr (std::is_same_v<T, IndexBuffer>) {
                list->IASetIndexBuffer(&c.View);
            } else if constexpr (std::is_same_v<T, Draw>) {
                list->DrawInstanced(c.Vertices, c.Instances, c.FirstVertex, c.FirstInstance);
            } else {
                // The last branch takes DrawIndexed. A new alternative in Command needs a branch
                // of its own above, or it lands here.
                list->DrawIndexedInstanced(c.Indices, c.Instances, c.FirstIndex, c.BaseVertex, c.FirstInstance);
            }
        },
        command);
}

// A native command gives no status here; a recording error surfaces at Close. A replayed one is
// stored by value, so views and handles may be temporaries.
void CommandBundle::Record(const Command& command) {
    if (Native())
        Apply(List.Get(), command);
    else
        Commands.push_back(command);
}

void CommandBundle::SetGraphicsRootSignature(ID3D12RootSignature* root) { Record(RootSignature{root}); }
void CommandBundle::SetDescriptorHeap(ID3D12DescriptorHeap* heap) { Record(DescriptorHeap{heap}); }
// The table refers to the root signature and heap in force when it is set, so record those two
// first; both modes keep the recorded order.
void CommandBundle::SetGraphicsRootDescriptorTable(uint32_t parameter, D3D12_GPU_DESCRIPTOR_HANDLE table) {
    Record(RootTable{parameter, table});
}
void CommandBundle::SetPipelineState(ID3D12PipelineState* pipeline) { Record(Pipeline{pipeline}); }
void CommandBundle::IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY topology) { Record(Topology{topology}); }
void CommandBundle::IASetVertexBuffer(uint32_t slot, const D3D12_VERTEX_BUFFER_VIEW& view) {
    Record(VertexBuffer{slot, view});
}
void CommandBundle::IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW& view) { Record(IndexBuffer{view}); }
void CommandBundle::DrawInstanced(uint32_t vertices, uint32_t instances, uint32_t firstVertex,
                                  uint32_t firstInstance) {
    Record(Draw{vertices, instances, firstVertex, firstInstance});
}
void CommandBundle::DrawIndexedInstanced(uint32_t indices, uint32_t instances, uint32_t firstIndex,
                                         int32_t baseVertex, uint32_t firstInstance) {
    Record(DrawIndexed{indices, instances, firstIndex, baseVertex, firstInstance});
}

// A native list accepts no commands after this; a new recording starts with Create.
HRESULT CommandBundle::Close() {
    ++Recordings;
    return Native() ? List->Close() : S_OK;
}

// With 5 recorded commands and 10 executions, a native bundle costs 10 calls on the list, a replay
// 50.
void CommandBundle::ExecuteInto(ID3D12GraphicsCommandList* list) {
    ++Executions;
    if (Native()) {
        list->ExecuteBundle(List.Get());
        return;
    }
    for (const Command& command : Commands) Apply(list, command);
}

}  // namespace QRVNativeInternal
