// Direct3D 12 interfaces whose every method (IUnknown's aside) does nothing: a failing status,
// zeros, or no effect. A stand-in overrides only what it answers. Written out from vkd3d's
// declarations, in their order.
#pragma once

#include "base/D3D12Headers.h"

namespace QRVNativeInternal::Testing {
// ID3D12Object's methods, doing nothing, beneath any interface derived from it.
template <class Interface>
class QuietObject : public Interface {
public:
    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* data_size, void* data) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT data_size, const void* data) override {
        return E_NOTIMPL;
    }
    // Takes no reference on `data`, so the caller's object keeps the count it had.
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* data) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetName(const WCHAR* name) override { return E_NOTIMPL; }
};

// ID3D12DeviceChild's too.
template <class Interface>
class QuietChild : public QuietObject<Interface> {
public:
    HRESULT STDMETHODCALLTYPE GetDevice(REFIID riid, void** device) override { return E_NOTIMPL; }
};

// Every method of ID3D12Device beyond IUnknown, doing nothing.
class QuietDevice : public QuietObject<ID3D12Device> {
public:
    // Zero, although a real device has at least one node. The order of the overrides in this class
    // is for the reader only: the vtable layout comes from the interface, and `override` turns a
    // signature that differs into a compile error.
    UINT STDMETHODCALLTYPE GetNodeCount() override { return {}; }
    // This and the other creation methods below return a failure without writing the out pointer.
    // Callers must start with a null pointer and check the status; a pointer left uninitialised
    // stays that way.
    HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid,
                                                 void** command_queue) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid,
                                                     void** command_allocator) override {
        return E_NOTIMPL;
    }
    // The description is not looked at, so an invalid one and a valid one fail alike. A test of
    // what the caller fills in needs an override that inspects `desc`.
    HRESULT STDMETHODCALLTYPE CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                          void** pipeline_state) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                         void** pipeline_state) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateCommandList(UINT node_mask, D3D12_COMMAND_LIST_TYPE type,
                                                ID3D12CommandAllocator* command_allocator,
                                                ID3D12PipelineState* initial_pipeline_state, REFIID riid,
                                                void** command_list) override {
        return E_NOTIMPL;
    }
    // `feature_data` carries input as well as output, and it keeps what the caller put in. Code
    // that ignores the status would read its own request back as the answer.
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D12_FEATURE feature, void* feature_data,
                                                  UINT feature_data_size) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid,
                                                   void** descriptor_heap) override {
        return E_NOTIMPL;
    }
    // A stride of zero makes all descriptors of a heap share one address: start + 5 * 0 is still
    // start. Override it together with the heap's start handles when a test must tell slots apart.
    UINT STDMETHODCALLTYPE GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE descriptor_heap_type) override {
        return {};
    }
    HRESULT STDMETHODCALLTYPE CreateRootSignature(UINT node_mask, const void* bytecode, SIZE_T bytecode_length,
                                                  REFIID riid, void** root_signature) override {
        return E_NOTIMPL;
    }
    // With no status to return, the view methods cannot report that nothing was written. A test
    // that cares which views were made has to record them in an override.
    void STDMETHODCALLTYPE CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE descriptor) override {}
    void STDMETHODCALLTYPE CreateShaderResourceView(ID3D12Resource* resource,
                                                    const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE descriptor) override {}
    // `counter_resource` is optional in Direct3D 12, so an override must expect null there.
    void STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D12Resource* resource, ID3D12Resource* counter_resource,
                                                     const D3D12_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                     D3D12_CPU_DESCRIPTOR_HANDLE descriptor) override {}
    void STDMETHODCALLTYPE CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC* desc,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE descriptor) override {}
    void STDMETHODCALLTYPE CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC* desc,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE descriptor) override {}
    void STDMETHODCALLTYPE CreateSampler(const D3D12_SAMPLER_DESC* desc,
                                         D3D12_CPU_DESCRIPTOR_HANDLE descriptor) override {}
    // The range sizes may be null in Direct3D 12, which means one descriptor per range. An
    // override that walks the ranges has to allow for that.
    void STDMETHODCALLTYPE CopyDescriptors(UINT dst_descriptor_range_count,
                                           const D3D12_CPU_DESCRIPTOR_HANDLE* dst_descriptor_range_offsets,
                                           const UINT* dst_descriptor_range_sizes, UINT src_descriptor_range_count,
                                           const D3D12_CPU_DESCRIPTOR_HANDLE* src_descriptor_range_offsets,
                                           const UINT* src_descriptor_range_sizes,
                                           D3D12_DESCRIPTOR_HEAP_TYPE descriptor_heap_type) override {}
    void STDMETHODCALLTYPE CopyDescriptorsSimple(UINT descriptor_count,
                                                 const D3D12_CPU_DESCRIPTOR_HANDLE dst_descriptor_range_offset,
                                                 const D3D12_CPU_DESCRIPTOR_HANDLE src_descriptor_range_offset,
                                                 D3D12_DESCRIPTOR_HEAP_TYPE descriptor_heap_type) override {}
    // `__ret` is written unconditionally and must point to a struct; the same address is returned
    // so that the call can be used as an expression. Size and alignment are both 0, which differs
    // from the all-ones size a real device uses to report an invalid description.
    D3D12_RESOURCE_ALLOCATION_INFO* STDMETHODCALLTYPE
    GetResourceAllocationInfo(D3D12_RESOURCE_ALLOCATION_INFO* __ret, UINT visible_mask, UINT reource_desc_count,
                              const D3D12_RESOURCE_DESC* resource_descs) override {
        *__ret = {};
        return __ret;
    }
    // Zeroes the whole struct. Its heap type of 0 is none of the D3D12_HEAP_TYPE values, which
    // begin at 1, so the result is not fit to be passed on to a creation call.
    D3D12_HEAP_PROPERTIES* STDMETHODCALLTYPE GetCustomHeapProperties(D3D12_HEAP_PROPERTIES* __ret, UINT node_mask,
                                                                     D3D12_HEAP_TYPE heap_type) override {
        *__ret = {};
        return __ret;
    }
    HRESULT STDMETHODCALLTYPE CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap_properties,
                                                      D3D12_HEAP_FLAGS heap_flags, const D3D12_RESOURCE_DESC* desc,
                                                      D3D12_RESOURCE_STATES initial_state,
                                                      const D3D12_CLEAR_VALUE* optimized_clear_value, REFIID riid,
                                                      void** resource) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateHeap(const D3D12_HEAP_DESC* desc, REFIID riid, void** heap) override {
        return E_NOTIMPL;
    }
    // Neither the heap nor the offset is checked, so alignment and overlap rules have to be tested
    // in an override.
    HRESULT STDMETHODCALLTYPE CreatePlacedResource(ID3D12Heap* heap, UINT64 heap_offset,
                                                   const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES initial_state,
                                                   const D3D12_CLEAR_VALUE* optimized_clear_value, REFIID riid,
                                                   void** resource) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE CreateReservedResource(const D3D12_RESOURCE_DESC* desc,
                                                     D3D12_RESOURCE_STATES initial_state,
                                                     const D3D12_CLEAR_VALUE* optimized_clear_value, REFIID riid,
                                                     void** resource) override {
        return E_NOTIMPL;
    }
    // `handle` is not written, so there is nothing for the caller to close.
    HRESULT STDMETHODCALLTYPE CreateSharedHandle(ID3D12DeviceChild* object, const SECURITY_ATTRIBUTES* attributes,
                                                 DWORD access, const WCHAR* name, HANDLE* handle) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE OpenSharedHandle(HANDLE handle, REFIID riid, void** object) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenSharedHandleByName(const WCHAR* name, DWORD access, HANDLE* handle) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE MakeResident(UINT object_count, ID3D12Pageable* const* objects) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Evict(UINT object_count, ID3D12Pageable* const* objects) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateFence(UINT64 initial_value, D3D12_FENCE_FLAGS flags, REFIID riid,
                                          void** fence) override {
        return E_NOTIMPL;
    }
    // A healthy device answers S_OK, so code that polls this takes a quiet device for a removed
    // one. Override it when the device is meant to look alive.
    HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override { return E_NOTIMPL; }
    void STDMETHODCALLTYPE GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first_sub_resource,
                                                 UINT sub_resource_count, UINT64 base_offset,
                                                 D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* row_count,
                                                 UINT64* row_size, UINT64* total_bytes) override {}
    HRESULT STDMETHODCALLTYPE CreateQueryHeap(const D3D12_QUERY_HEAP_DESC* desc, REFIID riid, void** heap) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetStablePowerState(BOOL enable) override { return E_NOTIMPL; }
    // `root_signature` is needed only for signatures that change root arguments, so an override
    // may be given null.
    HRESULT STDMETHODCALLTYPE CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC* desc,
                                                     ID3D12RootSignature* root_signature, REFIID riid,
                                                     void** command_signature) override {
        return E_NOTIMPL;
    }
    // `sub_resource_tiling_count` is both input and output and keeps the caller's value, which may
    // then look like the number of entries filled in.
    void STDMETHODCALLTYPE GetResourceTiling(ID3D12Resource* resource, UINT* total_tile_count,
                                             D3D12_PACKED_MIP_INFO* packed_mip_info,
                                             D3D12_TILE_SHAPE* standard_tile_shape, UINT* sub_resource_tiling_count,
                                             UINT first_sub_resource_tiling,
                                             D3D12_SUBRESOURCE_TILING* sub_resource_tilings) override {}
    // An all-zero identifier, the same for every quiet device, so adapters cannot be told apart by
    // it.
    LUID* STDMETHODCALLTYPE GetAdapterLuid(LUID* __ret) override {
        *__ret = {};
        return __ret;
    }
};

