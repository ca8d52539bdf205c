/*
 * Renders the shadow scene's depth buffer on the CPU in double precision. Each mesh's vertices go
 * through world, view and projection into clip space, and its index walk then hands triangles to
 * one shared rasteriser. That clips them, projects them to pixels and keeps the nearest depth at
 * each pixel centre. Because the minimum is kept, the order of meshes and triangles does not
 * affect the result.
 */
#include "DepthReference.h"

#include <algorithm>
#include <cmath>

#include "gpu/instruments/ShadowScene.h"

namespace QRVNativeInternal::Testing {

namespace {

struct Clip {
    double X, Y, Z, W;
};

Clip Lerp(const Clip& a, const Clip& b, double t) {
    return {a.X + (b.X - a.X) * t, a.Y + (b.Y - a.Y) * t, a.Z + (b.Z - a.Z) * t, a.W + (b.W - a.W) * t};
}

struct Matrix4 {
    double M[4][4];
};

Matrix4 ToDouble(const VectorMath::Matrix& m) {
    Matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) out.M[r][c] = m.Row[r][c];
    return out;
}

Matrix4 Product(const Matrix4& a, const Matrix4& b) {
    Matrix4 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) out.M[r][c] += a.M[r][k] * b.M[k][c];
    return out;
}

// Treats the point as a row vector with an implied w of 1, which is why row 3, the translation, is
// added unscaled.
Clip Transform(const Position3& p, const Matrix4& m) {
    double v[4];
    for (int c = 0; c < 4; ++c) v[c] = p.X * m.M[0][c] + p.Y * m.M[1][c] + p.Z * m.M[2][c] + m.M[3][c];
    return {v[0], v[1], v[2], v[3]};
}

class Rasteriser {
public:
    explicit Rasteriser(uint32_t size) : Size(size), Depth(size_t(size) * size, 1.0f) {}

    void Triangle(const Clip& a, const Clip& b, const Clip& c) {
        // Clip against z ≥ 0 (the near plane); everything else is inside the far plane here or
        // falls outside the pixel range.
        Clip in[3] = {a, b, c}, out[4];
        // Cutting a triangle by one plane leaves at most four corners, so out cannot overflow.
        int count = 0;
        for (int i = 0; i < 3; ++i) {
            const Clip& p = in[i];
            const Clip& q = in[(i + 1) % 3];
            const bool pIn = p.Z >= 0, qIn = q.Z >= 0;
            if (pIn) out[count++] = p;
            // The signs differ here, so the divisor is never zero. With p.Z = 1 and q.Z = -3, t is
            // 0.25 and the new corner lands on z = 0.
            if (pIn != qIn) out[count++] = Lerp(p, q, p.Z / (p.Z - q.Z));
        }
        // A fan from the first corner: three corners give one triangle, four give two, and a fully
        // clipped triangle gives none.
        for (int i = 1; i + 1 < count; ++i) Screen(out[0], out[i], out[i + 1]);
    }

    uint32_t Size;
    std::vector<float> Depth;

private:
    void Screen(const Clip& a, const Clip& b, const Clip& c) {
        const double s = Size;
        auto project = [s](const Clip& p, double& x, double& y, double& z) {
            x = (p.X / p.W * 0.5 + 0.5) * s;
            y = (0.5 - p.Y / p.W * 0.5) * s;
            z = p.Z / p.W;
        };
        double x[3], y[3], z[3];
        project(a, x[0], y[0], z[0]);
        project(b, x[1], y[1], z[1]);
        project(c, x[2], y[2], z[2]);
        // With y pointing down, a clockwise triangle on screen has a positive signed area here.
        const double area = (x[1] - x[0]) * (y[2] - y[0]) - (x[2] - x[0]) * (y[1] - y[0]);
        // Written as a negation so that a NaN area is rejected along with back-facing and
        // degenerate triangles; the division by area below relies on it.
        if (!(area > 0)) return;
        const int x0 = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]}))));
        const int x1 = std::min(int(Size) - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
        const int y0 = std::max(0, int(std::floor(std::min({y[0], y[1], y[2]}))));
        const int y1 = std::min(int(Size) - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
        for (int py = y0; py <= y1; ++py)
            for (int px = x0; px <= x1; ++px) {
                const double cx = px + 0.5, cy = py + 0.5;
                // Each weight is twice the signed area opposite its vertex, and the three sum to
                // area. For corners (0,0), (4,0), (0,4), area is 16 and pixel (0,0) gets 12, 2 and
                // 2, so its depth is 0.75, 0.125 and 0.125 of the corner depths.
                const double w0 = (x[2] - x[1]) * (cy - y[1]) - (y[2] - y[1]) * (cx - x[1]);
                const double w1 = (x[0] - x[2]) * (cy - y[2]) - (y[0] - y[2]) * (cx - x[2]);
                const double w2 = (x[1] - x[0]) * (cy - y[0]) - (y[1] - y[0]) * (cx - x[0]);
                // A centre exactly on an edge shared by two triangles counts for both.
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                const double depth = (w0 * z[0] + w1 * z[1] + w2 * z[2]) / area;
                if (depth < 0 || depth > 1) continue;
                float& stored = Depth[size_t(py) * Size + px];
                stored = std::min(stored, float(depth));
            }
    }
};

}  // namespace

std::vector<float> ReferenceShadowDepth(uint32_t size) {
    const Matrix4 viewProjection = Product(ToDouble(ShadowView()), ToDouble(ShadowProjection()));
    Rasteriser raster(size);
    auto draw = [&](const std::vector<Position3>& vertices, const auto& triangles, const VectorMath::Matrix& world) {
        // With row vectors the world matrix has to be the left factor.
        const Matrix4 m = Product(ToDouble(world), viewProjection);
        std::vector<Clip> clip;
        clip.reserve(vertices.size());
        for (const Position3& p : vertices) clip.push_back(Transform(p, m));
        triangles([&](uint32_t a, uint32_t b, uint32_t c) { raster.Triangle(clip[a], clip[b], clip[c]); });
    };

    const CubeMesh cube = BuildCube();
    const std::vector<Position3> cubeVertices(cube.Vertices.begin(), cube.Vertices.end());
    for (const VectorMath::Matrix& world : BuildCubeWorlds())
        draw(cubeVertices,
             [&](const auto& emit) {
                 for (uint32_t t = 0; t < kCubeIndexCount; t += 3)
                     emit(cube.Indices[t], cube.Indices[t + 1], cube.Indices[t + 2]);
             },
             world);

    const HeightFieldMesh field = BuildHeightField();
    for (const VectorMath::Matrix& world : BuildHeightFieldWorlds())
        draw(field.Vertices,
             [&](const auto& emit) {
                 // A strip: odd triangles swap their first two vertices to keep the winding.
                 for (uint32_t i = 0; i + 2 < field.Indices.size(); ++i) {
                     const uint32_t a = field.Indices[i], b = field.Indices[i + 1], c = field.Indices[i + 2];
                     // Repeated indices make a triangle without area. Skipping it still advances
                     // i, so the winding parity of later triangles holds.
                     if (a == b || b == c || a == c) continue;
                     // Indices 0, 1, 2, 3 give (0, 1, 2) and then (2, 1, 3).
                     if (i % 2 == 0)
                         emit(a, b, c);
                     else
                         emit(b, a, c);
                 }
             },
             world);
    return raster.Depth;
}

}  // namespace QRVNativeInternal::Testing
