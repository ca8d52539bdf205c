// One execution kit for the whole suite, on the first vkd3d device (lavapipe here), and the
// read-back of a level into the reference image type.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/Readback.h"
#include "imaging/ImageReference.h"
#include "support/Requirement.h"

namespace QRVNativeInternal::Testing {

// Null, with `why` set, when no device or kit can be made.
D3DExecutionKit* SuiteKit(std::string& why);

inline Rgba8Image ToImage(const TextureBytes& bytes) {
    Rgba8Image image = Rgba8Image::Blank(bytes.Width, bytes.Height);
    for (uint32_t y = 0; y < bytes.Height; ++y)
        std::copy_n(bytes.Row(y), size_t(bytes.Width) * 4, image.At(0, y));
    return image;
}

class ImagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        Kit = SuiteKit(why);
        QRV_REQUIRE(Kit != nullptr, why);
    }
    D3DExecutionKit* Kit = nullptr;
};

}  // namespace QRVNativeInternal::Testing

// Asserts an image comparison within `tolerance` (in 1/255 steps) and prints its largest error.
#define QRV_EXPECT_IMAGE(expected, got, tolerance, label)                                                        \
    do {                                                                                                         \
        const auto qrvComparison = ::QRVNativeInternal::Testing::CompareImages((expected), (got), (tolerance));   \
        std::printf("%s: max error %d/255, %zu texels differ\n", std::string(label).c_str(),                   \
                    qrvComparison.MaxError, qrvComparison.Differing);                                           \
        EXPECT_TRUE(qrvComparison.Match) << (label) << ": " << qrvComparison.FirstFailure;                       \
    } while (0)
