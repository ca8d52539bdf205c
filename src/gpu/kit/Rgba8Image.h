// R8G8B8A8 texels as the CPU sees them: what the output checks and the imaging references compare.
#pragma once

#include <cstdint>
#include <vector>

#include "base/HResult.h"

namespace QRVNativeInternal {

class TextureBytes;

struct Rgba8 {
    uint8_t R = 0, G = 0, B = 0, A = 0;
    bool operator==(const Rgba8&) const = default;
};

struct Rgba8Image {
    uint32_t Width = 0, Height = 0;
    std::vector<Rgba8> Texels;
    const Rgba8& At(uint32_t x, uint32_t y) const { return Texels[size_t(y) * Width + x]; }
    Rgba8& At(uint32_t x, uint32_t y) { return Texels[size_t(y) * Width + x]; }
};

// R8G8B8A8 read-back bytes as an image (E_INVALIDARG for another format).
HRESULT ToRgba8Image(const TextureBytes& bytes, Rgba8Image& image);
// One texel of R8G8B8A8 read-back bytes.
Rgba8 TexelOf(const TextureBytes& bytes, uint32_t x, uint32_t y);

}  // namespace QRVNativeInternal
