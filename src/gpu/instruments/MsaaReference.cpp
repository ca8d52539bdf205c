#include "gpu/instruments/MsaaReference.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "gpu/imaging/ImageReference.h"
#include "gpu/instruments/MSAARateInstrument.h"
#include "gpu/instruments/MsaaScene.h"

namespace QRVNativeInternal {

namespace {

// The standard sample positions within a pixel (in 1/16 from its centre for eight).
constexpr double kOne[1][2] = {{0.5, 0.5}};
constexpr double kFour[4][2] = {{0.375, 0.125}, {0.875, 0.375}, {0.125, 0.625}, {0.625, 0.875}};
constexpr double kEight[8][2] = {{0.5625, 0.3125}, {0.4375, 0.6875}, {0.8125, 0.5625}, {0.3125, 0.1875},
                                 {0.1875, 0.8125}, {0.0625, 0.4375}, {0.6875, 0.9375}, {0.9375, 0.0625}};

const double (*Positions(uint32_t samples))[2] { return samples == 8 ? kEight : samples == 4 ? kFour : kOne; }

// Closer than this (in pixels) to an edge, a sample's coverage is left to the tie rules.
constexpr double kAmbiguous = 1e-3;

}  // namespace

MsaaReference::MsaaReference(uint32_t size, uint32_t samples)
    : Size(size), Samples(samples == 4 || samples == 8 ? samples : 1) {
    auto make = [size](const MsaaVertex* v, const MsaaRotation& r) {
        Triangle t{};
        for (int k = 0; k < 3; ++k) {
            // MsaaQuadVS: xy = x·(m00, m01) + y·(m10, m11), in single precision.
            const float x = v[k].Position[0] * r.M[0] + v[k].Position[1] * r.M[2];
            const float y = v[k].Position[0] * r.M[1] + v[k].Position[1] * r.M[3];
            t.X[k] = (double(x) * 0.5 + 0.5) * size;
            t.Y[k] = (0.5 - double(y) * 0.5) * size;
            for (int c = 0; c < 4; ++c) t.Colour[k][c] = v[k].Colour[c] / 255.0;
        }
        t.MinX = std::min({t.X[0], t.X[1], t.X[2]}) - kAmbiguous;
        t.MaxX = std::max({t.X[0], t.X[1], t.X[2]}) + kAmbiguous;
        t.MinY = std::min({t.Y[0], t.Y[1], t.Y[2]}) - kAmbiguous;
        t.MaxY = std::max({t.Y[0], t.Y[1], t.Y[2]}) + kAmbiguous;
        t.Area = (t.X[1] - t.X[0]) * (t.Y[2] - t.Y[0]) - (t.X[2] - t.X[0]) * (t.Y[1] - t.Y[0]);
        for (int k = 0; k < 3; ++k) {
            const int a = (k + 1) % 3, b = (k + 2) % 3;
            t.Length[k] = std::hypot(t.X[b] - t.X[a], t.Y[b] - t.Y[a]);
        }
        return t;
    };
    const auto background = MsaaBackground();
    const auto triangles = MsaaTriangles();
    const auto rotations = MsaaRotationTable();
    BackgroundTriangles[0] = make(&background[0], rotations[0]);
    BackgroundTriangles[1] = make(&background[3], rotations[0]);
    // Coverings name triangles in 16 bits.
    static_assert(kMsaaRotations * kMsaaTriangleVertices / 3 <= 65536);
    Scene.reserve(kMsaaRotations * kMsaaTriangleVertices / 3);
    for (const MsaaRotation& r : rotations)
        for (uint32_t v = 0; v < kMsaaTriangleVertices; v += 3) Scene.push_back(make(&triangles[v], r));
    Texture = std::make_unique<PaintedImage>(MsaaBackgroundImage());
}

void MsaaReference::BuildBins() const {
    // Each bin lists, in draw order, the triangles whose widened bounds reach into it.
    Bins.resize(kBins * kBins);
    for (uint32_t i = 0; i < Scene.size(); ++i) {
        const Triangle& t = Scene[i];
        if (t.Area == 0 || t.MaxX < 0 || t.MaxY < 0 || t.MinX > Size || t.MinY > Size) continue;
        for (uint32_t by = Cell(t.MinY); by <= Cell(t.MaxY); ++by)
            for (uint32_t bx = Cell(t.MinX); bx <= Cell(t.MaxX); ++bx) Bins[by * kBins + bx].push_back(i);
    }
}

uint32_t MsaaReference::Cell(double v) const { return uint32_t(std::clamp(v * kBins / Size, 0.0, kBins - 1.0)); }

bool MsaaReference::Covering(double sx, double sy, std::vector<uint16_t>& covering) const {
    covering.clear();
    if (Bins.empty()) BuildBins();
    for (uint32_t i : Bins[Cell(sy) * kBins + Cell(sx)]) {
        const Triangle& t = Scene[i];
        if (t.Area == 0 || sx < t.MinX || sx > t.MaxX || sy < t.MinY || sy > t.MaxY) continue;
        bool inside = true;
        for (int k = 0; k < 3 && inside; ++k) {
            const int a = (k + 1) % 3, b = (k + 2) % 3;
            const double edge = (t.X[b] - t.X[a]) * (sy - t.Y[a]) - (t.Y[b] - t.Y[a]) * (sx - t.X[a]);
            const double distance = (t.Area > 0 ? edge : -edge) / t.Length[k];
            if (std::fabs(distance) < kAmbiguous) return false;
            inside = distance > 0;
        }
        if (inside) covering.push_back(uint16_t(i));
    }
    return true;
}

void MsaaReference::ShadeAt(const Triangle& t, double px, double py, const double (&texel)[4], double (&out)[4]) const {
    // The colour's plane at the pixel centre (w is 1: screen-space barycentrics).
    const double area = t.Area;
    double w[3];
    for (int k = 0; k < 3; ++k) {
        const int a = (k + 1) % 3, b = (k + 2) % 3;
        w[k] = ((t.X[b] - t.X[a]) * (py - t.Y[a]) - (t.Y[b] - t.Y[a]) * (px - t.X[a])) / area;
    }
    for (int c = 0; c < 4; ++c) {
        const double colour = w[0] * t.Colour[0][c] + w[1] * t.Colour[1][c] + w[2] * t.Colour[2][c];
        out[c] = (texel[c] - colour) * 0.5 + colour;  // lerp(colour, texel, 0.5)
    }
}

std::vector<std::pair<double, double>> MsaaReference::Points() const {
    std::vector<std::pair<double, double>> points;
    for (double gy : {0.1, 0.5, 0.9})
        for (double gx : {0.1, 0.5, 0.9}) points.push_back({gx, gy});
    const double (*positions)[2] = Positions(Samples);
    for (uint32_t s = 0; s < Samples; ++s) points.push_back({positions[s][0], positions[s][1]});
    return points;
}

void MsaaReference::SampleColour(uint32_t x, uint32_t y, const std::vector<uint16_t>& covering, uint32_t drawCount,
                                 bool blankTexture, double (&dst)[4]) const {
    const double px = x + 0.5, py = y + 0.5;
    // The background covers the whole target, its first triangle above the diagonal x = y (the
    // colours agree along it); the pixel shader runs at the pixel centre, once per triangle.
    const Triangle& under = px > py ? BackgroundTriangles[0] : BackgroundTriangles[1];
    // MsaaQuadVS's texture coordinate is the position mapped to [0, 1]: every triangle reads the
    // texture at the pixel centre.
    double texel[4] = {0, 0, 0, 0};
    if (!blankTexture) SampleLinear(SourceOf(*Texture), px / Size, py / Size, 0, 0, false, texel);
    double background[4];
    ShadeAt(under, px, py, texel, background);
    std::vector<std::array<double, 4>> shades(covering.size());
    for (size_t k = 0; k < covering.size(); ++k) {
        double src[4];
        ShadeAt(Scene[covering[k]], px, py, texel, src);
        for (int c = 0; c < 4; ++c) shades[k][c] = src[c];
        shades[k][3] = std::clamp(src[3], 0.0, 1.0);
    }
    // The target holds 8 bits a channel, so after each draw the sample is one of finitely many
    // states and one draw maps a state to the next the same way every time: once a state comes
    // back the rest of the pass runs round that cycle, and a long pass costs only the draws until then.
    using State = std::array<uint8_t, 4>;
    auto blend = [&shades](const State& from) {
        double d[4];
        for (int c = 0; c < 4; ++c) d[c] = from[c] / 255.0;
        for (const auto& src : shades) {
            const double a = src[3];
            for (int c = 0; c < 3; ++c) d[c] = ToUnorm8(src[c] * a + d[c] * (1 - a)) / 255.0;
            d[3] = ToUnorm8(a) / 255.0;
        }
        return State{ToUnorm8(d[0]), ToUnorm8(d[1]), ToUnorm8(d[2]), ToUnorm8(d[3])};
    };
    auto key = [](const State& s) { return s[0] | s[1] << 8 | s[2] << 16 | uint32_t(s[3]) << 24; };
    State state{ToUnorm8(background[0]), ToUnorm8(background[1]), ToUnorm8(background[2]), ToUnorm8(background[3])};
    std::vector<State> after{state};  // after[d]: the state after d draws
    std::unordered_map<uint32_t, uint32_t> firstSeen{{key(state), 0}};
    for (uint32_t d = 1; d <= drawCount; ++d) {
        state = blend(state);
        const auto [seen, fresh] = firstSeen.emplace(key(state), d);
        if (!fresh) {
            const uint32_t start = seen->second, period = d - start;
            state = after[start + (drawCount - d) % period];
            break;
        }
        after.push_back(state);
    }
    for (int c = 0; c < 4; ++c) dst[c] = state[c] / 255.0;
}

std::optional<MsaaReference::PixelCoverings> MsaaReference::CoveringsAt(uint32_t x, uint32_t y, bool allLists) const {
    // Which triangles cover the points of a pixel is geometry alone, the same in every pass and
    // every check of a process: worked out once, a check computes only colours. Of a pixel whose
    // points differ only that is kept, unless the lists were asked for (the edge probes): the
    // grid's misses would otherwise hold most of the memory. At most 8192 pixels are kept.
    using Key = std::array<uint32_t, 4>;
    static std::mutex guard;
    static std::map<Key, std::optional<PixelCoverings>> known;
    constexpr size_t kMostKnown = 8192;
    const Key key{Size, Samples, x, y};
    {
        std::lock_guard lock(guard);
        const auto it = known.find(key);
        if (it != known.end() && (!allLists || !it->second || !it->second->Several || !it->second->Lists.empty()))
            return it->second;
    }
    std::optional<PixelCoverings> found = PixelCoverings{};
    std::vector<uint16_t> covering;
    for (const auto& [dx, dy] : Points()) {
        if (!Covering(x + dx, y + dy, covering)) {
            found.reset();
            break;
        }
        if (std::find(found->Lists.begin(), found->Lists.end(), covering) == found->Lists.end())
            found->Lists.push_back(covering);
    }
    if (found) found->Several = found->Lists.size() > 1;
    std::optional<PixelCoverings> kept = found;
    if (kept && kept->Several && !allLists) kept->Lists.clear();
    std::lock_guard lock(guard);
    if (const auto it = known.find(key); it != known.end())
        it->second = std::move(kept);
    else if (known.size() < kMostKnown)
        known.emplace(key, std::move(kept));
    return found;
}

bool MsaaReference::Resolved(uint32_t x, uint32_t y, uint32_t drawCount, Rgba8& out, Rgba8& blank) const {
    const std::optional<PixelCoverings> coverings = CoveringsAt(x, y, false);
    if (!coverings || coverings->Several) return false;
    const std::vector<uint16_t>& covering = coverings->Lists.front();
    double dst[4];
    SampleColour(x, y, covering, drawCount, false, dst);
    out = {ToUnorm8(dst[0]), ToUnorm8(dst[1]), ToUnorm8(dst[2]), ToUnorm8(dst[3])};
    SampleColour(x, y, covering, drawCount, true, dst);
    blank = {ToUnorm8(dst[0]), ToUnorm8(dst[1]), ToUnorm8(dst[2]), ToUnorm8(dst[3])};
    return true;
}

bool MsaaReference::Blends(uint32_t x, uint32_t y, uint32_t drawCount, Rgba8& low, Rgba8& high) const {
    if (Samples < 2) return false;
    const std::optional<PixelCoverings> coverings = CoveringsAt(x, y, true);
    if (!coverings || !coverings->Several) return false;
    double lo[4] = {1, 1, 1, 1}, hi[4] = {0, 0, 0, 0};
    for (const std::vector<uint16_t>& covering : coverings->Lists) {
        double dst[4];
        SampleColour(x, y, covering, drawCount, false, dst);
        for (int c = 0; c < 4; ++c) {
            lo[c] = std::min(lo[c], dst[c]);
            hi[c] = std::max(hi[c], dst[c]);
        }
    }
    low = {ToUnorm8(lo[0]), ToUnorm8(lo[1]), ToUnorm8(lo[2]), ToUnorm8(lo[3])};
    high = {ToUnorm8(hi[0]), ToUnorm8(hi[1]), ToUnorm8(hi[2]), ToUnorm8(hi[3])};
    return true;
}

std::vector<std::pair<uint32_t, uint32_t>> MsaaReference::EdgeCandidates(uint32_t count) const {
    std::vector<std::pair<uint32_t, uint32_t>> pixels;
    for (size_t i = Scene.size(); i-- > 0 && pixels.size() < count;) {
        const Triangle& t = Scene[i];
        const double mx = (t.X[0] + t.X[1]) / 2, my = (t.Y[0] + t.Y[1]) / 2;
        if (mx < 1 || my < 1 || mx >= Size - 1 || my >= Size - 1) continue;
        pixels.push_back({uint32_t(mx), uint32_t(my)});
    }
    return pixels;
}

}  // namespace QRVNativeInternal
