// A CPU depth rasteriser of the depth-only scene, written from the shader's formula (world, view,
// projection as row vectors), the pipeline's state (back faces culled, clockwise fronts, less-equal
// depth, near-plane clipping) and pixel-centre coverage. The output check asks it for a few pixels;
// the scene tests for the whole image.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace QRVNativeInternal {

struct PixelPosition {
    uint32_t X = 0, Y = 0;
};

// size × size depths, cleared to 1.
std::vector<float> ReferenceShadowDepth(uint32_t size);
// The depths at `pixels` only (1 where nothing covers one), in their order.
std::vector<float> ReferenceShadowDepthAt(uint32_t size, std::span<const PixelPosition> pixels);

}  // namespace QRVNativeInternal
