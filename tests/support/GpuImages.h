// What GPU tests compare: R8G8B8A8 images read back through the kit, and the first texel that
// differs from an expectation, named with its position, the expected and the read value.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/HResult.h"
#include "gpu/kit/Rgba8Image.h"

namespace QRVNativeInternal {
class D3DExecutionKit;
struct RenderTarget;
struct SampledTexture;
class TextureBytes;
}  // namespace QRVNativeInternal

namespace QRVNativeInternal::Testing {

std::string ToString(Rgba8 texel);
// A normalised colour as UNORM8 stores it (round to nearest).
Rgba8 FromUnit(float r, float g, float b, float a);

HRESULT ReadRgba8(D3DExecutionKit& kit, RenderTarget& target, uint32_t mip, Rgba8Image& image);
HRESULT ReadRgba8(D3DExecutionKit& kit, SampledTexture& texture, uint32_t mip, Rgba8Image& image);
// The buffer the kit presented last.
HRESULT ReadPresentedRgba8(D3DExecutionKit& kit, Rgba8Image& image);

// Empty when every texel is within `tolerance` (per channel) of expected(x, y); otherwise the first
// mismatch in row order, "at (x, y): expected (r, g, b, a), got (r, g, b, a)", and how many differ.
std::string FirstMismatch(const Rgba8Image& image, const std::function<Rgba8(uint32_t x, uint32_t y)>& expected,
                          int tolerance = 0);

}  // namespace QRVNativeInternal::Testing
