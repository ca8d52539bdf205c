/*
 * Builds the fixed vertex and rotation arrays of the anti-aliasing scene; MsaaReference evaluates
 * the same arrays on the CPU, so a change here moves its expected pixels too.
 */
#include "gpu/instruments/MsaaScene.h"

#include <cmath>

#include "gpu/kit/SceneRandom.h"

namespace QRVNativeInternal {

std::array<MsaaVertex, 6> MsaaBackground() {
    return {{{{1.2f, 1.2f, 0}, {255, 0, 0, 255}},
             {{1.2f, -1.2f, 0}, {0, 255, 0, 255}},
             {{-1.2f, 1.2f, 0}, {0, 0, 255, 255}},
             {{-1.2f, 1.2f, 0}, {0, 0, 255, 255}},
             {{1.2f, -1.2f, 0}, {0, 255, 0, 255}},
             {{-1.2f, -1.2f, 0}, {255, 0, 0, 255}}}};
}

std::array<MsaaVertex, kMsaaTriangleVertices> MsaaTriangles() {
    // The fixed seed reproduces the scene only while the calls keep their order: x, y, then three
    // colour channels per vertex.
    SceneRandom random(kMsaaSceneSeed);
    std::array<MsaaVertex, kMsaaTriangleVertices> vertices{};
    for (MsaaVertex& v : vertices) {
        v.Position[0] = 2.0f * random.Unit() - 1.0f;
        v.Position[1] = 2.0f * random.Unit() - 1.0f;
        v.Position[2] = 0.0f;
        for (int c = 0; c < 3; ++c) v.Colour[c] = static_cast<uint8_t>(random.Unit() * 255.0f);
        v.Colour[3] = 204;  // 80 % opacity
    }
    return vertices;
}

std::array<MsaaRotation, kMsaaRotations> MsaaRotationTable() {
    std::array<MsaaRotation, kMsaaRotations> table{};
    table[0] = {{1, 0, 0, 1}};
    // Entry 0 is the identity, which MsaaReference also applies to the background. The angles then
    // descend: i = 1 gives 15 × 0.39275 = 5.89 radians, i = 15 gives 0.39275.
    for (uint32_t i = 1; i < kMsaaRotations; ++i) {
        const float a = float(kMsaaRotations - i) * 0.39275f;
        const float c = std::cos(a), s = std::sin(a);
        table[i] = {{c, s, -s, c}};
    }
    return table;
}

}  // namespace QRVNativeInternal
