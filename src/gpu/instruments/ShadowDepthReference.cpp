/*
 * Computes on the CPU the depth image that the shadow scene leaves, either for a whole square
 * target or only at listed pixels. Both entry points create a rasteriser and pass it to DrawScene,
 * which transforms each object to clip space, drops it if it can reach no probe, and submits its
 * triangles. Each triangle is clipped at the near plane, projected, and tested at pixel centres.
 * The nearest depth wins, so draw order does not affect the result, and a pixel that nothing
 * covers keeps the initial 1.
 */
#include "gpu/instruments/ShadowDepthReference.h"

#include <algorithm>
#include <cmath>

#include "gpu/instruments/ShadowScene.h"

namespace QRVNativeInternal {

namespace {

// A homogeneous position before the divide by W. Clipping interpolates in this form, where
// positions along an edge are still linear.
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

// Sums into a zeroed result, so the braces on `out` matter. Transform multiplies row vectors, so
// `a` is the transform applied first.
Matrix4 Product(const Matrix4& a, const Matrix4& b) {
    Matrix4 out{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            for (int k = 0; k < 4; ++k) out.M[r][c] += a.M[r][k] * b.M[k][c];
    return out;
}

// Treats the point as a row vector with w = 1, which makes row 3 of the matrix the translation.
Clip Transform(const Position3& p, const Matrix4& m) {
    double v[4];
    for (int c = 0; c < 4; ++c) v[c] = p.X * m.M[0][c] + p.Y * m.M[1][c] + p.Z * m.M[2][c] + m.M[3][c];
    return {v[0], v[1], v[2], v[3]};
}

// Rasterises into the whole image, or (with probes) only into the listed pixels, found through
// bins of 16 × 16 pixels so that a triangle visits only the probes under its bounds.
class Rasteriser {
public:
    // Leaves Bins empty, which is how the other methods recognise whole-image mode.
    explicit Rasteriser(uint32_t size) : Size(size), Depth(size_t(size) * size, 1.0f) {}
    // Depth runs parallel to the probes: Depth[i] belongs to probes[i]. A probe outside the target
    // enters no bin and so keeps depth 1. The span is not copied, so its pixels must outlive the
    // rasteriser. The bin count rounds up: a size of 1000 gives 63 bins per row.
    Rasteriser(uint32_t size, std::span<const PixelPosition> probes)
        : Size(size), Depth(probes.size(), 1.0f), Probes(probes), BinsPerRow((size + kBin - 1) / kBin),
          Bins(size_t(BinsPerRow) * BinsPerRow) {
        for (uint32_t i = 0; i < probes.size(); ++i)
            if (probes[i].X < size && probes[i].Y < size)
                Bins[size_t(probes[i].Y / kBin) * BinsPerRow + probes[i].X / kBin].push_back(i);
    }

    void Triangle(const Clip& a, const Clip& b, const Clip& c) {
        // Clip against z ≥ 0 (the near plane); everything else is inside the far plane here or
        // falls outside the pixel range.
        Clip in[3] = {a, b, c}, out[4];
        // One vertex behind the plane leaves four points, two leave three, and three leave none,
        // in which case the fan below emits nothing.
        int count = 0;
        for (int i = 0; i < 3; ++i) {
            const Clip& p = in[i];
            const Clip& q = in[(i + 1) % 3];
            const bool pIn = p.Z >= 0, qIn = q.Z >= 0;
            if (pIn) out[count++] = p;
            // The signs differ here, so the divisor cannot be zero. With p.Z = 3 and q.Z = -1, t
            // is 0.75 and the new point has Z = 3 - 4 × 0.75 = 0.
            if (pIn != qIn) out[count++] = Lerp(p, q, p.Z / (p.Z - q.Z));
        }
        // The fan keeps the vertex order, and with it the winding that Screen culls by.
        for (int i = 1; i + 1 < count; ++i) Screen(out[0], out[i], out[i + 1]);
    }

    // False when no probe lies under the screen bounds of `vertices` (all in front of the near
    // plane; otherwise clipping could widen them): the object then changes no probe.
    bool MayCover(const std::vector<Clip>& vertices) const {
        if (Bins.empty()) return true;
        double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
        for (const Clip& p : vertices) {
            // Written as a negation so that a NaN also counts as possibly covering.
            if (!(p.Z >= 0 && p.W > 0)) return true;
            const double x = (p.X / p.W * 0.5 + 0.5) * Size, y = (0.5 - p.Y / p.W * 0.5) * Size;
            x0 = std::min(x0, x);
            y0 = std::min(y0, y);
            x1 = std::max(x1, x);
            y1 = std::max(y1, y);
        }
        const double last = Size - 1;
        if (x1 < 0 || y1 < 0 || x0 > last + 1 || y0 > last + 1) return false;
        // Clamped bounds select whole bins: x from -5 to 40 looks at bins 0 to 2. The answer can
        // therefore be true for a probe just outside the bounds, which costs time but changes no
        // depth.
        const int bx0 = int(std::clamp(x0, 0.0, last)) / int(kBin), bx1 = int(std::clamp(x1, 0.0, last)) / int(kBin);
        const int by0 = int(std::clamp(y0, 0.0, last)) / int(kBin), by1 = int(std::clamp(y1, 0.0, last)) / int(kBin);
        for (int by = by0; by <= by1; ++by)
            for (int bx = bx0; bx <= bx1; ++bx)
                if (!Bins[size_t(by) * BinsPerRow + bx].empty()) return true;
        return false;
    }

    uint32_t Size;
    std::vector<float> Depth;

private:
    static constexpr uint32_t kBin = 16;
    std::span<const PixelPosition> Probes;
    // Must stay declared before Bins, whose initialiser reads it.
    uint32_t BinsPerRow = 0;
    std::vector<std::vector<uint32_t>> Bins;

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
        // Drops back faces, degenerate triangles and NaN areas, and so keeps the division by
        // `area` below away from zero.
        if (!(area > 0)) return;
        const int x0 = std::max(0, int(std::floor(std::min({x[0], x[1], x[2]}))));
        const int x1 = std::min(int(Size) - 1, int(std::ceil(std::max({x[0], x[1], x[2]}))));
        const int y0 = std::max(0, int(std::floor(std::min({y[0], y[1], y[2]}))));
        const int y1 = std::min(int(Size) - 1, int(std::ceil(std::max({y[0], y[1], y[2]}))));
        auto cover = [&](int px, int py, float& stored) {
            const double cx = px + 0.5, cy = py + 0.5;
            // Each weight is twice the area opposite one vertex, and together they sum to `area`.
            // Depth after the divide by W is linear across the screen, so the weighted mean needs
            // no perspective correction.
            const double w0 = (x[2] - x[1]) * (cy - y[1]) - (y[2] - y[1]) * (cx - x[1]);
            const double w1 = (x[0] - x[2]) * (cy - y[2]) - (y[0] - y[2]) * (cx - x[2]);
            const double w2 = (x[1] - x[0]) * (cy - y[0]) - (y[1] - y[0]) * (cx - x[0]);
            // A centre exactly on an edge counts as covered. Two triangles sharing that edge may
            // both write it, which is harmless because the smaller depth is kept.
            if (w0 < 0 || w1 < 0 || w2 < 0) return;
            const double depth = (w0 * z[0] + w1 * z[1] + w2 * z[2]) / area;
            // Depth past the far plane is discarded per pixel, not clamped.
            if (depth < 0 || depth > 1) return;
            stored = std::min(stored, float(depth));
        };
        if (x0 > x1 || y0 > y1) return;
        if (Bins.empty()) {
            for (int py = y0; py <= y1; ++py)
                for (int px = x0; px <= x1; ++px) cover(px, py, Depth[size_t(py) * Size + px]);
            return;
        }
        for (int by = y0 / int(kBin); by <= y1 / int(kBin); ++by)
            for (int bx = x0 / int(kBin); bx <= x1 / int(kBin); ++bx)
                for (uint32_t i : Bins[size_t(by) * BinsPerRow + bx]) {
                    const int px = int(Probes[i].X), py = int(Probes[i].Y);
                    // Bins are coarser than the bounds: x from 20 to 35 visits bins 1 and 2, which
                    // hold pixels 16 to 47, so each probe is tested again.
                    if (px >= x0 && px <= x1 && py >= y0 && py <= y1) cover(px, py, Depth[i]);
                }
    }
};

void DrawScene(Rasteriser& raster) {
    const Matrix4 viewProjection = Product(ToDouble(ShadowView()), ToDouble(ShadowProjection()));
    std::vector<Clip> clip;
    // `hull`: a few points whose bounds hold every vertex (the cube's corners), tried first.
    auto draw = [&](const std::vector<Position3>& vertices, const std::vector<Position3>& hull, const auto& triangles,
                    const VectorMath::Matrix& world) {
        const Matrix4 m = Product(ToDouble(world), viewProjection);
        clip.clear();
        for (const Position3& p : hull) clip.push_back(Transform(p, m));
        // Eight corners can reject a cube before its full vertex list is transformed. A hull that
        // failed to enclose every vertex would drop visible geometry; an empty one skips this
        // test.
        if (!hull.empty() && !raster.MayCover(clip)) return;
        clip.clear();
        for (const Position3& p : vertices) clip.push_back(Transform(p, m));
        if (!raster.MayCover(clip)) return;
        triangles([&](uint32_t a, uint32_t b, uint32_t c) { raster.Triangle(clip[a], clip[b], clip[c]); });
    };

    const CubeMesh cube = BuildCube();
    const std::vector<Position3> cubeVertices(cube.Vertices.begin(), cube.Vertices.end());
    std::vector<Position3> corners;
    // The bits of c choose the signs of x, y and z: c = 5 gives (0.5, -0.5, 0.5).
    for (int c = 0; c < 8; ++c) corners.push_back({c & 4 ? 0.5f : -0.5f, c & 2 ? 0.5f : -0.5f, c & 1 ? 0.5f : -0.5f});
    for (const VectorMath::Matrix& world : BuildCubeWorlds())
        draw(cubeVertices, corners,
             [&](const auto& emit) {
                 for (uint32_t t = 0; t < kCubeIndexCount; t += 3)
                     emit(cube.Indices[t], cube.Indices[t + 1], cube.Indices[t + 2]);
             },
             world);

    const HeightFieldMesh field = BuildHeightField();
    for (const VectorMath::Matrix& world : BuildHeightFieldWorlds())
        draw(field.Vertices, {},
             [&](const auto& emit) {
                 // A strip: odd triangles swap their first two vertices to keep the winding.
                 for (uint32_t i = 0; i + 2 < field.Indices.size(); ++i) {
                     const uint32_t a = field.Indices[i], b = field.Indices[i + 1], c = field.Indices[i + 2];
                     // Triangles with a repeated index have no area. Skipping them still advances
                     // i, so the parity that decides the winding stays right for the rest of the
                     // strip.
                     if (a == b || b == c || a == c) continue;
                     if (i % 2 == 0)
                         emit(a, b, c);
                     else
                         emit(b, a, c);
                 }
             },
             world);
}

}  // namespace

// Returns size × size depths row by row, with pixel (x, y) at y × size + x.
std::vector<float> ReferenceShadowDepth(uint32_t size) {
    Rasteriser raster(size);
    DrawScene(raster);
    return raster.Depth;
}

// Returns one depth per entry of `pixels`, in the same order, duplicates included. Coverage and
// depth use the same arithmetic as the whole image, so an in-range pixel gets the same value from
// either function.
std::vector<float> ReferenceShadowDepthAt(uint32_t size, std::span<const PixelPosition> pixels) {
    Rasteriser raster(size, pixels);
    DrawScene(raster);
    return raster.Depth;
}

}  // namespace QRVNativeInternal