// Every method of ID3D12GraphicsCommandList beyond IUnknown, doing nothing.
class QuietGraphicsCommandList : public QuietChild<ID3D12GraphicsCommandList> {
public:
    // Zero is D3D12_COMMAND_LIST_TYPE_DIRECT, so a quiet list presents itself as a direct one.
    // Override this for a compute, copy or bundle list.
    D3D12_COMMAND_LIST_TYPE STDMETHODCALLTYPE GetType() override { return {}; }
    HRESULT STDMETHODCALLTYPE Close() override { return E_NOTIMPL; }
    // Code that reuses a list for the next frame calls this after resetting the allocator, so both
    // need a successful answer for the frame to begin.
    HRESULT STDMETHODCALLTYPE Reset(ID3D12CommandAllocator* allocator, ID3D12PipelineState* initial_state) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE ClearState(ID3D12PipelineState* pipeline_state) override { return E_NOTIMPL; }
    // The draw and dispatch calls are dropped without being counted. A test that asserts how much
    // was drawn overrides them and keeps its own tally.
    void STDMETHODCALLTYPE DrawInstanced(UINT vertex_count_per_instance, UINT instance_count,
                                         UINT start_vertex_location, UINT start_instance_location) override {}
    void STDMETHODCALLTYPE DrawIndexedInstanced(UINT index_count_per_instance, UINT instance_count,
                                                UINT start_vertex_location, INT base_vertex_location,
                                                UINT start_instance_location) override {}
    void STDMETHODCALLTYPE Dispatch(UINT x, UINT u, UINT z) override {}
    void STDMETHODCALLTYPE CopyBufferRegion(ID3D12Resource* dst_buffer, UINT64 dst_offset, ID3D12Resource* src_buffer,
                                            UINT64 src_offset, UINT64 byte_count) override {}
    // A null `src_box` means the whole source subresource in Direct3D 12; an override that works
    // out the copied area has to handle that case.
    void STDMETHODCALLTYPE CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* dst, UINT dst_x, UINT dst_y, UINT dst_z,
                                             const D3D12_TEXTURE_COPY_LOCATION* src,
                                             const D3D12_BOX* src_box) override {}
    void STDMETHODCALLTYPE CopyResource(ID3D12Resource* dst_resource, ID3D12Resource* src_resource) override {}
    void STDMETHODCALLTYPE CopyTiles(ID3D12Resource* tiled_resource,
                                     const D3D12_TILED_RESOURCE_COORDINATE* tile_region_start_coordinate,
                                     const D3D12_TILE_REGION_SIZE* tile_region_size, ID3D12Resource* buffer,
                                     UINT64 buffer_offset, D3D12_TILE_COPY_FLAGS flags) override {}
    void STDMETHODCALLTYPE ResolveSubresource(ID3D12Resource* dst_resource, UINT dst_sub_resource,
                                              ID3D12Resource* src_resource, UINT src_sub_resource,
                                              DXGI_FORMAT format) override {}
    void STDMETHODCALLTYPE IASetPrimitiveTopology(D3D12_PRIMITIVE_TOPOLOGY primitive_topology) override {}
    // The array belongs to the caller and may be gone after the call, so an override that wants to
    // keep the viewports must copy them. The same goes for the scissor rectangles.
    void STDMETHODCALLTYPE RSSetViewports(UINT viewport_count, const D3D12_VIEWPORT* viewports) override {}
    void STDMETHODCALLTYPE RSSetScissorRects(UINT rect_count, const D3D12_RECT* rects) override {}
    void STDMETHODCALLTYPE OMSetBlendFactor(const FLOAT blend_factor[4]) override {}
    void STDMETHODCALLTYPE OMSetStencilRef(UINT stencil_ref) override {}
    void STDMETHODCALLTYPE SetPipelineState(ID3D12PipelineState* pipeline_state) override {}
    // States are not tracked, so a wrong or missing transition goes unnoticed. An override that
    // follows them should switch on each barrier's Type before reading the union, since only the
    // transition form has before and after states.
    void STDMETHODCALLTYPE ResourceBarrier(UINT barrier_count, const D3D12_RESOURCE_BARRIER* barriers) override {}
    void STDMETHODCALLTYPE ExecuteBundle(ID3D12GraphicsCommandList* command_list) override {}
    // Takes no references on the heaps, just as a real list leaves their lifetime to the caller.
    void STDMETHODCALLTYPE SetDescriptorHeaps(UINT heap_count, ID3D12DescriptorHeap* const* heaps) override {}
    void STDMETHODCALLTYPE SetComputeRootSignature(ID3D12RootSignature* root_signature) override {}
    void STDMETHODCALLTYPE SetGraphicsRootSignature(ID3D12RootSignature* root_signature) override {}
    void STDMETHODCALLTYPE SetComputeRootDescriptorTable(UINT root_parameter_index,
                                                         D3D12_GPU_DESCRIPTOR_HANDLE base_descriptor) override {}
    void STDMETHODCALLTYPE SetGraphicsRootDescriptorTable(UINT root_parameter_index,
                                                          D3D12_GPU_DESCRIPTOR_HANDLE base_descriptor) override {}
    void STDMETHODCALLTYPE SetComputeRoot32BitConstant(UINT root_parameter_index, UINT data, UINT dst_offset) override {
    }
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstant(UINT root_parameter_index, UINT data,
                                                        UINT dst_offset) override {}
    // An override has to copy `constant_count` 32-bit values out of `data` during the call: 4
    // constants are 16 bytes. Callers commonly pass a local struct that does not survive it.
    void STDMETHODCALLTYPE SetComputeRoot32BitConstants(UINT root_parameter_index, UINT constant_count,
                                                        const void* data, UINT dst_offset) override {}
    void STDMETHODCALLTYPE SetGraphicsRoot32BitConstants(UINT root_parameter_index, UINT constant_count,
                                                         const void* data, UINT dst_offset) override {}
    void STDMETHODCALLTYPE SetComputeRootConstantBufferView(UINT root_parameter_index,
                                                            D3D12_GPU_VIRTUAL_ADDRESS address) override {}
    void STDMETHODCALLTYPE SetGraphicsRootConstantBufferView(UINT root_parameter_index,
                                                             D3D12_GPU_VIRTUAL_ADDRESS address) override {}
    void STDMETHODCALLTYPE SetComputeRootShaderResourceView(UINT root_parameter_index,
                                                            D3D12_GPU_VIRTUAL_ADDRESS address) override {}
    void STDMETHODCALLTYPE SetGraphicsRootShaderResourceView(UINT root_parameter_index,
                                                             D3D12_GPU_VIRTUAL_ADDRESS address) override {}
    void STDMETHODCALLTYPE SetComputeRootUnorderedAccessView(UINT root_parameter_index,
                                                             D3D12_GPU_VIRTUAL_ADDRESS address) override {}
    void STDMETHODCALLTYPE SetGraphicsRootUnorderedAccessView(UINT root_parameter_index,
                                                              D3D12_GPU_VIRTUAL_ADDRESS address) override {}
    // `view` may be null, which unbinds the index buffer, so an override must test it before
    // reading.
    void STDMETHODCALLTYPE IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* view) override {}
    void STDMETHODCALLTYPE IASetVertexBuffers(UINT start_slot, UINT view_count,
                                              const D3D12_VERTEX_BUFFER_VIEW* views) override {}
    void STDMETHODCALLTYPE SOSetTargets(UINT start_slot, UINT view_count,
                                        const D3D12_STREAM_OUTPUT_BUFFER_VIEW* views) override {}
    // When `single_descriptor_handle` is true, the array holds one handle that starts a contiguous
    // range; otherwise it holds one handle per target. An override that reads 3 handles in the
    // first case would run past the end. The depth handle may be null.
    void STDMETHODCALLTYPE OMSetRenderTargets(UINT render_target_descriptor_count,
                                              const D3D12_CPU_DESCRIPTOR_HANDLE* render_target_descriptors,
                                              BOOL single_descriptor_handle,
                                              const D3D12_CPU_DESCRIPTOR_HANDLE* depth_stencil_descriptor) override {}
    // Clears change nothing, so pixels read back afterwards do not show the clear colour or depth.
    void STDMETHODCALLTYPE ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE dsv, D3D12_CLEAR_FLAGS flags, FLOAT depth,
                                                 UINT8 stencil, UINT rect_count, const D3D12_RECT* rects) override {}
    void STDMETHODCALLTYPE ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE rtv, const FLOAT color[4], UINT rect_count,
                                                 const D3D12_RECT* rects) override {}
    // The GPU and CPU handles name the same view, one in a shader-visible heap and one not. With
    // both heap starts at zero they cannot be told apart here.
    void STDMETHODCALLTYPE ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE gpu_handle,
                                                        D3D12_CPU_DESCRIPTOR_HANDLE cpu_handle,
                                                        ID3D12Resource* resource, const UINT values[4], UINT rect_count,
                                                        const D3D12_RECT* rects) override {}
    void STDMETHODCALLTYPE ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE gpu_handle,
                                                         D3D12_CPU_DESCRIPTOR_HANDLE cpu_handle,
                                                         ID3D12Resource* resource, const float values[4],
                                                         UINT rect_count, const D3D12_RECT* rects) override {}
    void STDMETHODCALLTYPE DiscardResource(ID3D12Resource* resource, const D3D12_DISCARD_REGION* region) override {}
    // Timestamps use EndQuery alone, so an override that pairs begins with ends must make an
    // exception for that query type.
    void STDMETHODCALLTYPE BeginQuery(ID3D12QueryHeap* heap, D3D12_QUERY_TYPE type, UINT index) override {}
    void STDMETHODCALLTYPE EndQuery(ID3D12QueryHeap* heap, D3D12_QUERY_TYPE type, UINT index) override {}
    void STDMETHODCALLTYPE ResolveQueryData(ID3D12QueryHeap* heap, D3D12_QUERY_TYPE type, UINT start_index,
                                            UINT query_count, ID3D12Resource* dst_buffer,
                                            UINT64 aligned_dst_buffer_offset) override {}
    void STDMETHODCALLTYPE SetPredication(ID3D12Resource* buffer, UINT64 aligned_buffer_offset,
                                          D3D12_PREDICATION_OP operation) override {}
    void STDMETHODCALLTYPE SetMarker(UINT metadata, const void* data, UINT size) override {}
    // Nesting is not tracked, so an EndEvent without a BeginEvent passes silently.
    void STDMETHODCALLTYPE BeginEvent(UINT metadata, const void* data, UINT size) override {}
    void STDMETHODCALLTYPE EndEvent() override {}
    // `count_buffer` may be null, in which case `max_command_count` is the exact number of
    // commands; an override that counts them needs both cases.
    void STDMETHODCALLTYPE ExecuteIndirect(ID3D12CommandSignature* command_signature, UINT max_command_count,
                                           ID3D12Resource* arg_buffer, UINT64 arg_buffer_offset,
                                           ID3D12Resource* count_buffer, UINT64 count_buffer_offset) override {}
};

