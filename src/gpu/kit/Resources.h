// Description builders for committed resources and barriers, and the buffers instruments fill
// once: one place for the many-field Direct3D 12 records, so no instrument spells them again.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/ComPtr.h"
#include "base/HResult.h"

namespace QRVNativeInternal {

// Heap properties of `type` with creation and visible node mask 1.
D3D12_HEAP_PROPERTIES HeapProperties(D3D12_HEAP_TYPE type);
// A row-major buffer of `size` bytes.
D3D12_RESOURCE_DESC BufferDescription(uint64_t size, D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_NONE);
// A 2-D texture of one array slice, layout unknown.
D3D12_RESOURCE_DESC Texture2DDescription(uint32_t width, uint32_t height, uint32_t mipLevels, DXGI_FORMAT format,
                                         D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_NONE, uint32_t sampleCount = 1,
                                         uint32_t sampleQuality = 0);
// A transition barrier (all subresources unless one is named).
D3D12_RESOURCE_BARRIER TransitionBarrier(ID3D12Resource* resource, D3D12_RESOURCE_STATES before,
                                         D3D12_RESOURCE_STATES after,
                                         uint32_t subresource = D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES);
// Records a barrier over all subresources from `recorded` to `state` when they differ, and records
// the new state.
void TransitionResource(ID3D12GraphicsCommandList* list, ID3D12Resource* resource, D3D12_RESOURCE_STATES& recorded,
                        D3D12_RESOURCE_STATES state);

// A committed resource in a heap of `heapType` (node masks 1).
HRESULT CreateCommittedResource(ID3D12Device* device, D3D12_HEAP_TYPE heapType, const D3D12_RESOURCE_DESC& desc,
                                D3D12_RESOURCE_STATES state, const D3D12_CLEAR_VALUE* clear,
                                ComPtr<ID3D12Resource>& resource);
// A buffer in the upload heap, generic-read, written once through a mapping (when `data` is given)
// and unmapped.
HRESULT CreateUploadBuffer(ID3D12Device* device, const void* data, size_t size, ComPtr<ID3D12Resource>& buffer);

D3D12_VERTEX_BUFFER_VIEW VertexBufferView(ID3D12Resource* buffer, uint32_t size, uint32_t stride);
D3D12_INDEX_BUFFER_VIEW IndexBufferView(ID3D12Resource* buffer, uint32_t size, DXGI_FORMAT format);

}  // namespace QRVNativeInternal
