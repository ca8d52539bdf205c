/*
 * Turns an image description into recorded draws, and from there into a render target or a sampled
 * texture. PaintIntoTexture runs PaintImage inside a preparation pass and copies the result
 * across; PaintImage creates and clears the target, then has PaintSprites queue and draw the
 * sprites as one batch.
 */
#include "gpu/imaging/PaintedImage.h"

#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/DescriptorHeapRange.h"
#include "gpu/kit/RenderTarget.h"
#include "gpu/kit/SampledTexture.h"
#include "gpu/kit/TimedPasses.h"

namespace QRVNativeInternal {

// Reports no failure: if the buffer cannot be mapped the cursor stays null, the sprites are
// dropped and nothing is drawn.
void PaintSprites(D3DExecutionKit& kit, SpritePainter& painter, std::span<const SpriteSpec> sprites) {
    uint8_t* cursor = painter.BeginSprites();
    for (const SpriteSpec& s : sprites) {
        if (s.Shape == SpriteSpec::Kind::Smiley)
            cursor = painter.AddSmiley(cursor, s.Ox, s.Oy, s.Kx, s.Ky, s.Angle, s.Colour);
        else
            cursor = painter.AddRipple(cursor, s.Phase, s.Colour, s.Blend);
    }
    painter.EndSprites();
    painter.DrawSprites(kit);
}

HRESULT PaintImage(D3DExecutionKit& kit, SpritePainter& painter, const PaintedImage& image, RenderTarget& target) {
    const HRESULT hr = target.Create(kit, image.Width, image.Height, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0,
                                     image.FullMipChain);
    if (FAILED(hr)) return hr;
    const ClearColour transparent{{0.0f, 0.0f, 0.0f, 0.0f}};
    target.Bind(kit, &transparent, 0, true);
    PaintSprites(kit, painter, image.Sprites);
    return S_OK;
}

HRESULT PaintIntoTexture(D3DExecutionKit& kit, const PaintedImage& image, DescriptorHeapRange& descriptors,
                         uint32_t descriptorCount, uint32_t slot, SampledTexture& texture, D3D12_RESOURCE_STATES state) {
    // Outside the pass: they outlive the submission of what they recorded, on failure too.
    SpritePainter painter;
    RenderTarget painted;
    return RunPreparationPass(kit, [&] {
        HRESULT hr = painter.Create(kit);
        if (SUCCEEDED(hr)) hr = descriptors.Create(kit, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, descriptorCount);
        // The descriptor range must already exist, since the texture is given a slot in it; slot
        // has to be below descriptorCount.
        if (SUCCEEDED(hr)) hr = texture.Create(kit, image.Width, image.Height, false, descriptors, slot);
        if (SUCCEEDED(hr)) hr = PaintImage(kit, painter, image, painted);
        if (FAILED(hr)) return hr;
        painted.CopyToTexture(kit, texture);
        texture.TransitionTo(kit, state);
        return S_OK;
    });
}

// The smiley comes first because ripple B is scaled by the alpha already painted and would vanish
// over the transparent clear. The margin is 1 − 2/512 = 0.99609375, so the quad spans texels 1 to
// 510.
PaintedImage PostProcessSource() {
    const float margin = OneTexelMargin(512);
    return {512,
            512,
            false,
            {SpriteSpec::Smiley(0, 0, margin, margin, 0, SpriteColours::White),
             SpriteSpec::Ripple(0.1f, SpriteColours::White, RippleBlend::B)}};
}

}  // namespace QRVNativeInternal
