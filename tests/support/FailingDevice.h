// A Direct3D 12 device that stands in front of a real one: it forwards every call, keeps a
// reference to every object it creates so a test can tell whether anybody else still holds one,
// and can fail one creation on demand. For failure paths the real device cannot take on demand.
#pragma once

#include <cstdint>
#include <vector>

#include "base/D3D12Headers.h"

namespace QRVNativeInternal::Testing {

// Two counters and a list carry the bookkeeping: CreationCount decides which creation fails,
// References follows the holders of this device, and Made remembers the objects handed out. A test
// wraps a real device, gives the wrapper to the code it exercises, and reads Creations(),
// ObjectsStillHeld() and OutsideReferences() once that code has finished or unwound. A first run
// with failAt 0 tells how many creations there are, say 7; runs with failAt 1 to 7 can then fail
// them one at a time.
class FailingDevice : public ID3D12Device {
public:
    // `failAt` counts object creations from 1; 0 never fails.
    FailingDevice(ID3D12Device* real, uint32_t failAt, HRESULT failure);
    // Release() does not lead here, whatever the count, so whoever constructed the device ends its
    // life, for instance by leaving the scope. It must outlive the code that was given a pointer
    // to it.
    ~FailingDevice();
    // A copy would share the raw pointers in Real and Made without references of its own, and
    // would start with a count of holders that point at the other device.
    FailingDevice(const FailingDevice&) = delete;
    FailingDevice& operator=(const FailingDevice&) = delete;

    // Creations asked for so far (the failed one included).
    uint32_t Creations() const { return CreationCount; }
    // Objects made that somebody besides this device still holds.
    uint32_t ObjectsStillHeld() const;
    // References others hold on this device.
    ULONG OutsideReferences() const { return References - 1; }

    // Callers that ask for an interface here go through COM's usual contract: a successful query
    // adds a reference, which the caller has to release.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override;
    // Counts holders of the wrapper alone; the real device's own count is not touched. A new
    // device stands at 1, so one AddRef gives 2 and OutsideReferences() reports 1.
    ULONG STDMETHODCALLTYPE AddRef() override { return ++References; }
    // Only counts down and deletes nothing at zero, so the test can still ask for the counts after
    // the last holder has let go. Calls must balance AddRef: the count is unsigned, and at 0
    // OutsideReferences() would wrap to the largest ULONG.
    ULONG STDMETHODCALLTYPE Release() override { return --References; }

    HRESULT STDMETHODCALLTYPE GetPrivateData(REFGUID guid, UINT* size, void* data) override;
    HRESULT STDMETHODCALLTYPE SetPrivateData(REFGUID guid, UINT size, const void* data) override;
    HRESULT STDMETHODCALLTYPE SetPrivateDataInterface(REFGUID guid, const IUnknown* data) override;
    HRESULT STDMETHODCALLTYPE SetName(const WCHAR* name) override;