// Every method of ID3D12CommandQueue beyond IUnknown, doing nothing.
class QuietCommandQueue : public QuietChild<ID3D12CommandQueue> {
public:
    // Several of the array parameters are optional in Direct3D 12, so an override must check them
    // for null before walking the regions or ranges.
    void STDMETHODCALLTYPE UpdateTileMappings(ID3D12Resource* resource, UINT region_count,
                                              const D3D12_TILED_RESOURCE_COORDINATE* region_start_coordinates,
                                              const D3D12_TILE_REGION_SIZE* region_sizes, UINT range_count,
                                              const D3D12_TILE_RANGE_FLAGS* range_flags, UINT* heap_range_offsets,
                                              UINT* range_tile_counts, D3D12_TILE_MAPPING_FLAGS flags) override {}
    void STDMETHODCALLTYPE CopyTileMappings(ID3D12Resource* dst_resource,
                                            const D3D12_TILED_RESOURCE_COORDINATE* dst_region_start_coordinate,
                                            ID3D12Resource* src_resource,
                                            const D3D12_TILED_RESOURCE_COORDINATE* src_region_start_coordinate,
                                            const D3D12_TILE_REGION_SIZE* region_size,
                                            D3D12_TILE_MAPPING_FLAGS flags) override {}
    void STDMETHODCALLTYPE ExecuteCommandLists(UINT command_list_count,
                                               ID3D12CommandList* const* command_lists) override {}
    void STDMETHODCALLTYPE SetMarker(UINT metadata, const void* data, UINT size) override {}
    void STDMETHODCALLTYPE BeginEvent(UINT metadata, const void* data, UINT size) override {}
    void STDMETHODCALLTYPE EndEvent() override {}
    HRESULT STDMETHODCALLTYPE Signal(ID3D12Fence* fence, UINT64 value) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Wait(ID3D12Fence* fence, UINT64 value) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetTimestampFrequency(UINT64* frequency) override { return E_NOTIMPL; }
    // Both timestamps stay unwritten, so a caller must not relate GPU and CPU time after this
    // failure.
    HRESULT STDMETHODCALLTYPE GetClockCalibration(UINT64* gpu_timestamp, UINT64* cpu_timestamp) override {
        return E_NOTIMPL;
    }
    // The zeroed description reads as a direct queue of normal priority, because both of those
    // constants are 0.
    D3D12_COMMAND_QUEUE_DESC* STDMETHODCALLTYPE GetDesc(D3D12_COMMAND_QUEUE_DESC* __ret) override {
        *__ret = {};
        return __ret;
    }
};

