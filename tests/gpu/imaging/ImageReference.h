// CPU references for the painted images, the mip-chain filter and the blur passes, written from the
// shader formulas and the fixed-function stages around them (blending into an 8-bit target,
// bilinear sampling with 8-bit sub-texel weights), and the comparison the proofs share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GpuImages.h"
#include "gpu/imaging/PaintedImage.h"

namespace QRVNativeInternal::Testing {

// Transparent black.
Rgba8Image BlankImage(uint32_t width, uint32_t height);

// A float in [0, 1] as an 8-bit UNORM value (round to nearest).
uint8_t ToUnorm8(double value);

// The alpha SmileyPS computes at sprite coordinates (px, py), before the instance alpha.
double SmileyCoverage(double px, double py);
// The three channel factors RipplePS computes at (px, py) for phase φ (wave centres, frequency 20
// and amplitudes of the painter's ripple).
void RippleWaves(double px, double py, double phase, double (&waves)[3]);

// Level 0 of the image as the painter draws it: every sprite evaluated at every texel centre and
// blended into the 8-bit target in drawing order, starting from transparent black.
Rgba8Image PaintReference(const PaintedImage& image);
// A mip level of width × height made by the cross filter from the level above.
Rgba8Image BlitReference(const Rgba8Image& above, uint32_t width, uint32_t height);
// One blur pass: nine one-sided taps counted twice, halving x (horizontal) or y; the alpha written
// is the red result (the shader stores its float3 as xyzx).
Rgba8Image BlurReference(const Rgba8Image& input, bool horizontal);

// Linear, clamp-to-edge sampling of an 8-bit image at (u, v) with texel offsets, the weights cut to
// 8 fractional bits as the sampler does; channel values in [0, 1].
void SampleLinearClamp(const Rgba8Image& image, double u, double v, int offsetX, int offsetY, double (&out)[4]);

struct ImageComparison {
    bool Match = true;
    int MaxError = 0;         // largest channel difference, in 1/255 steps
    size_t Differing = 0;     // texels with any difference at all
    std::string FirstFailure; // position, expected, got of the first texel beyond the tolerance
};
ImageComparison CompareImages(const Rgba8Image& expected, const Rgba8Image& got, int tolerance);

}  // namespace QRVNativeInternal::Testing
