// Presentation without a window: the buffers a flip-model swap chain would hold, as committed
// textures of the same size and format in the same (present) state. Present shows nothing; the kit
// rotates through the buffers exactly as it does through a swap chain's.
#include <vector>

#include "platform/Presentation.h"

namespace QRVNativeInternal::Platform {

namespace {

class OffscreenPresentation final : public Presentation {
public:
    std::vector<ComPtr<ID3D12Resource>> Buffers;

    HRESULT GetBuffer(uint32_t index, ComPtr<ID3D12Resource>& buffer) override {
        if (index >= Buffers.size()) return E_INVALIDARG;
        buffer = Buffers[index];
        return S_OK;
    }
    HRESULT Present() override { return S_OK; }
};

}  // namespace

HRESULT CreatePresentation(DisplayFactory*, ID3D12Device* device, ID3D12CommandQueue*, const PresentationDesc& desc,
                           std::unique_ptr<Presentation>& presentation) {
    auto offscreen = std::make_unique<OffscreenPresentation>();
    D3D12_HEAP_PROPERTIES heap{};
    heap.Type = D3D12_HEAP_TYPE_DEFAULT;
    heap.CreationNodeMask = 1;
    heap.VisibleNodeMask = 1;
    D3D12_RESOURCE_DESC texture{};
    texture.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    texture.Width = desc.Width;
    texture.Height = desc.Height;
    texture.DepthOrArraySize = 1;
    texture.MipLevels = 1;
    texture.Format = desc.Format;
    texture.SampleDesc.Count = 1;
    texture.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    texture.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    for (uint32_t i = 0; i < desc.BufferCount; ++i) {
        ComPtr<ID3D12Resource> buffer;
        const HRESULT hr = device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &texture,
                                                           D3D12_RESOURCE_STATE_PRESENT, nullptr, IID_ID3D12Resource,
                                                           buffer.ReleaseAndGetVoidAddress());
        if (FAILED(hr)) return hr;
        offscreen->Buffers.push_back(std::move(buffer));
    }
    presentation = std::move(offscreen);
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
