// What the pixel-fill instrument draws: a full-screen, untextured quad of two clockwise triangles,
// 256 instances a draw. The bench draws the same from here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/D3D12Headers.h"
#include "gpu/kit/Rgba8Image.h"

namespace QRVNativeInternal {

struct FillVertex {
    float Position[3];
    float Color[4];
};
static_assert(sizeof(FillVertex) == 28);
inline constexpr D3D12_INPUT_ELEMENT_DESC kFillInputLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, offsetof(FillVertex, Position), D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, offsetof(FillVertex, Color), D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};

// Covering the viewport exactly.
inline constexpr FillVertex kFillQuad[6] = {
    {{1, 1, 0}, {1, 0, 0, 1}},  {{1, -1, 0}, {0, 1, 0, 1}}, {{-1, 1, 0}, {0, 0, 1, 1}},
    {{-1, 1, 0}, {0, 0, 1, 1}}, {{1, -1, 0}, {0, 1, 0, 1}}, {{-1, -1, 0}, {1, 0, 0, 1}},
};
constexpr uint32_t kFillInstancesPerDraw = 256;

// The quad's colour at the centre of pixel (x, y) of the 1024 × 1024 target, as UNORM8 stores it:
// red (1, 1), green (1, −1), blue (−1, 1) in the upper-right triangle; blue, green and red (−1, −1)
// in the other; interpolated linearly (w is 1 everywhere).
Rgba8 FillColourAt(uint32_t x, uint32_t y);

}  // namespace QRVNativeInternal