    UINT STDMETHODCALLTYPE GetNodeCount() override;
    // The creation methods that end in a riid and an out pointer, from here on, share the shape
    // that Track takes: a status and the place where the new object's pointer was written.
    HRESULT STDMETHODCALLTYPE CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                          void** out) override;
    HRESULT STDMETHODCALLTYPE CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                         void** out) override;
    HRESULT STDMETHODCALLTYPE CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type,
                                                ID3D12CommandAllocator* allocator, ID3D12PipelineState* initial,
                                                REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) override;
    HRESULT STDMETHODCALLTYPE CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid,
                                                   void** out) override;
    UINT STDMETHODCALLTYPE GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE type) override;
    HRESULT STDMETHODCALLTYPE CreateRootSignature(UINT nodeMask, const void* bytecode, SIZE_T length, REFIID riid,
                                                  void** out) override;
    // The view and sampler methods write a descriptor into memory the caller already has. They
    // return no status and make no COM object, so there is nothing here to fail on demand or to
    // keep a reference to.
    void STDMETHODCALLTYPE CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE descriptor) override;
    void STDMETHODCALLTYPE CreateShaderResourceView(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                                    D3D12_CPU_DESCRIPTOR_HANDLE descriptor) override;
    void STDMETHODCALLTYPE CreateUnorderedAccessView(ID3D12Resource* resource, ID3D12Resource* counter,
                                                     const D3D12_UNORDERED_ACCESS_VIEW_DESC* desc,
                                                     D3D12_CPU_DESCRIPTOR_HANDLE descriptor) override;
    void STDMETHODCALLTYPE CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC* desc,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE descriptor) override;
    void STDMETHODCALLTYPE CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC* desc,
                                                  D3D12_CPU_DESCRIPTOR_HANDLE descriptor) override;
    void STDMETHODCALLTYPE CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE descriptor) override;
    void STDMETHODCALLTYPE CopyDescriptors(UINT dstCount, const D3D12_CPU_DESCRIPTOR_HANDLE* dstOffsets,
                                           const UINT* dstSizes, UINT srcCount,
                                           const D3D12_CPU_DESCRIPTOR_HANDLE* srcOffsets, const UINT* srcSizes,
                                           D3D12_DESCRIPTOR_HEAP_TYPE type) override;
    void STDMETHODCALLTYPE CopyDescriptorsSimple(UINT count, const D3D12_CPU_DESCRIPTOR_HANDLE dst,
                                                 const D3D12_CPU_DESCRIPTOR_HANDLE src,
                                                 D3D12_DESCRIPTOR_HEAP_TYPE type) override;
    // The struct comes back through an explicit first parameter whose address is also the return
    // value, as in vkd3d's declaration. Returning the struct by value would not match the base
    // method, and `override` would reject it. GetCustomHeapProperties and GetAdapterLuid follow
    // the same form.
    D3D12_RESOURCE_ALLOCATION_INFO* STDMETHODCALLTYPE GetResourceAllocationInfo(D3D12_RESOURCE_ALLOCATION_INFO* ret,
                                                                                UINT visibleMask, UINT count,
                                                                                const D3D12_RESOURCE_DESC* descs) override;
    D3D12_HEAP_PROPERTIES* STDMETHODCALLTYPE GetCustomHeapProperties(D3D12_HEAP_PROPERTIES* ret, UINT nodeMask,
                                                                     D3D12_HEAP_TYPE type) override;
    HRESULT STDMETHODCALLTYPE CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS flags,
                                                      const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES state,
                                                      const D3D12_CLEAR_VALUE* clear, REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE CreateHeap(const D3D12_HEAP_DESC* desc, REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE CreatePlacedResource(ID3D12Heap* heap, UINT64 offset, const D3D12_RESOURCE_DESC* desc,
                                                   D3D12_RESOURCE_STATES state, const D3D12_CLEAR_VALUE* clear,
                                                   REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE CreateReservedResource(const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES state,
                                                     const D3D12_CLEAR_VALUE* clear, REFIID riid, void** out) override;
    // Yields an operating system handle, not a COM object, so the result could not go into Made,
    // which holds IUnknown pointers.
    HRESULT STDMETHODCALLTYPE CreateSharedHandle(ID3D12DeviceChild* object, const SECURITY_ATTRIBUTES* attributes,
                                                 DWORD access, const WCHAR* name, HANDLE* handle) override;
    HRESULT STDMETHODCALLTYPE OpenSharedHandle(HANDLE handle, REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE OpenSharedHandleByName(const WCHAR* name, DWORD access, HANDLE* handle) override;
    HRESULT STDMETHODCALLTYPE MakeResident(UINT count, ID3D12Pageable* const* objects) override;
    HRESULT STDMETHODCALLTYPE Evict(UINT count, ID3D12Pageable* const* objects) override;
    HRESULT STDMETHODCALLTYPE CreateFence(UINT64 initial, D3D12_FENCE_FLAGS flags, REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() override;
    void STDMETHODCALLTYPE GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first, UINT count, UINT64 offset,
                                                 D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rows,
                                                 UINT64* rowSize, UINT64* total) override;
    HRESULT STDMETHODCALLTYPE CreateQueryHeap(const D3D12_QUERY_HEAP_DESC* desc, REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE SetStablePowerState(BOOL enable) override;
    HRESULT STDMETHODCALLTYPE CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC* desc,
                                                     ID3D12RootSignature* root, REFIID riid, void** out) override;
    void STDMETHODCALLTYPE GetResourceTiling(ID3D12Resource* resource, UINT* tiles, D3D12_PACKED_MIP_INFO* packed,
                                             D3D12_TILE_SHAPE* shape, UINT* count, UINT first,
                                             D3D12_SUBRESOURCE_TILING* tilings) override;
    LUID* STDMETHODCALLTYPE GetAdapterLuid(LUID* ret) override;

private:
    // Counts a creation; the failure when this is the one to fail.
    bool ShouldFail();
    // Takes the status of a creation and the caller's out pointer, and returns a status, so that a
    // creation method can end by returning its result.
    HRESULT Track(HRESULT hr, void** out);

    // Must stay valid for as long as calls arrive here, since the work is done by this device.
    ID3D12Device* Real;
    // Compared with a count that starts at 1, which leaves 0 free to mean that nothing fails. With
    // 3, two creations go through and the third reports Failure.
    uint32_t FailAt;
    // Should be a failing HRESULT: a success code would tell the caller that an object exists when
    // none was made.
    HRESULT Failure;
    uint32_t CreationCount = 0;
    // Starts at 1 for the owner's own hold, which is why OutsideReferences() subtracts one.
    ULONG References = 1;
    // Held as IUnknown so that one list can take queues, heaps, resources and the rest. The
    // pointers are raw: destroying the vector releases nothing, so the references need an explicit
    // Release.
    std::vector<IUnknown*> Made;
};

}  // namespace QRVNativeInternal::Testing
