/*
 * Turns mapped read-back bytes into texels the CPU can compare, as a whole image or one at a time.
 */
#include "gpu/kit/Rgba8Image.h"

#include <cstring>

#include "gpu/kit/Readback.h"

namespace QRVNativeInternal {

HRESULT ToRgba8Image(const TextureBytes& bytes, Rgba8Image& image) {
    if (bytes.Format != DXGI_FORMAT_R8G8B8A8_UNORM) return E_INVALIDARG;
    image.Width = bytes.Width;
    image.Height = bytes.Height;
    image.Texels.resize(size_t(bytes.Width) * bytes.Height);
    // Copied row by row because mapped rows may be padded, while Texels is packed.
    for (uint32_t y = 0; y < bytes.Height; ++y)
        std::memcpy(&image.Texels[size_t(y) * bytes.Width], bytes.Row(y), size_t(bytes.Width) * 4);
    return S_OK;
}

Rgba8 TexelOf(const TextureBytes& bytes, uint32_t x, uint32_t y) {
    // Four bytes a texel: x = 3 starts at byte 12.
    const uint8_t* t = bytes.Row(y) + size_t(x) * 4;
    return {t[0], t[1], t[2], t[3]};
}

}  // namespace QRVNativeInternal
