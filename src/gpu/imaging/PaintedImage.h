// A test image described as the sprites that paint it, so that the instruments paint from the same
// description their proofs evaluate on the CPU.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "base/HResult.h"
#include "gpu/imaging/SpritePainter.h"

namespace QRVNativeInternal {

struct RenderTarget;
struct DescriptorHeapRange;
struct SampledTexture;

namespace SpriteColours {
constexpr SpriteColour White = MakeSpriteColour(255, 255, 255, 255);
constexpr SpriteColour Yellow = MakeSpriteColour(255, 255, 0, 255);
constexpr SpriteColour Red = MakeSpriteColour(255, 0, 0, 255);
constexpr SpriteColour Cyan = MakeSpriteColour(0, 255, 255, 255);
constexpr SpriteColour Green = MakeSpriteColour(0, 255, 0, 255);
constexpr SpriteColour Grey = MakeSpriteColour(200, 200, 200, 255);
}  // namespace SpriteColours

struct SpriteSpec {
    enum class Kind { Smiley, Ripple } Shape;
    // Smiley: centre, scale and angle (radians) in clip space.
    float Ox = 0, Oy = 0, Kx = 0, Ky = 0, Angle = 0;
    // Ripple: phase and blending.
    float Phase = 0;
    RippleBlend Blend = RippleBlend::A;
    SpriteColour Colour = 0;

    static SpriteSpec Smiley(float ox, float oy, float kx, float ky, float angle, SpriteColour colour) {
        return {Kind::Smiley, ox, oy, kx, ky, angle, 0, RippleBlend::A, colour};
    }
    static SpriteSpec Ripple(float phase, SpriteColour colour, RippleBlend blend) {
        return {Kind::Ripple, 0, 0, 0, 0, 0, phase, blend, colour};
    }
};

struct PaintedImage {
    uint32_t Width = 0;
    uint32_t Height = 0;
    bool FullMipChain = false;
    std::vector<SpriteSpec> Sprites;  // in drawing order, at most 16
};

// 1 − 2/size: a sprite scaled by it leaves a one-texel margin.
inline float OneTexelMargin(uint32_t size) { return 1.0f - 2.0f / float(size); }

// One batch of the sprites, drawn into the bound target.
void PaintSprites(D3DExecutionKit& kit, SpritePainter& painter, std::span<const SpriteSpec> sprites);
// Creates `target` at the image's size (R8G8B8A8_UNORM, one sample, the image's chain), binds its
// top level cleared to transparent black and paints the sprites into it. The lower levels are the
// caller's (MipChainBlitter).
HRESULT PaintImage(D3DExecutionKit& kit, SpritePainter& painter, const PaintedImage& image, RenderTarget& target);

// Paints `image` into `texture` in a preparation pass of its own and leaves it in `state`;
// `descriptors` is created with `descriptorCount` views, the texture's at `slot`.
HRESULT PaintIntoTexture(D3DExecutionKit& kit, const PaintedImage& image, DescriptorHeapRange& descriptors,
                         uint32_t descriptorCount, uint32_t slot, SampledTexture& texture, D3D12_RESOURCE_STATES state);

// The 512 × 512 white smiley with a ripple over it: the compute post-process blurs it, the
// anti-aliasing scene samples it as its background.
PaintedImage PostProcessSource();

}  // namespace QRVNativeInternal
