// Commands recorded once and executed many times. Where the device's bundles execute, this is a
// Direct3D 12 bundle and ExecuteInto is ExecuteBundle. Some drivers (vkd3d, also the one inside
// wine) accept bundles and drop every draw in them; there the commands are kept here and replayed
// into the direct list at each execution, an emulation of the bundle that draws what it should.
// Which of the two a device gets is found out once per kit, by drawing through a tiny bundle.
#pragma once

#include <cstdint>
#include <variant>
#include <vector>

#include "base/ComPtr.h"
#include "base/HResult.h"
#include "gpu/kit/D3DExecutionKit.h"

namespace QRVNativeInternal {

// Draws one triangle through a bundle into a small target and counts its vertex-shader
// invocations. Records and submits a timed pass on the kit (its time is not used).
HRESULT ProbeBundleExecution(D3DExecutionKit& kit, D3DExecutionKit::BundleSupport& support);

class CommandBundle {
public:
    CommandBundle() = default;
    CommandBundle(const CommandBundle&) = delete;
    CommandBundle& operator=(const CommandBundle&) = delete;

    // Probes the kit's device when nobody has yet; then, where bundles execute, makes the bundle's
    // allocator and list (open for recording). Releases what the record held first.
    HRESULT Create(D3DExecutionKit& kit);
    void Release();
    bool Native() const { return Mode == D3DExecutionKit::BundleSupport::Native; }

    // Recording, between Create and Close. Like a bundle, the record holds no reference to the
    // objects it names: they must outlive every execution.
    void SetGraphicsRootSignature(ID3D12RootSignature* root);
    void SetDescriptorHeap(ID3D12DescriptorHeap* heap);
    void SetGraphicsRootDescriptorTable(uint32_t parameter, D3D12_GPU_DESCRIPTOR_HANDLE table);
    void SetPipelineState(ID3D12PipelineState* pipeline);
    void IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY topology);
    void IASetVertexBuffer(uint32_t slot, const D3D12_VERTEX_BUFFER_VIEW& view);
    void IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW& view);
    void DrawInstanced(uint32_t vertices, uint32_t instances, uint32_t firstVertex, uint32_t firstInstance);
    void DrawIndexedInstanced(uint32_t indices, uint32_t instances, uint32_t firstIndex, int32_t baseVertex,
                              uint32_t firstInstance);
    // Ends the recording (closes the native bundle).
    HRESULT Close();

    // Native: ExecuteBundle on `list`; replayed: the recorded commands, in order, into `list`.
    void ExecuteInto(ID3D12GraphicsCommandList* list);

    // How often the bundle was recorded (closed) and executed since Create.
    uint32_t Recordings = 0;
    uint32_t Executions = 0;

    D3DExecutionKit::BundleSupport Mode = D3DExecutionKit::BundleSupport::Unknown;
    ComPtr<ID3D12CommandAllocator> Allocator;
    ComPtr<ID3D12GraphicsCommandList> List;

private:
    struct RootSignature { ID3D12RootSignature* Root; };
    struct DescriptorHeap { ID3D12DescriptorHeap* Heap; };
    struct RootTable { uint32_t Parameter; D3D12_GPU_DESCRIPTOR_HANDLE Table; };
    struct Pipeline { ID3D12PipelineState* State; };
    struct Topology { D3D12_PRIMITIVE_TOPOLOGY Value; };
    struct VertexBuffer { uint32_t Slot; D3D12_VERTEX_BUFFER_VIEW View; };
    struct IndexBuffer { D3D12_INDEX_BUFFER_VIEW View; };
    struct Draw { uint32_t Vertices, Instances, FirstVertex, FirstInstance; };
    struct DrawIndexed { uint32_t Indices, Instances, FirstIndex; int32_t BaseVertex; uint32_t FirstInstance; };
    using Command = std::variant<RootSignature, DescriptorHeap, RootTable, Pipeline, Topology, VertexBuffer,
                                 IndexBuffer, Draw, DrawIndexed>;

    static void Apply(ID3D12GraphicsCommandList* list, const Command& command);
    void Record(const Command& command);

    std::vector<Command> Commands;
};

}  // namespace QRVNativeInternal
