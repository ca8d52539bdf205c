// The texture-fetch layers: blend factors drawn R, G, B per instance from the scene generator seeded
// 1234567 and continued across instances, instances filled from k = 8 down to 1.
#include <gtest/gtest.h>

#include <cmath>

#include "gpu/instruments/TextureFetchRateInstrument.h"

using namespace QRVNativeInternal;

TEST(TextureFetchScene, LayersDrawTheirBlendFactorsInOrderFromOneGenerator) {
    const auto layers = TextureFetchLayers();
    // Worked out apart from the library from the generator's definition.
    const uint8_t expected[8][3] = {{8, 35, 20},  {91, 31, 207}, {240, 252, 232}, {93, 169, 91},
                                    {51, 77, 108}, {78, 215, 111}, {67, 204, 38},  {180, 52, 183}};
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(layers[n].Colour[0], expected[n][0]);
        EXPECT_EQ(layers[n].Colour[1], expected[n][1]);
        EXPECT_EQ(layers[n].Colour[2], expected[n][2]);
        EXPECT_EQ(layers[n].Colour[3], 240);
        EXPECT_EQ(layers[n].DepthSlope[0], 0.0f);
        // Layer 2 turns by θ = 1 · k · 0.7855 at scale 1, with k = 8 for the first instance.
        const float theta = float(8 - n) * 0.7855f;
        EXPECT_FLOAT_EQ(layers[n].Transforms[1][0], std::sin(theta));
        EXPECT_FLOAT_EQ(layers[n].Transforms[1][1], std::cos(theta));
    }
    // Texture 4's layer is shifted by (0.25, 0.25).
    EXPECT_EQ(layers[0].Transforms[4][2], 0.25f);
    EXPECT_EQ(layers[0].Transforms[4][3], 0.25f);
}
