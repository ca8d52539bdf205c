// A run of consecutive descriptors in one descriptor heap: either a heap of its own or a view into
// another range's heap. The handle of descriptor i is the first handle + i × increment.
#pragma once

#include <cstdint>

#include "base/ComPtr.h"
#include "base/HResult.h"

namespace QRVNativeInternal {

class D3DExecutionKit;

struct DescriptorHeapRange {
    // One past the last heap type: the type of an empty range.
    static constexpr D3D12_DESCRIPTOR_HEAP_TYPE kNoType = D3D12_DESCRIPTOR_HEAP_TYPE_NUM_TYPES;

    ComPtr<ID3D12DescriptorHeap> Heap;
    D3D12_CPU_DESCRIPTOR_HANDLE FirstCpu{};
    D3D12_GPU_DESCRIPTOR_HANDLE FirstGpu{};
    uint32_t Increment = 0;
    uint32_t Count = 0;
    D3D12_DESCRIPTOR_HEAP_TYPE Type = kNoType;

    // A new heap of `count` descriptors; shader-visible exactly when the type is CBV/SRV/UAV. On
    // failure the range stays empty.
    HRESULT Create(D3DExecutionKit& kit, D3D12_DESCRIPTOR_HEAP_TYPE type, uint32_t count);
    // A range sharing `parent`'s heap, starting at its descriptor `first`.
    static DescriptorHeapRange View(const DescriptorHeapRange& parent, uint32_t first, uint32_t count);

    D3D12_CPU_DESCRIPTOR_HANDLE Cpu(uint32_t index) const { return {FirstCpu.ptr + size_t(index) * Increment}; }
    D3D12_GPU_DESCRIPTOR_HANDLE Gpu(uint32_t index) const { return {FirstGpu.ptr + uint64_t(index) * Increment}; }
    bool Empty() const { return Heap.Get() == nullptr; }
    void Reset() { *this = DescriptorHeapRange{}; }
};

}  // namespace QRVNativeInternal
