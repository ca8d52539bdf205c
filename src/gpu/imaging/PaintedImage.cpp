#include "gpu/imaging/PaintedImage.h"

#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/RenderTarget.h"

namespace QRVNativeInternal {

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

}  // namespace QRVNativeInternal
