/*
 * A Direct3D 12 device that passes calls to a real one but can refuse to create objects. The
 * methods that create a COM object ask Failing() first and return E_OUTOFMEMORY without reaching
 * the real device if it says so. Otherwise the result goes through Track, which attaches a shared
 * sentinel to the new object. The sentinel's reference count, read by LiveObjects, is then the
 * number of tracked objects that still exist. The remaining calls are forwarded unchanged.
 */
#include "imaging/FailingDevice.h"

#include <atomic>

namespace QRVNativeInternal::Testing {

namespace {

// One count for the whole process, shared by all FailingDevice instances. It is atomic because
// objects may be made and released on different threads.
std::atomic<int> gLiveObjects{0};

// Attached to every object the device makes; the runtime releases it when the object goes.
class Sentinel final : public IUnknown {
public:
    // Offers no interface at all, not even IUnknown, and clears the output as COM asks of a failed
    // query.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** object) override {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The reference count is the statistic itself: two tracked objects make it 2, and destroying
    // one makes it 1. Reaching zero deletes nothing, since the sentinel is a static object.
    ULONG STDMETHODCALLTYPE AddRef() override { return ULONG(++gLiveObjects); }
    ULONG STDMETHODCALLTYPE Release() override { return ULONG(--gLiveObjects); }
};

Sentinel gSentinel;

// {6f1c2c3e-96a4-4b8e-9f1b-7d0a5e2b4c11}
const GUID kSentinelGuid = {0x6f1c2c3e, 0x96a4, 0x4b8e, {0x9f, 0x1b, 0x7d, 0x0a, 0x5e, 0x2b, 0x4c, 0x11}};

}  // namespace

FailingDevice::FailingDevice(ID3D12Device* real) : Real(real) {}

// Counts objects, not the references callers hold: a further AddRef on a queue changes nothing
// here, and the number falls only when the object is destroyed. Compare it with a value taken
// earlier, because the count spans all devices.
int FailingDevice::LiveObjects() { return gLiveObjects; }

// Marks a newly created object and hands back hr unchanged, so the caller sees exactly what the
// real device reported. If the object cannot be marked, the creation still succeeds and the object
// is merely not counted.
HRESULT FailingDevice::Track(HRESULT hr, void** object) {
    // Success alone does not promise an object: Direct3D 12 creation calls may be given a null
    // output pointer just to validate their arguments, and then return S_FALSE, which SUCCEEDED
    // accepts.
    if (SUCCEEDED(hr) && object != nullptr && *object != nullptr) {
        // Holds the queried reference only for this block, so the caller is left with the one
        // reference the creation gave.
        ComPtr<ID3D12Object> tracked;
        // The caller chose the interface through riid, so the pointer is known only as some COM
        // interface. Going through IUnknown to ID3D12Object reaches the private-data methods
        // whichever one it was. Setting the same GUID again replaces the earlier entry, so an
        // object is counted once.
        if (SUCCEEDED(static_cast<IUnknown*>(*object)->QueryInterface(QRV_IID(ID3D12Object),
                                                                       tracked.ReleaseAndGetVoidAddress())))
            tracked->SetPrivateDataInterface(kSentinelGuid, &gSentinel);
    }
    return hr;
}

// Answers with interfaces of the real device. Calls made through a pointer obtained here bypass
// this class and are neither refused nor counted.
HRESULT FailingDevice::QueryInterface(REFIID riid, void** object) { return Real->QueryInterface(riid, object); }
// Private data and names live on the real device, so they are the same whether reached through
// this object or directly.
HRESULT FailingDevice::GetPrivateData(REFGUID guid, UINT* size, void* data) { return Real->GetPrivateData(guid, size, data); }
HRESULT FailingDevice::SetPrivateData(REFGUID guid, UINT size, const void* data) {
    return Real->SetPrivateData(guid, size, data);
}
HRESULT FailingDevice::SetPrivateDataInterface(REFGUID guid, const IUnknown* data) {
    return Real->SetPrivateDataInterface(guid, data);
}
HRESULT FailingDevice::SetName(const WCHAR* name) { return Real->SetName(name); }
UINT FailingDevice::GetNodeCount() { return Real->GetNodeCount(); }
// The pattern of all creation methods here: Failing() is asked once, before the real call, so a
// refusal creates nothing and leaves the output pointer as the caller set it.
HRESULT FailingDevice::CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid, void** queue) {
    if (Failing()) return E_OUTOFMEMORY;
    // The real call finishes before the body of Track runs, so Track finds the output already
    // filled.
    return Track(Real->CreateCommandQueue(desc, riid, queue), queue);
}
HRESULT FailingDevice::CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** allocator) {
    if (Failing()) return E_OUTOFMEMORY;
    return Track(Real->CreateCommandAllocator(type, riid, allocator), allocator);
}
HRESULT FailingDevice::CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                   void** state) {
    if (Failing()) return E_OUTOFMEMORY;
    return Track(Real->CreateGraphicsPipelineState(desc, riid, state), state);
}
HRESULT FailingDevice::CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                  void** state) {
    if (Failing()) return E_OUTOFMEMORY;
    return Track(Real->CreateComputePipelineState(desc, riid, state), state);
}
// The allocator and the initial state can be passed on as they are, because objects created
// through this class are the real device's own and not wrappers.
HRESULT FailingDevice::CreateCommandList(UINT mask, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator,
                                         ID3D12PipelineState* initial, REFIID riid, void** list) {
    if (Failing()) return E_OUTOFMEMORY;
    return Track(Real->CreateCommandList(mask, type, allocator, initial, riid, list), list);
}
// Capabilities are reported truthfully, so code that chooses a path by feature takes the same one
// as on the real device.
HRESULT FailingDevice::CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) {
    return Real->CheckFeatureSupport(feature, data, size);
}
HRESULT FailingDevice::CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid, void** heap) {
    if (Failing()) return E_OUTOFMEMORY;
    return Track(Real->CreateDescriptorHeap(desc, riid, heap), heap);
}
// Must be the real size: the heaps come from the real device, and callers step through their
// handles with this increment.
UINT FailingDevice::GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE type) {
    return Real->GetDescriptorHandleIncrementSize(type);
}
HRESULT FailingDevice::CreateRootSignature(UINT mask, const void* bytecode, SIZE_T length, REFIID riid,
                                           void** signature) {
    if (Failing()) return E_OUTOFMEMORY;
    return Track(Real->CreateRootSignature(mask, bytecode, length, riid, signature), signature);
}
// View creation writes a descriptor into an existing heap and returns nothing, so there is neither
// an error to report nor an object to track. The same holds for the other view and sampler methods
// below.
void FailingDevice::CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                             D3D12_CPU_DESCRIPTOR_HANDLE descriptor) {
    Real->CreateConstantBufferView(desc, descriptor);
}
void FailingDevice::CreateShaderResourceView(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                             D3D12_CPU_DESCRIPTOR_HANDLE descriptor) {
    Real->CreateShaderResourceView(resource, desc, descriptor);
}
void FailingDevice::CreateUnorderedAccessView(ID3D12Resource* resource, ID3D12Resource* counter,
                                              const D3D12_UNORDERED_ACCESS_VIEW_DESC* desc,
                                              D3D12_CPU_DESCRIPTOR_HANDLE descriptor) {
    Real->CreateUnorderedAccessView(resource, counter, desc, descriptor);
}
void FailingDevice::CreateRenderTargetView(ID3D12Resource* resource, const D3D12_RENDER_TARGET_VIEW_DESC* desc,
                                           D3D12_CPU_DESCRIPTOR_HANDLE descriptor) {
    Real->CreateRenderTargetView(resource, desc, descriptor);
}
void FailingDevice::CreateDepthStencilView(ID3D12Resource* resource, const D3D12_DEPTH_STENCIL_VIEW_DESC* desc,
                                           D3D12_CPU_DESCRIPTOR_HANDLE descriptor) {
    Real->CreateDepthStencilView(resource, desc, descriptor);
}
void FailingDevice::CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE descriptor) {
    Real->CreateSampler(desc, descriptor);
}
void FailingDevice::CopyDescriptors(UINT dstCount, const D3D12_CPU_DESCRIPTOR_HANDLE* dstOffsets, const UINT* dstSizes,
                                    UINT srcCount, const D3D12_CPU_DESCRIPTOR_HANDLE* srcOffsets, const UINT* srcSizes,
                                    D3D12_DESCRIPTOR_HEAP_TYPE type) {
    Real->CopyDescriptors(dstCount, dstOffsets, dstSizes, srcCount, srcOffsets, srcSizes, type);
}
void FailingDevice::CopyDescriptorsSimple(UINT count, const D3D12_CPU_DESCRIPTOR_HANDLE dst,
                                          const D3D12_CPU_DESCRIPTOR_HANDLE src, D3D12_DESCRIPTOR_HEAP_TYPE type) {
    Real->CopyDescriptorsSimple(count, dst, src, type);
}
// The structure is returned through an explicit pointer argument, as the vkd3d headers declare it,
// and the real device's return value is passed on.
D3D12_RESOURCE_ALLOCATION_INFO* FailingDevice::GetResourceAllocationInfo(D3D12_RESOURCE_ALLOCATION_INFO* ret, UINT mask,
                                                                         UINT count, const D3D12_RESOURCE_DESC* descs) {
    return Real->GetResourceAllocationInfo(ret, mask, count, descs);
}
D3D12_HEAP_PROPERTIES* FailingDevice::GetCustomHeapProperties(D3D12_HEAP_PROPERTIES* ret, UINT mask,
                                                               D3D12_HEAP_TYPE type) {
    return Real->GetCustomHeapProperties(ret, mask, type);
}
// The heap implied by a committed resource is not handed out, so the call adds one to the count.
HRESULT FailingDevice::CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS flags,
                                               const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES state,
                                               const D3D12_CLEAR_VALUE* clear, REFIID riid, void** resource) {
    if (Failing()) return E_OUTOFMEMORY;
    return Track(Real->CreateCommittedResource(heap, flags, desc, state, clear, riid, resource), resource);
}
HRESULT FailingDevice::CreateHeap(const D3D12_HEAP_DESC* desc, REFIID riid, void** heap) {
    if (Failing()) return E_OUTOFMEMORY;
    return Track(Real->CreateHeap(desc, riid, heap), heap);
}
// A heap and the resources placed in it are tracked separately: one heap with two placed resources
// counts as 3.
HRESULT FailingDevice::CreatePlacedResource(ID3D12Heap* heap, UINT64 offset, const D3D12_RESOURCE_DESC* desc,
                                            D3D12_RESOURCE_STATES state, const D3D12_CLEAR_VALUE* clear, REFIID riid,
                                            void** resource) {
    if (Failing()) return E_OUTOFMEMORY;
    return Track(Real->CreatePlacedResource(heap, offset, desc, state, clear, riid, resource), resource);
}
HRESULT FailingDevice::CreateReservedResource(const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES state,
                                              const D3D12_CLEAR_VALUE* clear, REFIID riid, void** resource) {
    if (Failing()) return E_OUTOFMEMORY;
    return Track(Real->CreateReservedResource(desc, state, clear, riid, resource), resource);
}
// Produces an operating-system handle rather than a COM object, so there is nothing to attach the
// sentinel to.
HRESULT FailingDevice::CreateSharedHandle(ID3D12DeviceChild* object, const SECURITY_ATTRIBUTES* attributes,
                                          DWORD access, const WCHAR* name, HANDLE* handle) {
    return Real->CreateSharedHandle(object, attributes, access, name, handle);
}
// Yields an object but passes neither Failing() nor Track, so opening one is not refused here and
// does not raise the count.
HRESULT FailingDevice::OpenSharedHandle(HANDLE handle, REFIID riid, void** object) {
    return Real->OpenSharedHandle(handle, riid, object);
}
HRESULT FailingDevice::OpenSharedHandleByName(const WCHAR* name, DWORD access, HANDLE* handle) {
    return Real->OpenSharedHandleByName(name, access, handle);
}
HRESULT FailingDevice::MakeResident(UINT count, ID3D12Pageable* const* objects) { return Real->MakeResident(count, objects); }
HRESULT FailingDevice::Evict(UINT count, ID3D12Pageable* const* objects) { return Real->Evict(count, objects); }
HRESULT FailingDevice::CreateFence(UINT64 value, D3D12_FENCE_FLAGS flags, REFIID riid, void** fence) {
    if (Failing()) return E_OUTOFMEMORY;
    return Track(Real->CreateFence(value, flags, riid, fence), fence);
}
// A refused creation never reaches the real device, so it does not by itself change this answer.
HRESULT FailingDevice::GetDeviceRemovedReason() { return Real->GetDeviceRemovedReason(); }
void FailingDevice::GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first, UINT count, UINT64 offset,
                                          D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rows, UINT64* rowSize,
                                          UINT64* total) {
    Real->GetCopyableFootprints(desc, first, count, offset, layouts, rows, rowSize, total);
}
HRESULT FailingDevice::CreateQueryHeap(const D3D12_QUERY_HEAP_DESC* desc, REFIID riid, void** heap) {
    if (Failing()) return E_OUTOFMEMORY;
    return Track(Real->CreateQueryHeap(desc, riid, heap), heap);
}
HRESULT FailingDevice::SetStablePowerState(BOOL enable) { return Real->SetStablePowerState(enable); }
HRESULT FailingDevice::CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC* desc, ID3D12RootSignature* signature,
                                              REFIID riid, void** commandSignature) {
    if (Failing()) return E_OUTOFMEMORY;
    return Track(Real->CreateCommandSignature(desc, signature, riid, commandSignature), commandSignature);
}
void FailingDevice::GetResourceTiling(ID3D12Resource* resource, UINT* total, D3D12_PACKED_MIP_INFO* packed,
                                      D3D12_TILE_SHAPE* shape, UINT* count, UINT first,
                                      D3D12_SUBRESOURCE_TILING* tilings) {
    Real->GetResourceTiling(resource, total, packed, shape, count, first, tilings);
}
// The identifier is the real adapter's, so a search for the adapter by LUID finds the one in use.
LUID* FailingDevice::GetAdapterLuid(LUID* ret) { return Real->GetAdapterLuid(ret); }

}  // namespace QRVNativeInternal::Testing
