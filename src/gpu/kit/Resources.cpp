/*
 * Fills in Direct3D 12 description records and uses them to create resources, upload data and
 * record state changes. CreateUploadBuffer builds on CreateCommittedResource, which in turn takes
 * its heap record from HeapProperties. Nothing is kept between calls: the caller owns the
 * resources and the recorded state.
 */
#include "gpu/kit/Resources.h"

#include <cstring>

namespace QRVNativeInternal {

D3D12_HEAP_PROPERTIES HeapProperties(D3D12_HEAP_TYPE type) {
    D3D12_HEAP_PROPERTIES properties{};
    properties.Type = type;
    // Page property and memory pool must both stay unknown for the standard heap types; explicit
    // values belong to custom heaps.
    properties.CPUPageProperty = D3D12_CPU_PAGE_PROPERTY_UNKNOWN;
    properties.MemoryPoolPreference = D3D12_MEMORY_POOL_UNKNOWN;
    properties.CreationNodeMask = 1;
    properties.VisibleNodeMask = 1;
    return properties;
}

D3D12_RESOURCE_DESC BufferDescription(uint64_t size, D3D12_RESOURCE_FLAGS flags) {
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    // Apart from the size and flags, Direct3D 12 prescribes these values for a buffer and refuses
    // to create one with others.
    desc.Width = size;
    desc.Height = 1;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = 1;
    desc.Format = DXGI_FORMAT_UNKNOWN;
    desc.SampleDesc.Count = 1;
    desc.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    desc.Flags = flags;
    return desc;
}

D3D12_RESOURCE_DESC Texture2DDescription(uint32_t width, uint32_t height, uint32_t mipLevels, DXGI_FORMAT format,
                                         D3D12_RESOURCE_FLAGS flags, uint32_t sampleCount, uint32_t sampleQuality) {
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = width;
    desc.Height = height;
    desc.DepthOrArraySize = 1;
    desc.MipLevels = static_cast<UINT16>(mipLevels);
    desc.Format = format;
    desc.SampleDesc.Count = sampleCount;
    desc.SampleDesc.Quality = sampleQuality;
    // The driver chooses the texel order, so the CPU cannot address the texture as plain rows and
    // its contents travel through buffers.
    desc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    desc.Flags = flags;
    return desc;
}

D3D12_RESOURCE_BARRIER TransitionBarrier(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                         D3D12_RESOURCE_STATES after, uint32_t subresource) {
    D3D12_RESOURCE_BARRIER barrier{};
    barrier.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    barrier.Flags = D3D12_RESOURCE_BARRIER_FLAG_NONE;
    barrier.Transition.pResource = resource;
    barrier.Transition.Subresource = subresource;
    barrier.Transition.StateBefore = before;
    barrier.Transition.StateAfter = after;
    return barrier;
}

// Direct3D 12 rejects a transition whose two states are equal, hence the early return. One
// recorded state stands for all subresources, so a caller that moves a single mip level must bring
// it back before calling this.
void TransitionResource(ID3D12GraphicsCommandList* list, ID3D12Resource* resource, D3D12_RESOURCE_STATES& recorded,
                        D3D12_RESOURCE_STATES state) {
    if (recorded == state) return;
    const D3D12_RESOURCE_BARRIER barrier = TransitionBarrier(resource, recorded, state);
    list->ResourceBarrier(1, &barrier);
    recorded = state;
}

// The clear value must be null for buffers and for textures without the render-target or
// depth-stencil flag.
HRESULT CreateCommittedResource(ID3D12Device* device, D3D12_HEAP_TYPE heapType, const D3D12_RESOURCE_DESC& desc,
                                D3D12_RESOURCE_STATES state, const D3D12_CLEAR_VALUE* clear,
                                ComPtr<ID3D12Resource>& resource) {
    const D3D12_HEAP_PROPERTIES heap = HeapProperties(heapType);
    return device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, state, clear, QRV_IID(ID3D12Resource),
                                           resource.ReleaseAndGetVoidAddress());
}

HRESULT CreateUploadBuffer(ID3D12Device* device, const void* data, size_t size, ComPtr<ID3D12Resource>& buffer) {
    // Built in a local, so a failed creation or mapping leaves the caller's buffer as it was.
    ComPtr<ID3D12Resource> created;
    HRESULT hr = CreateCommittedResource(device, D3D12_HEAP_TYPE_UPLOAD, BufferDescription(size),
                                         D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, created);
    if (FAILED(hr)) return hr;
    if (data != nullptr) {
        void* mapped = nullptr;
        hr = created->Map(0, nullptr, &mapped);
        if (FAILED(hr)) return hr;
        std::memcpy(mapped, data, size);
        created->Unmap(0, nullptr);
    }
    buffer = std::move(created);
    return S_OK;
}

// The view holds a GPU address and no reference, so the buffer must outlive the GPU work that uses
// it.
D3D12_VERTEX_BUFFER_VIEW VertexBufferView(ID3D12Resource* buffer, uint32_t size, uint32_t stride) {
    return {buffer->GetGPUVirtualAddress(), size, stride};
}

D3D12_INDEX_BUFFER_VIEW IndexBufferView(ID3D12Resource* buffer, uint32_t size, DXGI_FORMAT format) {
    return {buffer->GetGPUVirtualAddress(), size, format};
}

}  // namespace QRVNativeInternal
