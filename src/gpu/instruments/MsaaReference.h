// The anti-aliasing scene evaluated on the CPU at single pixels, for the output check: per sample,
// the opaque background and then every triangle covering the sample, in draw order, blended into
// the 8-bit target once per draw; the pixel is the mean of its samples (the resolve). The pixel
// shader runs once per pixel at its centre, so a triangle's colour at a pixel is its plane there.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "gpu/imaging/PaintedImage.h"
#include "gpu/kit/Rgba8Image.h"

namespace QRVNativeInternal {

class MsaaReference {
public:
    // For a size × size target of `samples` samples (1 or 4: the standard positions).
    MsaaReference(uint32_t size, uint32_t samples);

    // The resolved pixel (x, y) after a pass of `drawCount` blended draws; with `blankTexture`, as
    // it would be had the texture read as transparent black. False where a sample lies so close to
    // an edge that rasterisers' tie rules could decide it either way.
    bool Resolved(uint32_t x, uint32_t y, uint32_t drawCount, bool blankTexture, Rgba8& out) const;
    // Whether the pixel's samples are covered by different triangles (an edge the resolve blends).
    bool OnEdge(uint32_t x, uint32_t y) const;
    // Pixels on the edges of the triangles drawn last (the top of the stack): edge midpoints.
    std::vector<std::pair<uint32_t, uint32_t>> EdgeCandidates(uint32_t count) const;

private:
    struct Triangle {
        double X[3], Y[3];  // screen pixels
        double Colour[3][4];
    };
    // The triangles covering a sample at screen (sx, sy), in draw order; false when ambiguous.
    bool Covering(double sx, double sy, std::vector<uint32_t>& covering) const;
    void ShadeAt(const Triangle& t, double px, double py, bool blankTexture, double (&out)[4]) const;

    uint32_t Size;
    uint32_t Samples;
    Triangle BackgroundTriangles[2];
    std::vector<Triangle> Scene;  // instance-major: rotation i's 128 triangles, then i + 1's
    std::unique_ptr<PaintedImage> Texture;
};

}  // namespace QRVNativeInternal