// Every method of ID3D12CommandAllocator beyond IUnknown, doing nothing.
class QuietCommandAllocator : public QuietChild<ID3D12CommandAllocator> {
public:
    // Fails just as a real allocator may while its commands are still running, so callers take
    // their error path; override it when frames should be recorded repeatedly.
    HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
};

// Every method of ID3D12Fence beyond IUnknown, doing nothing.
class QuietFence : public QuietChild<ID3D12Fence> {
public:
    // Stays at 0, so a loop that polls for 1 or more would never end. Override this together with
    // Signal, so that the value signalled is the value reported.
    UINT64 STDMETHODCALLTYPE GetCompletedValue() override { return {}; }
    // The event is not set. A caller that ignored the failure and waited on it without a timeout
    // would block forever.
    HRESULT STDMETHODCALLTYPE SetEventOnCompletion(UINT64 value, HANDLE event) override { return E_NOTIMPL; }
    // Signals from the CPU do not raise the completed value either.
    HRESULT STDMETHODCALLTYPE Signal(UINT64 value) override { return E_NOTIMPL; }
};

// Every method of ID3D12QueryHeap beyond IUnknown, doing nothing.
class QuietQueryHeap : public QuietChild<ID3D12QueryHeap> {
public:
};

// Every method of ID3D12Resource beyond IUnknown, doing nothing.
class QuietResource : public QuietChild<ID3D12Resource> {
public:
    HRESULT STDMETHODCALLTYPE Map(UINT sub_resource, const D3D12_RANGE* read_range, void** data) override {
        return E_NOTIMPL;
    }
    void STDMETHODCALLTYPE Unmap(UINT sub_resource, const D3D12_RANGE* written_range) override {}
    // Dimension and format both read as UNKNOWN, with zero width and height. Code that derives row
    // pitches or mip counts from the description needs an override with real figures.
    D3D12_RESOURCE_DESC* STDMETHODCALLTYPE GetDesc(D3D12_RESOURCE_DESC* __ret) override {
        *__ret = {};
        return __ret;
    }
    D3D12_GPU_VIRTUAL_ADDRESS STDMETHODCALLTYPE GetGPUVirtualAddress() override { return {}; }
    HRESULT STDMETHODCALLTYPE WriteToSubresource(UINT dst_sub_resource, const D3D12_BOX* dst_box, const void* src_data,
                                                 UINT src_row_pitch, UINT src_slice_pitch) override {
        return E_NOTIMPL;
    }
    // `dst_data` keeps its old contents, so a test should not compare them after this failure.
    HRESULT STDMETHODCALLTYPE ReadFromSubresource(void* dst_data, UINT dst_row_pitch, UINT dst_slice_pitch,
                                                  UINT src_sub_resource, const D3D12_BOX* src_box) override {
        return E_NOTIMPL;
    }
    // Neither output is written; both pointers are optional in Direct3D 12, which an override
    // should respect.
    HRESULT STDMETHODCALLTYPE GetHeapProperties(D3D12_HEAP_PROPERTIES* heap_properties,
                                                D3D12_HEAP_FLAGS* flags) override {
        return E_NOTIMPL;
    }
};

