/*
 * Creates descriptor heaps and slices them into views whose handles are computed from the
 * parent's.
 */
#include "gpu/kit/DescriptorHeapRange.h"

#include "gpu/kit/D3DExecutionKit.h"

namespace QRVNativeInternal {

HRESULT DescriptorHeapRange::Create(D3DExecutionKit& kit, D3D12_DESCRIPTOR_HEAP_TYPE type, uint32_t count) {
    // Resetting first drops the old heap, and the members are filled after creation has succeeded,
    // so a failed call leaves none of the previous heap's handles behind.
    Reset();
    D3D12_DESCRIPTOR_HEAP_DESC desc{};
    desc.Type = type;
    desc.NumDescriptors = count;
    desc.Flags = type == D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV ? D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE
                                                                : D3D12_DESCRIPTOR_HEAP_FLAG_NONE;
    desc.NodeMask = 0;
    ComPtr<ID3D12DescriptorHeap> heap;
    const HRESULT hr = kit.Device->CreateDescriptorHeap(&desc, QRV_IID(ID3D12DescriptorHeap), heap.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    FirstCpu = heap->GetCPUDescriptorHandleForHeapStart();
    FirstGpu = heap->GetGPUDescriptorHandleForHeapStart();
    Increment = kit.Device->GetDescriptorHandleIncrementSize(type);
    Count = count;
    Type = type;
    Heap = std::move(heap);
    return S_OK;
}

DescriptorHeapRange DescriptorHeapRange::View(const DescriptorHeapRange& parent, uint32_t first, uint32_t count) {
    DescriptorHeapRange view;
    view.Heap = parent.Heap;
    // Cpu and Gpu apply the parent's increment, so views can nest: with an increment of 32,
    // `first` = 3 starts 96 bytes past the parent's first handle.
    view.FirstCpu = parent.Cpu(first);
    view.FirstGpu = parent.Gpu(first);
    view.Increment = parent.Increment;
    view.Count = count;
    view.Type = parent.Type;
    return view;
}

}  // namespace QRVNativeInternal
