/*
 * Compares two RGBA8 images: a size mismatch ends the comparison at once, otherwise one pass
 * gathers error statistics over the texels and a separate search against the tolerance decides the
 * verdict.
 */
#include "gpu/imaging/ImageComparison.h"

#include <algorithm>
#include <cstdlib>

namespace QRVNativeInternal::Testing {

namespace {

uint8_t ChannelOf(const Rgba8& texel, int c) { return c == 0 ? texel.R : c == 1 ? texel.G : c == 2 ? texel.B : texel.A; }

}  // namespace

ImageComparison CompareImages(const Rgba8Image& expected, const Rgba8Image& got, int tolerance) {
    ImageComparison result;
    if (expected.Width != got.Width || expected.Height != got.Height) {
        result.Match = false;
        result.FirstFailure = "size " + std::to_string(got.Width) + "x" + std::to_string(got.Height) + ", expected " +
                              std::to_string(expected.Width) + "x" + std::to_string(expected.Height);
        return result;
    }
    // The size check must come first, since got's texel count also indexes expected. These
    // statistics ignore the tolerance: a single channel off by 1 raises Differing even when the
    // tolerance is 2.
    for (size_t i = 0; i < got.Texels.size(); ++i) {
        int worst = 0;
        for (int c = 0; c < 4; ++c)
            worst = std::max(worst, std::abs(int(ChannelOf(expected.Texels[i], c)) - int(ChannelOf(got.Texels[i], c))));
        result.MaxError = std::max(result.MaxError, worst);
        result.Differing += worst != 0;
    }
    // An empty string means no mismatch was found, so it doubles as the pass signal.
    result.FirstFailure =
        FirstMismatch(got, [&](uint32_t x, uint32_t y) { return expected.At(x, y); }, tolerance);
    result.Match = result.FirstFailure.empty();
    return result;
}

}  // namespace QRVNativeInternal::Testing
