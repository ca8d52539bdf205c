// The scene the vertex-throughput instrument draws: a finely tessellated unit sphere with ring
// colours blended between random colour tables, and a grid of 128 dented instances of it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/D3D12Headers.h"
#include "gpu/kit/Rgba8Image.h"

namespace QRVNativeInternal {

struct SphereVertex {
    float Position[3];
    uint8_t Color[4];  // R8G8B8A8_UNORM
};
static_assert(sizeof(SphereVertex) == 16);

struct SphereInstance {
    float Centre[4];    // x, y, z, scale
    float Dents[4][4];  // unit direction x, y, z and depth
};
static_assert(sizeof(SphereInstance) == 80);

// The sphere's vertices in slot 0, its instances in slot 1: the centre, then the four dents.
inline constexpr D3D12_INPUT_ELEMENT_DESC kSphereInputLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32B32_FLOAT, 0, offsetof(SphereVertex, Position), D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 0, offsetof(SphereVertex, Color), D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(SphereInstance, Centre), D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(SphereInstance, Dents) + 0, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(SphereInstance, Dents) + 16, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 3, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(SphereInstance, Dents) + 32, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 4, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, offsetof(SphereInstance, Dents) + 48, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1}};

constexpr uint32_t kSphereVertexCount = 9802;
constexpr uint32_t kSphereIndexCount = 58800;
constexpr uint32_t kSphereInstanceCount = 128;

// The scene's colours: state ← state·214013 + 2531011, a byte per draw.
class SceneColourGenerator {
public:
    explicit SceneColourGenerator(uint32_t seed = 1234567) : State(seed) {}
    uint8_t NextByte();
    Rgba8 NextColour();  // R, then G, then B; alpha 255

private:
    uint32_t State;
};

// 20 key colours (the 21st is the first again), each followed by four blends toward the next.
std::array<Rgba8, 100> BuildColourTable(SceneColourGenerator& generator);

struct SphereMesh {
    std::vector<SphereVertex> Vertices;
    std::vector<uint16_t> Indices;
};
SphereMesh BuildSphere();

// Columns and rows of the smallest near-square grid that holds `count` instances.
void InstanceGrid(uint32_t count, uint32_t& columns, uint32_t& rows);
std::vector<SphereInstance> BuildSphereInstances();

}  // namespace QRVNativeInternal
