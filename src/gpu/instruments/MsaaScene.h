// The anti-aliasing scene: a two-triangle background that overhangs the viewport, 128 random
// triangles at 80 % opacity, and 16 rotations under which every triangle is drawn.
#pragma once

#include <array>
#include <cstdint>

namespace QRVNativeInternal {

constexpr uint32_t kMsaaTriangleVertices = 384;
constexpr uint32_t kMsaaRotations = 16;
constexpr uint32_t kMsaaSceneSeed = 1234567;

struct MsaaVertex {
    float Position[3];
    uint8_t Colour[4];  // R8G8B8A8_UNORM
};
static_assert(sizeof(MsaaVertex) == 16);

// A 2 × 2 transform (m00, m01, m10, m11): a vertex lands at x·(m00, m01) + y·(m10, m11).
struct MsaaRotation {
    float M[4];
};
static_assert(sizeof(MsaaRotation) == 16);

std::array<MsaaVertex, 6> MsaaBackground();
std::array<MsaaVertex, kMsaaTriangleVertices> MsaaTriangles();
std::array<MsaaRotation, kMsaaRotations> MsaaRotationTable();

}  // namespace QRVNativeInternal