// Every method of ID3D12PipelineState beyond IUnknown, doing nothing.
class QuietPipelineState : public QuietChild<ID3D12PipelineState> {
public:
    // `blob` is left alone, so code that saves compiled pipelines has nothing to store or release.
    HRESULT STDMETHODCALLTYPE GetCachedBlob(ID3DBlob** blob) override { return E_NOTIMPL; }
};

// Every method of ID3D12RootSignature beyond IUnknown, doing nothing.
class QuietRootSignature : public QuietChild<ID3D12RootSignature> {
public:
};

// Every method of ID3D12DescriptorHeap beyond IUnknown, doing nothing.
class QuietDescriptorHeap : public QuietChild<ID3D12DescriptorHeap> {
public:
    // Reads as a CBV/SRV/UAV heap with no descriptors that shaders cannot see, since those are the
    // meanings of zero in each field. Bounds checks against NumDescriptors therefore reject even
    // slot 0.
    D3D12_DESCRIPTOR_HEAP_DESC* STDMETHODCALLTYPE GetDesc(D3D12_DESCRIPTOR_HEAP_DESC* __ret) override {
        *__ret = {};
        return __ret;
    }
    // A handle of 0 is also the null handle, so code that asserts on a valid start needs an
    // override. With a start of 4096 and a stride of 32, slot 3 would be at 4192.
    D3D12_CPU_DESCRIPTOR_HANDLE* STDMETHODCALLTYPE
    GetCPUDescriptorHandleForHeapStart(D3D12_CPU_DESCRIPTOR_HANDLE* __ret) override {
        *__ret = {};
        return __ret;
    }
    D3D12_GPU_DESCRIPTOR_HANDLE* STDMETHODCALLTYPE
    GetGPUDescriptorHandleForHeapStart(D3D12_GPU_DESCRIPTOR_HANDLE* __ret) override {
        *__ret = {};
        return __ret;
    }
};

}  // namespace QRVNativeInternal::Testing
