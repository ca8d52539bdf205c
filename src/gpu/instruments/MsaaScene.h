// The anti-aliasing scene: a two-triangle background that overhangs the viewport, 128 random
// triangles at 80 % opacity, and 16 rotations under which every triangle is drawn.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "base/D3D12Headers.h"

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

// The vertices in slot 0, a rotation per instance in slot 1.
inline constexpr D3D12_INPUT_ELEMENT_DESC kMsaaInputLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, offsetof(MsaaVertex, Position), D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(MsaaVertex, Colour), D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(MsaaRotation, M), D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1}};

std::array<MsaaVertex, 6> MsaaBackground();
std::array<MsaaVertex, kMsaaTriangleVertices> MsaaTriangles();
std::array<MsaaRotation, kMsaaRotations> MsaaRotationTable();

}  // namespace QRVNativeInternal
