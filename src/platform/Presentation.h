// Presentation buffers of an execution kit. On Windows a flip-model DXGI swap chain for the host's
// window (or for composition without one); on Linux two offscreen textures that Present rotates
// through exactly as a swap chain rotates its buffers: same format, same states, no window.
#pragma once

#include <cstdint>
#include <memory>

#include "base/ComPtr.h"
#include "base/HResult.h"

namespace QRVNativeInternal::Platform {

class DisplayFactory;

struct PresentationDesc {
    uint32_t Width = 1024;
    uint32_t Height = 1024;
    uint32_t BufferCount = 2;
    DXGI_FORMAT Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    // The host's window (an HWND), or 0.
    uint64_t WindowHandle = 0;
};

class Presentation {
public:
    virtual ~Presentation() = default;
    // Buffer `index` of the chain, in the present (common) state before its first use.
    virtual HRESULT GetBuffer(uint32_t index, ComPtr<ID3D12Resource>& buffer) = 0;
    // Shows the current buffer and moves to the next. The caller has already submitted the work
    // that drew it, with the buffer in the present state.
    virtual HRESULT Present() = 0;
};

// `factory` is the context's display factory (the DXGI factory on Windows; unused on Linux).
HRESULT CreatePresentation(DisplayFactory* factory, ID3D12Device* device, ID3D12CommandQueue* queue,
                           const PresentationDesc& desc, std::unique_ptr<Presentation>& presentation);

}  // namespace QRVNativeInternal::Platform
