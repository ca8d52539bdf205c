// Reading textures back to the CPU: for checking what was drawn, never inside a timed pass. Each
// call records a copy into a read-back buffer on the kit's list and submits it (ExecuteAndWait).
#pragma once

#include <cstdint>
#include <vector>

#include "base/ComPtr.h"
#include "base/HResult.h"

namespace QRVNativeInternal {

class D3DExecutionKit;
struct RenderTarget;
struct SampledTexture;

// One subresource as the read-back buffer holds it, mapped until this is gone: the checks look
// at a few texels of megabytes, which are not worth copying. RowBytes of each row are the image's.
class TextureBytes {
public:
    TextureBytes() = default;
    TextureBytes(TextureBytes&& other) noexcept { *this = std::move(other); }
    TextureBytes& operator=(TextureBytes&& other) noexcept;
    TextureBytes(const TextureBytes&) = delete;
    TextureBytes& operator=(const TextureBytes&) = delete;
    ~TextureBytes() { Unmap(); }

    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t RowBytes = 0;
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    const uint8_t* Row(uint32_t y) const { return First + size_t(y) * RowPitch; }

private:
    friend HRESULT ReadTexture(D3DExecutionKit&, ID3D12Resource*, uint32_t, TextureBytes&);
    void Unmap();
    ComPtr<ID3D12Resource> Buffer;
    const uint8_t* First = nullptr;
    uint32_t RowPitch = 0;
};

// Reads back `subresource` of a single-sampled texture that is in the copy-source state.
HRESULT ReadTexture(D3DExecutionKit& kit, ID3D12Resource* texture, uint32_t subresource, TextureBytes& out);
// Moves the target (or texture) to the copy-source state first and leaves it there. A multisampled
// target is refused (E_INVALIDARG): resolve it first.
HRESULT ReadRenderTarget(D3DExecutionKit& kit, RenderTarget& target, uint32_t mip, TextureBytes& out);
HRESULT ReadSampledTexture(D3DExecutionKit& kit, SampledTexture& texture, uint32_t mip, TextureBytes& out);
// The buffer the last Present showed (the kit has already moved on to the next one), read from the
// present state and returned to it.
HRESULT ReadPresentedBuffer(D3DExecutionKit& kit, TextureBytes& out);
// Copies `size` bytes of a buffer in the copy-source (or generic-read upload) state.
HRESULT ReadBuffer(D3DExecutionKit& kit, ID3D12Resource* buffer, uint64_t size, std::vector<uint8_t>& out);

}  // namespace QRVNativeInternal
