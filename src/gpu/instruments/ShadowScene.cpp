/*
 * Builds the depth-only scene on the CPU: two meshes, their world matrices and the camera, plus
 * the root signature for drawing them. Matrices are composed for row vectors, so the leftmost
 * factor of a product acts first, and they are stored by columns on the way to the GPU. The cubes
 * come from a generator with a fixed seed, so repeated builds give the same scene and a CPU
 * rasterisation can serve as reference for the GPU's image.
 */
#include "gpu/instruments/ShadowScene.h"

#include <cmath>

#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/SceneRandom.h"

namespace QRVNativeInternal {

using namespace VectorMath;

namespace {

// A translation sits in the last row of a row-vector matrix, so its x, y and z end up at floats 3,
// 7 and 11.
GpuMatrix ToGpu(const Matrix& m) {
    GpuMatrix out;
    StoreColumns(m, out.data());
    return out;
}

}  // namespace

CubeMesh BuildCube() {
    // Corner c: x from bit 2, y from bit 1, z from bit 0.
    auto corner = [](uint32_t c) {
        // Corner 5 is binary 101: x = 0.5, y = -0.5, z = 0.5.
        return Position3{c < 4 ? -0.5f : 0.5f, ((c >> 1) & 1) == 0 ? -0.5f : 0.5f, (c & 1) == 0 ? -0.5f : 0.5f};
    };
    static constexpr uint32_t kFaces[6][4] = {{0, 1, 3, 2}, {0, 4, 5, 1}, {0, 2, 6, 4},
                                              {4, 6, 7, 5}, {2, 3, 7, 6}, {1, 5, 7, 3}};
    CubeMesh mesh;
    for (uint32_t f = 0; f < 6; ++f) {
        for (uint32_t k = 0; k < 4; ++k) mesh.Vertices[4 * f + k] = corner(kFaces[f][k]);
        const uint16_t base = static_cast<uint16_t>(4 * f);
        // kFaces lists corners counter-clockwise as seen from outside; taking them as 0-2-1 and
        // 0-3-2 makes the triangles clockwise, the front side for the pipeline.
        const uint16_t triangles[6] = {base, uint16_t(base + 2), uint16_t(base + 1),
                                       base, uint16_t(base + 3), uint16_t(base + 2)};
        for (uint32_t i = 0; i < 6; ++i) mesh.Indices[6 * f + i] = triangles[i];
    }
    return mesh;
}

HeightFieldMesh BuildHeightField() {
    constexpr uint32_t n = kHeightFieldSide;
    HeightFieldMesh mesh;
    mesh.Vertices.reserve(n * n);
    for (uint32_t i = 0; i < n; ++i)
        for (uint32_t j = 0; j < n; ++j) {
            const float row = 32.0f - float(i), column = float(j) - 32.0f;
            mesh.Vertices.push_back({column, 0.5f * (std::sin(3.0f * row) + std::sin(2.0f * column)), row});
        }
    mesh.Indices.reserve(kHeightFieldIndexCount);
    for (uint32_t r = 0; r + 1 < n; ++r) {
        for (uint32_t k = 0; k < n; ++k) {
            mesh.Indices.push_back(n * r + k);
            mesh.Indices.push_back(n * r + n + k);
        }
        // Joins two rows by repeating the last index and the next first one: 127 and 64 after row
        // 0. A joined row takes 130 indices, an even number, so the winding does not flip. 63 ·
        // 128 + 62 · 2 makes the 8188 of kHeightFieldIndexCount.
        if (r + 2 < n) {
            mesh.Indices.push_back(n * r + 2 * n - 1);
            mesh.Indices.push_back(n * (r + 1));
        }
    }
    return mesh;
}

Matrix ShadowView() { return LookAtRH(Set(0, 0.7f, 3.5f, 0), Set(0, -0.1f, 0, 0), Set(0, 1, 0, 0)); }

// 70° vertical field of view (half-angle 0.6108653), square, near 0.01, far 100.
Matrix ShadowProjection() { return PerspectiveFovRH(2.0f * 0.6108653f, 1.0f, 0.01f, 100.0f); }

CameraConstants BuildCameraConstants() { return {ToGpu(ShadowView()), ToGpu(ShadowProjection())}; }

std::vector<Matrix> BuildHeightFieldWorlds() {
    const Matrix step = Multiply(Multiply(RotationY(0.2f), RotationX(0.31123f)), Translation(0, 2, -2));
    Matrix h = Translation(0, -5, -10);
    std::vector<Matrix> worlds;
    for (uint32_t i = 0; i < kHeightFieldCount; ++i) {
        worlds.push_back(h);
        // The step acts before `h`, in the frame of the copy so far: the second copy's origin goes
        // through (0, 2, -2) to (0, -3, -12).
        h = Multiply(step, h);
    }
    return worlds;
}

std::vector<Matrix> BuildCubeWorlds() {
    constexpr float kTwoPi = 6.283185307f;
    SceneRandom random(kShadowCubeSeed);
    std::vector<Matrix> worlds;
    worlds.reserve(kCubeCount);
    for (uint32_t i = 0; i < kCubeCount; ++i) {
        // Six draws a cube, held in named variables because C++ leaves the evaluation order of
        // function arguments open. Reordering or adding a draw changes the later cubes.
        const float x = (2.0f * random.Unit() - 1.0f) * 32.0f;
        const float y = (2.0f * random.Unit() - 1.0f) * 8.0f;
        const float z = 32.0f * random.Unit() - 42.0f;
        const float a = kTwoPi * random.Unit();
        const float b = kTwoPi * random.Unit();
        const float s = random.Unit();
        worlds.push_back(
            Multiply(Multiply(Multiply(Scaling(s), RotationY(b)), RotationX(a)), Translation(x, y, z)));
    }
    return worlds;
}

std::vector<GpuMatrix> GpuMatrices(const std::vector<Matrix>& matrices) {
    std::vector<GpuMatrix> out;
    out.reserve(matrices.size());
    for (const Matrix& m : matrices) out.push_back(ToGpu(m));
    return out;
}

HRESULT CreateDepthSceneRootSignature(ID3D12Device* device, ComPtr<ID3D12RootSignature>& rootSignature) {
    // Parameter 0 is the camera and 1 the instances, the numbers RecordBundle uses. The ranges are
    // named arrays because a D3D12 table parameter points at them, so they must live until the
    // signature is created.
    const D3D12_DESCRIPTOR_RANGE constants[] = {
        DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 1, 0, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND)};
    const D3D12_DESCRIPTOR_RANGE instances[] = {
        DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND)};
    const D3D12_ROOT_PARAMETER parameters[] = {DescriptorTableParameter(constants, D3D12_SHADER_VISIBILITY_ALL),
                                               DescriptorTableParameter(instances, D3D12_SHADER_VISIBILITY_VERTEX)};
    const auto flags = D3D12_ROOT_SIGNATURE_FLAGS(D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |
                                                  D3D12_ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS |
                                                  D3D12_ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS |
                                                  D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS);
    return CreateRootSignature(device, RootSignatureDescription(parameters, {}, flags), rootSignature);
}

}  // namespace QRVNativeInternal
