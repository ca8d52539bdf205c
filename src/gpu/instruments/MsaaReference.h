// The anti-aliasing scene evaluated on the CPU at single pixels, for the output check: per sample,
// the opaque background and then every triangle covering the sample, in draw order, blended into
// the 8-bit target once per draw; the pixel is the mean of its samples (the resolve). The pixel
// shader runs once per pixel at its centre, so a triangle's colour at a pixel is its plane there.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "gpu/imaging/PaintedImage.h"
#include "gpu/kit/Rgba8Image.h"

namespace QRVNativeInternal {

class MsaaReference {
public:
    // For a size × size target of `samples` samples (1, 4 or 8, at the standard positions; any
    // other count is taken as 1).
    MsaaReference(uint32_t size, uint32_t samples);

    // The resolved pixel (x, y) after a pass of `drawCount` blended draws, and in `blank` as it
    // would be had the texture read as transparent black. Only where the same triangles cover the
    // whole pixel (a grid of points over it and the standard positions), so that whatever
    // positions the driver samples give this value; false elsewhere, or where a point lies so
    // close to an edge that rasterisers' tie rules could decide it either way.
    bool Resolved(uint32_t x, uint32_t y, uint32_t drawCount, Rgba8& out, Rgba8& blank) const;
    // On an edge, where the resolve blends: the lowest and highest value per channel that the
    // pixel's samples can take (over the same points), between which any resolve lies.
    bool Blends(uint32_t x, uint32_t y, uint32_t drawCount, Rgba8& low, Rgba8& high) const;
    // Pixels on the edges of the triangles drawn last (the top of the stack): edge midpoints.
    std::vector<std::pair<uint32_t, uint32_t>> EdgeCandidates(uint32_t count) const;

private:
    struct Triangle {
        double X[3], Y[3];  // screen pixels
        double Colour[3][4];
        double MinX, MinY, MaxX, MaxY;  // bounds, widened by the ambiguous margin
        double Area;                    // signed, twice the area
        double Length[3];               // of the edge opposite each vertex
    };
    // The triangles covering a sample at screen (sx, sy), in draw order; false when ambiguous.
    bool Covering(double sx, double sy, std::vector<uint16_t>& covering) const;
    // The different coverings of the pixel's points, in the order first met; none when one of
    // them is ambiguous. Where they differ the lists come only with `allLists`.
    struct PixelCoverings {
        std::vector<std::vector<uint16_t>> Lists;
        bool Several = false;
    };
    std::optional<PixelCoverings> CoveringsAt(uint32_t x, uint32_t y, bool allLists) const;
    void BuildBins() const;
    uint32_t Cell(double v) const;
    // The colour a sample covered by `covering` ends with.
    void SampleColour(uint32_t x, uint32_t y, const std::vector<uint16_t>& covering, uint32_t drawCount,
                      bool blankTexture, double (&dst)[4]) const;
    // The points of the pixel the checks look at: a 3 × 3 grid, then the standard positions.
    std::vector<std::pair<double, double>> Points() const;
    void ShadeAt(const Triangle& t, double px, double py, const double (&texel)[4], double (&out)[4]) const;

    uint32_t Size;
    uint32_t Samples;
    Triangle BackgroundTriangles[2];
    std::vector<Triangle> Scene;  // instance-major: rotation i's 128 triangles, then i + 1's (2048)
    // A kBins × kBins grid over the target, each bin the triangles that may cover a point in it;
    // built when a covering is first asked for.
    static constexpr uint32_t kBins = 16;
    mutable std::vector<std::vector<uint32_t>> Bins;
    std::unique_ptr<PaintedImage> Texture;
};

}  // namespace QRVNativeInternal
