// The suite's fixture on the shared test kit, and read-back bytes as a reference image.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "GpuTestDevice.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/Readback.h"
#include "gpu/imaging/ImageComparison.h"

namespace QRVNativeInternal::Testing {

inline Rgba8Image ToImage(const TextureBytes& bytes) {
    Rgba8Image image;
    EXPECT_EQ(ToRgba8Image(bytes, image), S_OK);
    return image;
}

class ImagingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string why;
        Kit = SharedTestKit(why);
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
