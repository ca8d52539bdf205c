// The depth-only scene: 10000 randomly placed, rotated and scaled unit cubes and 8 copies of a
// 64 × 64 height field, seen by one fixed camera. Matrices leave here column by column, as the
// shadow-caster shader reads them (row vectors, p·M).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/ComPtr.h"
#include "base/HResult.h"
#include "framework/VectorMath.h"

namespace QRVNativeInternal {

constexpr uint32_t kCubeCount = 10000;
constexpr uint32_t kHeightFieldCount = 8;
constexpr uint32_t kHeightFieldSide = 64;
constexpr uint32_t kCubeIndexCount = 36;
constexpr uint32_t kHeightFieldIndexCount = 8188;
constexpr uint32_t kShadowCubeSeed = 2563193464u;

struct Position3 {
    float X, Y, Z;
};
static_assert(sizeof(Position3) == 12);
inline constexpr D3D12_INPUT_ELEMENT_DESC kShadowInputLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, offsetof(Position3, X), D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};

// A world matrix as the GPU holds it: column j at floats 4j … 4j + 3.
using GpuMatrix = std::array<float, 16>;
static_assert(sizeof(GpuMatrix) == 64);

struct CameraConstants {
    GpuMatrix View;
    GpuMatrix Projection;
};
static_assert(sizeof(CameraConstants) == 128);

struct CubeMesh {
    std::array<Position3, 24> Vertices;
    std::array<uint16_t, kCubeIndexCount> Indices;
};
CubeMesh BuildCube();

struct HeightFieldMesh {
    std::vector<Position3> Vertices;  // 64 · 64, row i, column j at 64i + j
    std::vector<uint32_t> Indices;    // one strip, rows joined by degenerate triangles
};
HeightFieldMesh BuildHeightField();

VectorMath::Matrix ShadowView();
VectorMath::Matrix ShadowProjection();
CameraConstants BuildCameraConstants();

// Row-major, as composed; GpuMatrices turns them into what the buffers hold.
std::vector<VectorMath::Matrix> BuildHeightFieldWorlds();
std::vector<VectorMath::Matrix> BuildCubeWorlds();
std::vector<GpuMatrix> GpuMatrices(const std::vector<VectorMath::Matrix>& matrices);

// The root signature of the scene (the bundle detector records against it too): a constant-buffer
// table for every stage and one unordered-access table (the instances) for the vertex shader.
HRESULT CreateDepthSceneRootSignature(ID3D12Device* device, ComPtr<ID3D12RootSignature>& rootSignature);

}  // namespace QRVNativeInternal
