// Presentation through a flip-model DXGI swap chain: for the host's window when it gave one, else
// for composition.
#include "platform/Presentation.h"

#include <dxgi1_4.h>

#include "platform/windows/DxgiDisplayFactory.h"

namespace QRVNativeInternal::Platform {

namespace {

// Upper limit on the frames that may be queued for display at once.
constexpr UINT kMaximumFrameLatency = 16;

class DxgiPresentation final : public Presentation {
public:
    explicit DxgiPresentation(ComPtr<IDXGISwapChain1> swapChain) : SwapChain(std::move(swapChain)) {}

    // The caller gets its own reference to the back buffer; DXGI cannot resize the swap chain
    // while such references are held.
    HRESULT GetBuffer(uint32_t index, ComPtr<ID3D12Resource>& buffer) override {
        return SwapChain->GetBuffer(index, __uuidof(ID3D12Resource), buffer.ReleaseAndGetVoidAddress());
    }
    // Sync interval 0 means the call does not wait for a vertical blank, and a newer frame may
    // replace one still queued.
    HRESULT Present() override { return SwapChain->Present(0, 0); }

private:
    ComPtr<IDXGISwapChain1> SwapChain;
};

}  // namespace

// The device goes unused because a Direct3D 12 swap chain is created on the command queue that
// will present. A null factory, or one not backed by DXGI, ends in DXGI_ERROR_INVALID_CALL.
HRESULT CreatePresentation(DisplayFactory* factory, ID3D12Device*, ID3D12CommandQueue* queue,
                           const PresentationDesc& desc, std::unique_ptr<Presentation>& presentation) {
    IDXGIFactory4* dxgi = factory != nullptr ? DxgiFactoryOf(*factory) : nullptr;
    if (dxgi == nullptr) return DXGI_ERROR_INVALID_CALL;
    DXGI_SWAP_CHAIN_DESC1 chain{};
    chain.Width = desc.Width;
    chain.Height = desc.Height;
    chain.Format = desc.Format;
    chain.Stereo = FALSE;
    // Flip-model chains cannot be multisampled, so the sample count has to be 1.
    chain.SampleDesc = {1, 0};
    chain.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    chain.BufferCount = desc.BufferCount;
    // Composition swap chains accept only stretch scaling, and both paths below share this
    // description.
    chain.Scaling = DXGI_SCALING_STRETCH;
    chain.SwapEffect = DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL;
    chain.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
    // SetMaximumFrameLatency works only on a chain created with this flag.
    chain.Flags = DXGI_SWAP_CHAIN_FLAG_FRAME_LATENCY_WAITABLE_OBJECT;
    ComPtr<IDXGISwapChain1> swapChain;
    // A zero window handle selects composition, where nothing is shown until the chain is attached
    // to a visual.
    const HRESULT hr =
        desc.WindowHandle != 0
            ? dxgi->CreateSwapChainForHwnd(queue, reinterpret_cast<HWND>(static_cast<uintptr_t>(desc.WindowHandle)),
                                           &chain, nullptr, nullptr, swapChain.ReleaseAndGetAddressOf())
            : dxgi->CreateSwapChainForComposition(queue, &chain, nullptr, swapChain.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    // Older DXGI has no IDXGISwapChain2; the latency then stays the default.
    ComPtr<IDXGISwapChain2> swapChain2;
    if (SUCCEEDED(swapChain->QueryInterface(__uuidof(IDXGISwapChain2), swapChain2.ReleaseAndGetVoidAddress())))
        swapChain2->SetMaximumFrameLatency(kMaximumFrameLatency);
    presentation = std::make_unique<DxgiPresentation>(std::move(swapChain));
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
