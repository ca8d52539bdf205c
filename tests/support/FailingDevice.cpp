/*
 * Stands in front of a D3D12 device and can make one chosen creation fail, while keeping a
 * reference to what the others create. Creating methods pass through ShouldFail, which numbers the
 * call, and then Track, which stores the new object in Made; the remaining methods go straight to
 * the real device. ObjectsStillHeld reads Made to tell how many objects someone else still
 * references. It has to be asked while the device is alive, because the destructor gives those
 * references up.
 */
#include "FailingDevice.h"

namespace QRVNativeInternal::Testing {

// Each creating method: count it, fail it when asked, else forward and keep a reference.
#define QRV_CREATE(call)                  \
    do {                                  \
        if (ShouldFail()) return Failure; \
        return Track(Real->call, out);    \
    } while (0)

// `failAt` counts creations from 1 and `failure` is the code returned for that one. Passing 0
// leaves creation undisturbed.
FailingDevice::FailingDevice(ID3D12Device* real, uint32_t failAt, HRESULT failure)
    : Real(real), FailAt(failAt), Failure(failure) {
    // Takes a reference of its own, paired with the Release in the destructor, so the caller may
    // drop its pointer to the real device.
    Real->AddRef();
}

FailingDevice::~FailingDevice() {
    // Gives back the reference Track took on each object. This comes before the device's release,
    // so the real device is still referenced while the objects go. Objects that others hold live
    // on.
    for (IUnknown* object : Made) object->Release();
    Real->Release();
}

// Meant for the moment when the code under test should have let go of everything: a result above 0
// then points to a leak. It counts objects and not references, so one object held three times adds
// 1.
uint32_t FailingDevice::ObjectsStillHeld() const {
    uint32_t held = 0;
    for (IUnknown* object : Made) {
        // COM has no call to read a reference count, but Release returns what is left, so the pair
        // leaves the count unchanged and reveals it. Our own reference accounts for 1: an object
        // released by everyone else goes 1, 2, 1 and is skipped, while one outside holder makes it
        // 2, 3, 2 and it is counted.
        object->AddRef();
        if (object->Release() > 1) ++held;
    }
    return held;
}

// Counts the call before comparing, so each creation must ask exactly once. With FailAt 3 the
// first two go through, the third fails without reaching the driver, and the fourth goes through
// again. A creation the driver itself rejects uses up a number too.
bool FailingDevice::ShouldFail() { return ++CreationCount == FailAt; }

// Passes the driver's result on unchanged. The extra reference keeps the object alive after the
// caller's last Release, so ObjectsStillHeld can still examine it.
HRESULT FailingDevice::Track(HRESULT hr, void** out) {
    // Success does not imply an object: a caller may pass a null `out` to test whether a creation
    // would work.
    if (SUCCEEDED(hr) && out != nullptr && *out != nullptr) {
        // `out` may hold any COM interface. They all begin with the IUnknown methods, so this view
        // is enough for AddRef and Release.
        auto* object = static_cast<IUnknown*>(*out);
        object->AddRef();
        Made.push_back(object);
    }
    return hr;
}

// Answers with this object for the base device interfaces. ID3D12Device1 and later get
// E_NOINTERFACE, since handing out the real device for them would open a way round the counting.
HRESULT FailingDevice::QueryInterface(REFIID riid, void** object) {
    if (IsEqualGUID(riid, IID_ID3D12Device) || IsEqualGUID(riid, IID_ID3D12Object) || IsEqualGUID(riid, IID_IUnknown)) {
        AddRef();
        *object = this;
        return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
}

HRESULT FailingDevice::GetPrivateData(REFGUID guid, UINT* size, void* data) { return Real->GetPrivateData(guid, size, data); }
HRESULT FailingDevice::SetPrivateData(REFGUID guid, UINT size, const void* data) {
    return Real->SetPrivateData(guid, size, data);
}
HRESULT FailingDevice::SetPrivateDataInterface(REFGUID guid, const IUnknown* data) {
    return Real->SetPrivateDataInterface(guid, data);
}
HRESULT FailingDevice::SetName(const WCHAR* name) { return Real->SetName(name); }
UINT FailingDevice::GetNodeCount() { return Real->GetNodeCount(); }

// QRV_CREATE names `out` itself, so a method using it must call its result parameter that. On an
// injected failure the method returns before the driver is called and leaves `*out` as the caller
// had it.
HRESULT FailingDevice::CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, REFIID riid, void** out) {
    QRV_CREATE(CreateCommandQueue(desc, riid, out));
}
HRESULT FailingDevice::CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, REFIID riid, void** out) {
    QRV_CREATE(CreateCommandAllocator(type, riid, out));
}
HRESULT FailingDevice::CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                   void** out) {
    QRV_CREATE(CreateGraphicsPipelineState(desc, riid, out));
}
HRESULT FailingDevice::CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc, REFIID riid,
                                                  void** out) {
    QRV_CREATE(CreateComputePipelineState(desc, riid, out));
}
HRESULT FailingDevice::CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator,
                                         ID3D12PipelineState* initial, REFIID riid, void** out) {
    // Lists are counted like other objects. A derived device that wraps them calls this method by
    // its qualified name and thereby has the real list tracked.
    QRV_CREATE(CreateCommandList(nodeMask, type, allocator, initial, riid, out));
}
HRESULT FailingDevice::CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) {
    return Real->CheckFeatureSupport(feature, data, size);
}
HRESULT FailingDevice::CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, REFIID riid, void** out) {
    QRV_CREATE(CreateDescriptorHeap(desc, riid, out));
}
UINT FailingDevice::GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE type) {
    return Real->GetDescriptorHandleIncrementSize(type);
}
HRESULT FailingDevice::CreateRootSignature(UINT nodeMask, const void* bytecode, SIZE_T length, REFIID riid, void** out) {
    QRV_CREATE(CreateRootSignature(nodeMask, bytecode, length, riid, out));
}
// The view methods write a descriptor into an existing heap. They create no object and return no
// result, so they take no number in the creation count and cannot be made to fail.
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
// The structure comes back through memory the caller supplies. `ret` is passed on as it is, and
// the pointer the driver returns is the caller's own result.
D3D12_RESOURCE_ALLOCATION_INFO* FailingDevice::GetResourceAllocationInfo(D3D12_RESOURCE_ALLOCATION_INFO* ret,
                                                                         UINT visibleMask, UINT count,
                                                                         const D3D12_RESOURCE_DESC* descs) {
    return Real->GetResourceAllocationInfo(ret, visibleMask, count, descs);
}
D3D12_HEAP_PROPERTIES* FailingDevice::GetCustomHeapProperties(D3D12_HEAP_PROPERTIES* ret, UINT nodeMask,
                                                              D3D12_HEAP_TYPE type) {
    return Real->GetCustomHeapProperties(ret, nodeMask, type);
}
HRESULT FailingDevice::CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, D3D12_HEAP_FLAGS flags,
                                               const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES state,
                                               const D3D12_CLEAR_VALUE* clear, REFIID riid, void** out) {
    // Committed, placed and reserved resources share the single count with heaps, fences and the
    // rest. Adding one creation early in the tested code therefore moves the number at which a
    // later one fails.
    QRV_CREATE(CreateCommittedResource(heap, flags, desc, state, clear, riid, out));
}
HRESULT FailingDevice::CreateHeap(const D3D12_HEAP_DESC* desc, REFIID riid, void** out) {
    QRV_CREATE(CreateHeap(desc, riid, out));
}
HRESULT FailingDevice::CreatePlacedResource(ID3D12Heap* heap, UINT64 offset, const D3D12_RESOURCE_DESC* desc,
                                            D3D12_RESOURCE_STATES state, const D3D12_CLEAR_VALUE* clear, REFIID riid,
                                            void** out) {
    QRV_CREATE(CreatePlacedResource(heap, offset, desc, state, clear, riid, out));
}
HRESULT FailingDevice::CreateReservedResource(const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES state,
                                              const D3D12_CLEAR_VALUE* clear, REFIID riid, void** out) {
    QRV_CREATE(CreateReservedResource(desc, state, clear, riid, out));
}
// Yields a system handle and not a COM object, so there is nothing for Track to reference. Closing
// the handle stays with the caller.
HRESULT FailingDevice::CreateSharedHandle(ID3D12DeviceChild* object, const SECURITY_ATTRIBUTES* attributes,
                                          DWORD access, const WCHAR* name, HANDLE* handle) {
    return Real->CreateSharedHandle(object, attributes, access, name, handle);
}
// Returns an object but is neither counted nor tracked: FailAt cannot hit it, and ObjectsStillHeld
// does not report what it opened.
HRESULT FailingDevice::OpenSharedHandle(HANDLE handle, REFIID riid, void** out) {
    return Real->OpenSharedHandle(handle, riid, out);
}
HRESULT FailingDevice::OpenSharedHandleByName(const WCHAR* name, DWORD access, HANDLE* handle) {
    return Real->OpenSharedHandleByName(name, access, handle);
}
HRESULT FailingDevice::MakeResident(UINT count, ID3D12Pageable* const* objects) {
    return Real->MakeResident(count, objects);
}
HRESULT FailingDevice::Evict(UINT count, ID3D12Pageable* const* objects) { return Real->Evict(count, objects); }
HRESULT FailingDevice::CreateFence(UINT64 initial, D3D12_FENCE_FLAGS flags, REFIID riid, void** out) {
    QRV_CREATE(CreateFence(initial, flags, riid, out));
}
// Reports the real device's state. An injected failure does not show here, even when its code is a
// device-removed one.
HRESULT FailingDevice::GetDeviceRemovedReason() { return Real->GetDeviceRemovedReason(); }
void FailingDevice::GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first, UINT count, UINT64 offset,
                                          D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rows, UINT64* rowSize,
                                          UINT64* total) {
    Real->GetCopyableFootprints(desc, first, count, offset, layouts, rows, rowSize, total);
}
HRESULT FailingDevice::CreateQueryHeap(const D3D12_QUERY_HEAP_DESC* desc, REFIID riid, void** out) {
    QRV_CREATE(CreateQueryHeap(desc, riid, out));
}
HRESULT FailingDevice::SetStablePowerState(BOOL enable) { return Real->SetStablePowerState(enable); }
HRESULT FailingDevice::CreateCommandSignature(const D3D12_COMMAND_SIGNATURE_DESC* desc, ID3D12RootSignature* root,
                                              REFIID riid, void** out) {
    QRV_CREATE(CreateCommandSignature(desc, root, riid, out));
}
void FailingDevice::GetResourceTiling(ID3D12Resource* resource, UINT* tiles, D3D12_PACKED_MIP_INFO* packed,
                                      D3D12_TILE_SHAPE* shape, UINT* count, UINT first,
                                      D3D12_SUBRESOURCE_TILING* tilings) {
    Real->GetResourceTiling(resource, tiles, packed, shape, count, first, tilings);
}
LUID* FailingDevice::GetAdapterLuid(LUID* ret) { return Real->GetAdapterLuid(ret); }

}  // namespace QRVNativeInternal::Testing
