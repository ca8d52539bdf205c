/*
 * Reads render targets, sampled textures and the presented buffer back as 8-bit RGBA images and
 * describes how an image departs from what a test expects. Each read goes in two steps, GPU to raw
 * bytes and bytes to image, and the first failing status is returned. FirstMismatch then walks the
 * image and uses ToString for both colours.
 */
#include "GpuImages.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "gpu/kit/Readback.h"
#include "gpu/kit/RenderTarget.h"
#include "gpu/kit/SampledTexture.h"

namespace QRVNativeInternal::Testing {

// The casts to int make the channels print as numbers; a uint8_t would be streamed as a character.
std::string ToString(Rgba8 t) {
    std::ostringstream text;
    text << '(' << int(t.R) << ", " << int(t.G) << ", " << int(t.B) << ", " << int(t.A) << ')';
    return text.str();
}

// Clamps before scaling, so the cast to uint8_t stays within 0 to 255; a NaN becomes 0, because
// fmax returns its other argument. Halves round away from zero: 0.5 gives 127.5 and so 128.
Rgba8 FromUnit(float r, float g, float b, float a) {
    auto unorm = [](float v) { return static_cast<uint8_t>(std::lround(std::fmin(std::fmax(v, 0.0f), 1.0f) * 255.0f)); };
    return {unorm(r), unorm(g), unorm(b), unorm(a)};
}

// When the read fails, the conversion is skipped and `image` is left as the caller passed it.
HRESULT ReadRgba8(D3DExecutionKit& kit, RenderTarget& target, uint32_t mip, Rgba8Image& image) {
    TextureBytes bytes;
    const HRESULT hr = ReadRenderTarget(kit, target, mip, bytes);
    return FAILED(hr) ? hr : ToRgba8Image(bytes, image);
}

HRESULT ReadRgba8(D3DExecutionKit& kit, SampledTexture& texture, uint32_t mip, Rgba8Image& image) {
    TextureBytes bytes;
    const HRESULT hr = ReadSampledTexture(kit, texture, mip, bytes);
    return FAILED(hr) ? hr : ToRgba8Image(bytes, image);
}

HRESULT ReadPresentedRgba8(D3DExecutionKit& kit, Rgba8Image& image) {
    TextureBytes bytes;
    const HRESULT hr = ReadPresentedBuffer(kit, bytes);
    return FAILED(hr) ? hr : ToRgba8Image(bytes, image);
}

// Visits every texel even after a mismatch, because the message ends with the total. An image
// without texels yields the empty string, the same as a match, so a test should check the size
// separately.
std::string FirstMismatch(const Rgba8Image& image, const std::function<Rgba8(uint32_t x, uint32_t y)>& expected,
                          int tolerance) {
    std::ostringstream first;
    size_t count = 0;
    for (uint32_t y = 0; y < image.Height; ++y) {
        for (uint32_t x = 0; x < image.Width; ++x) {
            const Rgba8 want = expected(x, y), got = image.At(x, y);
            // The tolerance is inclusive and applies to each channel alone: with 2, a red of 100
            // accepts 98 to 102, however the other channels differ within their own limits.
            const bool close = std::abs(want.R - got.R) <= tolerance && std::abs(want.G - got.G) <= tolerance &&
                               std::abs(want.B - got.B) <= tolerance && std::abs(want.A - got.A) <= tolerance;
            if (close) continue;
            // The post-increment lets only the first mismatch write its text, while later ones are
            // just counted.
            if (count++ == 0)
                first << "at (" << x << ", " << y << "): expected " << ToString(want) << ", got " << ToString(got);
        }
    }
    if (count == 0) return {};
    first << " (" << count << " of " << image.Texels.size() << " texels differ)";
    return first.str();
}

}  // namespace QRVNativeInternal::Testing
