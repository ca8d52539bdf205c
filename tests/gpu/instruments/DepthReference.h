// A CPU depth rasteriser of the depth-only scene, written from the shader's formula (world, view,
// projection as row vectors), the pipeline's state (back faces culled, clockwise fronts, less-equal
// depth, near-plane clipping) and pixel-centre coverage.
#pragma once

#include <cstdint>
#include <vector>

namespace QRVNativeInternal::Testing {

// size × size depths, cleared to 1.
std::vector<float> ReferenceShadowDepth(uint32_t size);

}  // namespace QRVNativeInternal::Testing
