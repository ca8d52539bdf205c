// CPU references for the painted images, the mip-chain filter and the blur passes, written from the
// shader formulas and the fixed-function stages around them (blending into an 8-bit target,
// bilinear sampling with 8-bit sub-texel weights). The output checks evaluate them at a few probe
// texels after the timed passes; the imaging tests evaluate whole images.
#pragma once

#include <cstdint>
#include <functional>

#include "gpu/imaging/PaintedImage.h"
#include "gpu/kit/Rgba8Image.h"

namespace QRVNativeInternal {

// Transparent black.
Rgba8Image BlankImage(uint32_t width, uint32_t height);

// A float in [0, 1] as an 8-bit UNORM value (round to nearest).
uint8_t ToUnorm8(double value);

// The alpha SmileyPS computes at sprite coordinates (px, py), before the instance alpha.
double SmileyCoverage(double px, double py);
// The three channel factors RipplePS computes at (px, py) for phase φ (wave centres, frequency 20
// and amplitudes of the painter's ripple).
void RippleWaves(double px, double py, double phase, double (&waves)[3]);

// Texel (x, y) of level 0 as the painter draws it: every sprite evaluated at the texel centre and
// blended into the 8-bit target in drawing order, starting from transparent black.
Rgba8 PaintedTexel(const PaintedImage& image, uint32_t x, uint32_t y);
// The whole of level 0.
Rgba8Image PaintReference(const PaintedImage& image);
// A mip level of width × height made by the cross filter from the level above.
Rgba8Image BlitReference(const Rgba8Image& above, uint32_t width, uint32_t height);

// A texel source for sampling: (x, y) always inside width × height.
struct TexelSource {
    uint32_t Width = 0, Height = 0;
    std::function<Rgba8(uint32_t x, uint32_t y)> At;
};
TexelSource SourceOf(const Rgba8Image& image);
// Evaluates the painted image texel by texel, on demand.
TexelSource SourceOf(const PaintedImage& image);

// Linear sampling at (u, v) with texel offsets, the weights cut to 8 fractional bits as the sampler
// does; clamped to the edge, or wrapped; channel values in [0, 1].
void SampleLinear(const TexelSource& image, double u, double v, int offsetX, int offsetY, bool wrap,
                  double (&out)[4]);
void SampleLinearClamp(const Rgba8Image& image, double u, double v, int offsetX, int offsetY, double (&out)[4]);
// Nearest-texel sampling, clamped to the edge.
void SamplePointClamp(const TexelSource& image, double u, double v, double (&out)[4]);

// Texel (x, y) of one blur pass over `input`: nine one-sided taps counted twice, halving x
// (horizontal) or y; the alpha written is the red result (the shader stores its float3 as xyzx).
Rgba8 BlurTexel(const TexelSource& input, bool horizontal, uint32_t x, uint32_t y);
Rgba8Image BlurReference(const Rgba8Image& input, bool horizontal);

}  // namespace QRVNativeInternal
