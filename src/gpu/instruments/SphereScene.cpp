/*
 * Generates a coloured unit sphere and a grid of instances of it, each with a centre, a scale and
 * four dent directions. BuildSphere draws its colours from one SceneColourGenerator, first in
 * whole tables for the rings and at the end for the two poles, so the order of those calls fixes
 * which colour lands where. BuildSphereInstances takes its layout from InstanceGrid and turns the
 * dents by angles that grow along the columns and rows.
 */
#include "gpu/instruments/SphereScene.h"

#include <algorithm>
#include <cmath>

namespace QRVNativeInternal {

namespace {

constexpr float kPi = 3.142f;  // the scene's own approximation, kept so that the shapes are the same

// `weight` runs from 0 (all `from`) to 256 (all `to`), and the shift truncates: 100 to 200 at
// weight 51 is 30700 >> 8 = 119.
uint8_t Blend(uint8_t from, uint8_t to, uint32_t weight) {
    return static_cast<uint8_t>((from * (256u - weight) + to * weight) >> 8);
}

Rgba8 Blend(const Rgba8& from, const Rgba8& to, uint32_t weight) {
    return Rgba8{Blend(from.R, to.R, weight), Blend(from.G, to.G, weight), Blend(from.B, to.B, weight), 255};
}

SphereVertex Vertex(float x, float y, float z, const Rgba8& colour) {
    return SphereVertex{{x, y, z}, {colour.R, colour.G, colour.B, colour.A}};
}

struct Direction {
    float X, Y, Z;
};

// The vector must not be zero, or the division yields NaN.
Direction Normalised(float x, float y, float z) {
    const float length = std::sqrt(x * x + y * y + z * z);
    return Direction{x / length, y / length, z / length};
}

// About the x axis by alpha, then about the y axis by beta.
Direction Rotated(const Direction& d, float alpha, float beta) {
    const float y1 = d.Y * std::cos(alpha) - d.Z * std::sin(alpha);
    const float z1 = d.Z * std::cos(alpha) + d.Y * std::sin(alpha);
    const float x2 = d.X * std::cos(beta) + z1 * std::sin(beta);
    const float z2 = z1 * std::cos(beta) - d.X * std::sin(beta);
    return Direction{x2, y1, z2};
}

}  // namespace

uint8_t SceneColourGenerator::NextByte() {
    State = State * 214013u + 2531011u;
    // 15 bits of the state become 0 … 1; the truncation below leaves 255 to the single value
    // 32767.
    const float unit = static_cast<float>((State >> 16) & 0x7FFF) / 32767.0f;
    return static_cast<uint8_t>(unit * 255.0f);
}

Rgba8 SceneColourGenerator::NextColour() {
    Rgba8 colour;
    colour.R = NextByte();
    colour.G = NextByte();
    colour.B = NextByte();
    colour.A = 255;
    return colour;
}

std::array<Rgba8, 100> BuildColourTable(SceneColourGenerator& generator) {
    Rgba8 keys[21];
    for (int k = 0; k < 20; ++k) keys[k] = generator.NextColour();
    // The 21st key repeats the first, so the table runs round a ring without a seam. The five
    // entries from one key towards the next have weights 0, 51, 102, 153 and 204.
    keys[20] = keys[0];
    std::array<Rgba8, 100> table;
    for (uint32_t k = 0; k < 20; ++k)
        for (uint32_t s = 0; s < 5; ++s) table[5 * k + s] = Blend(keys[k], keys[k + 1], 256 * s / 5);
    return table;
}

SphereMesh BuildSphere() {
    constexpr uint32_t kRings = 98, kSegments = 100, kRingsBetweenTables = 25;
    constexpr uint16_t kTop = 9800, kBottom = 9801, kLastRing = 9700;
    SphereMesh mesh;
    mesh.Vertices.reserve(kSphereVertexCount);
    SceneColourGenerator generator;
    std::array<Rgba8, 100> from = BuildColourTable(generator);
    std::array<Rgba8, 100> to = BuildColourTable(generator);
    uint32_t ring = 0;
    for (uint32_t r = 1; r <= kRings; ++r) {
        // On rings 25, 50 and 75 the target table becomes the source at weight 0. The colours run
        // on smoothly, as the ring before was already at weight 245 towards it.
        if (++ring == kRingsBetweenTables) {
            ring = 0;
            from = to;
            to = BuildColourTable(generator);
        }
        const float latitude = (0.5f - static_cast<float>(r) / 99.0f) * kPi;
        const uint32_t weight = ring * 256 / kRingsBetweenTables;
        for (uint32_t j = 0; j < kSegments; ++j) {
            const float longitude = static_cast<float>(j) / 100.0f * 2.0f * kPi;
            mesh.Vertices.push_back(Vertex(std::sin(longitude) * std::cos(latitude), std::sin(latitude),
                                           -std::cos(longitude) * std::cos(latitude), Blend(from[j], to[j], weight)));
        }
    }
    mesh.Vertices.push_back(Vertex(0, 1, 0, generator.NextColour()));
    mesh.Vertices.push_back(Vertex(0, -1, 0, generator.NextColour()));

    mesh.Indices.reserve(kSphereIndexCount);
    auto triangle = [&mesh](uint32_t a, uint32_t b, uint32_t c) {
        mesh.Indices.push_back(static_cast<uint16_t>(a));
        mesh.Indices.push_back(static_cast<uint16_t>(b));
        mesh.Indices.push_back(static_cast<uint16_t>(c));
    };
    for (uint32_t j = 0; j < kSegments; ++j) {
        // The segment before j; for j = 0 it is 99, which closes the ring without a duplicate
        // vertex.
        const uint32_t p = (j + kSegments - 1) % kSegments;
        triangle(kTop, p, j);
        triangle(kBottom, p + kLastRing, j + kLastRing);
    }
    // These 97 bands of 100 quads and the 200 cap triangles make 58800 indices; the largest vertex
    // number, 9801, fits 16 bits.
    for (uint32_t b = 0; b + 1 < kRings; ++b) {
        const uint32_t base = kSegments * b;
        for (uint32_t j = 0; j < kSegments; ++j) {
            const uint32_t p = (j + kSegments - 1) % kSegments;
            triangle(base + p, base + j, base + kSegments + p);
            triangle(base + kSegments + p, base + j, base + kSegments + j);
        }
    }
    return mesh;
}

// Finds a near-square grid with at least `count` cells and trims columns and rows it can spare.
// For 7 the roots give 3 × 2, one cell short, so the smaller side grows to 3 × 3; for 10 they give
// 4 × 3 at once.
void InstanceGrid(uint32_t count, uint32_t& columns, uint32_t& rows) {
    const double root = std::sqrt(static_cast<double>(count));
    columns = static_cast<uint32_t>(std::ceil(root));
    rows = static_cast<uint32_t>(std::floor(root));
    while (rows * columns < count) (columns > rows ? rows : columns) += 1;
    while (columns > 1 && (columns - 1) * rows >= count) --columns;
    while (rows > 1 && (rows - 1) * columns >= count) --rows;
    while (rows > 1 && rows * columns - count >= columns) --rows;
}

std::vector<SphereInstance> BuildSphereInstances() {
    uint32_t columns = 0, rows = 0;
    InstanceGrid(kSphereInstanceCount, columns, rows);
    const float nc = static_cast<float>(columns), nr = static_cast<float>(rows);
    // A cell is 2/nc by 2/nr, so 1 / max(nc, nr) is half its shorter side, and 0.98 leaves a small
    // gap between scaled unit spheres.
    const float scale = 0.98f / std::max(nc, nr);
    struct DentSetup {
        Direction Base;
        float AlphaSign, BetaSign, Depth;
    };
    const DentSetup dents[4] = {{Normalised(1, 1, 1), 1, 1, 0.5f},
                                {Normalised(-1, 1, 1), -1, 1, 0.25f},
                                {Normalised(1, -1, 1), 1, -1, 0.3f},
                                {Normalised(-1, -1, 1), -1, -1, 0.45f}};
    std::vector<SphereInstance> instances(kSphereInstanceCount);
    for (uint32_t i = 0; i < kSphereInstanceCount; ++i) {
        const float q = static_cast<float>(i % columns), t = static_cast<float>(i / columns);
        SphereInstance& instance = instances[i];
        // Cell centres within -1 … 1: 4 columns would give -0.75, -0.25, 0.25 and 0.75.
        instance.Centre[0] = (2 * q + 1) / nc - 1;
        instance.Centre[1] = (2 * t + 1) / nr - 1;
        instance.Centre[2] = -2;
        instance.Centre[3] = scale;
        // q / nc and t / nr stay below 1, so the last column or row stops a step short of
        // repeating the first.
        const float a1 = q / nc * 2 * kPi, a2 = t / nr * 2 * kPi;
        for (int k = 0; k < 4; ++k) {
            const Direction d = Rotated(dents[k].Base, dents[k].AlphaSign * a1, dents[k].BetaSign * a2);
            instance.Dents[k][0] = d.X;
            instance.Dents[k][1] = d.Y;
            instance.Dents[k][2] = d.Z;
            instance.Dents[k][3] = dents[k].Depth;
        }
    }
    return instances;
}

}  // namespace QRVNativeInternal
