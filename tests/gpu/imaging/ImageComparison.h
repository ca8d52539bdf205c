// The comparison the imaging proofs share; the CPU references themselves are the library's
// (gpu/imaging/ImageReference.h), which its output checks evaluate at probe texels.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "GpuImages.h"
#include "gpu/imaging/ImageReference.h"

namespace QRVNativeInternal::Testing {

struct ImageComparison {
    bool Match = true;
    int MaxError = 0;         // largest channel difference, in 1/255 steps
    size_t Differing = 0;     // texels with any difference at all
    std::string FirstFailure; // position, expected, got of the first texel beyond the tolerance
};
ImageComparison CompareImages(const Rgba8Image& expected, const Rgba8Image& got, int tolerance);

}  // namespace QRVNativeInternal::Testing
