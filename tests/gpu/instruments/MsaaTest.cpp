// The anti-aliasing instrument on the machine's device: a 4x pass resolved against the same pass
// at 1x, a whole 4x run, and the 8 samples the CPU rasteriser lacks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "GpuTestDevice.h"
#include "gpu/instruments/MSAARateInstrument.h"
#include "gpu/instruments/MsaaScene.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/Readback.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

// Renders one pass at the given sample count and returns the presented image. The steps depend on
// this order: Prepare makes what RecordPass uses, and the read comes after the submission. The
// checks are EXPECT because ASSERT cannot be used in a function that returns a value, so a failure
// still returns bytes; the caller asserts the width before it reads any pixel.
TextureBytes OnePass(D3DExecutionKit& kit, uint32_t samples) {
    MSAARateInstrument instrument(samples);
    TextureBytes bytes;
    EXPECT_EQ(instrument.Prepare(kit), S_OK);
    instrument.RecordPass(kit, 1);
    kit.SubmitTimed(false);
    EXPECT_EQ(ReadPresentedBuffer(kit, bytes), S_OK);
    return bytes;
}

// Pixels within 1.5 pixels of any edge of the scene's rotated triangles or of the background's
// diagonal: the only places where coverage by samples can differ from coverage by centres.
std::vector<bool> EdgePixels(uint32_t size) {
    std::vector<bool> edge(size_t(size) * size, false);
    auto mark = [&](float ax, float ay, float bx, float by) {
        // Clip space to pixels, with y flipped because rows count downwards: at size 1024, (-1, 1)
        // becomes (0, 0) and (0, 0) becomes (512, 512).
        auto screen = [size](float x, float y, double& sx, double& sy) {
            sx = (x * 0.5 + 0.5) * size;
            sy = (0.5 - y * 0.5) * size;
        };
        double x0, y0, x1, y1;
        screen(ax, ay, x0, y0);
        screen(bx, by, x1, y1);
        // Four steps per pixel of length, so neighbouring points lie less than a quarter pixel
        // apart: 10 pixels give 41 steps. The added 1 keeps the divisor below from being zero for
        // an edge of no length.
        const int steps = int(std::hypot(x1 - x0, y1 - y0) * 4) + 1;
        for (int s = 0; s <= steps; ++s) {
            const double x = x0 + (x1 - x0) * s / steps, y = y0 + (y1 - y0) * s / steps;
            // With y = 10.2 this covers rows 8 to 11. Points near or beyond the border give
            // indices outside the image, hence the bounds test before the write.
            for (int py = int(std::floor(y - 1.5)); py <= int(std::floor(y + 1.5)); ++py)
                for (int px = int(std::floor(x - 1.5)); px <= int(std::floor(x + 1.5)); ++px)
                    if (px >= 0 && py >= 0 && px < int(size) && py < int(size)) edge[size_t(py) * size + px] = true;
        }
    };
    const auto triangles = MsaaTriangles();
    for (const MsaaRotation& r : MsaaRotationTable())
        for (uint32_t t = 0; t < kMsaaTriangleVertices; t += 3)
            for (uint32_t k = 0; k < 3; ++k) {
                const MsaaVertex& a = triangles[t + k];
                // The modulo closes the triangle: corner 2 pairs with corner 0.
                const MsaaVertex& b = triangles[t + (k + 1) % 3];
                // Row vector times 2x2 matrix. This has to agree with the rotation the draw
                // applies, or true edge pixels would be reported as off-edge differences.
                mark(a.Position[0] * r.M[0] + a.Position[1] * r.M[2], a.Position[0] * r.M[1] + a.Position[1] * r.M[3],
                     b.Position[0] * r.M[0] + b.Position[1] * r.M[2], b.Position[0] * r.M[1] + b.Position[1] * r.M[3]);
            }
    // The ends lie outside the image, at about 1126 and -102 pixels on both axes for size 1024, so
    // the diagonal is marked right into both corners.
    mark(1.2f, -1.2f, -1.2f, 1.2f);
    return edge;
}

// The largest difference over the four channels, not their sum: (10, 20, 30, 255) against (10, 22,
// 29, 255) gives 2.
int ChannelDistance(const uint8_t* a, const uint8_t* b) {
    int worst = 0;
    for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(int(a[c]) - int(b[c])));
    return worst;
}

TEST(AntiAliasing, FourSamplesBlendTheEdgesAndChangeNothingElse) {
    QRV_REQUIRE_TEST_KIT(kit);
    const TextureBytes single = OnePass(*kit, 1);
    const TextureBytes four = OnePass(*kit, 4);
    ASSERT_EQ(single.Width, 1024u);
    ASSERT_EQ(four.Width, 1024u);
    const std::vector<bool> edge = EdgePixels(1024);
    size_t differing = 0, offEdge = 0, blends = 0;
    // The outermost pixels are left out because the neighbour search below reads one pixel to each
    // side.
    for (uint32_t y = 1; y + 1 < 1024; ++y)
        for (uint32_t x = 1; x + 1 < 1024; ++x) {
            const uint8_t* a = single.Row(y) + 4 * x;
            const uint8_t* b = four.Row(y) + 4 * x;
            if (ChannelDistance(a, b) <= 1) continue;
            ++differing;
            if (!edge[size_t(y) * 1024 + x]) {
                // Only the first five are printed, but the count goes on for the check after the
                // loop.
                if (offEdge++ < 5) ADD_FAILURE() << "pixel (" << x << ", " << y << ") differs off every edge";
                continue;
            }
            // A true blend: unlike every 1x pixel around it, not a copy moved by one pixel.
            bool copy = false;
            // An edge merely shifted by a pixel would also differ from the 1x image, but its
            // colours would be found among these nine pixels.
            for (int dy = -1; dy <= 1 && !copy; ++dy)
                for (int dx = -1; dx <= 1 && !copy; ++dx)
                    copy = ChannelDistance(single.Row(y + dy) + 4 * (x + dx), b) <= 1;
            blends += !copy;
        }
    std::printf("4x against 1x: %zu pixels differ, %zu off the edges, %zu are blends\n", differing, offEdge, blends);
    EXPECT_EQ(offEdge, 0u);
    EXPECT_GT(differing, 10000u) << "2048 triangles have many edge pixels";
    EXPECT_GT(blends, differing / 2);
}

TEST(AntiAliasing, AFourSampleRunMeasuresAndReleasesEverything) {
    QRV_REQUIRE_TEST_KIT(kit);
    QRVContext context;
    context.CurrentKit = kit;
    TestRun run;
    context.Cursor.CurrentTestRun = &run;
    MSAARateInstrument instrument(4);
    double value = 0;
    EXPECT_EQ(instrument.Run(context, TestSpec{}, value), S_OK);
    EXPECT_GT(value, 0.0);
    EXPECT_GE(run.Samples.size(), 4u);
    // The background alone shades every pixel once per pass.
    EXPECT_GE(kit->PipelineStatistics.PSInvocations, uint64_t(kit->Width) * kit->Height);
    EXPECT_FALSE(instrument.Target.Resource);
    EXPECT_FALSE(instrument.Texture.Resource);
    EXPECT_FALSE(instrument.BlendedPipeline);
    std::printf("4xAntiAliasPerformance %.4g pixels/s\n", value);
}

TEST(AntiAliasing, EightSamplesAreRefusedWhereTheAdapterHasNoQualityLevel) {
    QRV_REQUIRE_TEST_KIT(kit);
    QRVContext context;
    context.CurrentKit = kit;
    TestRun run;
    context.Cursor.CurrentTestRun = &run;
    MSAARateInstrument instrument(8);
    double value = 0;
    // The refusal is an error status, with the reason left in the run's description and the value
    // still zero.
    EXPECT_EQ(instrument.Run(context, TestSpec{}, value), QRV_DXGI_ERROR_UNSUPPORTED);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(std::u16string(run.Description), u"The adapter does not support 8 samples per pixel.");
    // Refused before anything was made or recorded.
    EXPECT_FALSE(instrument.Target.Resource);
    EXPECT_FALSE(instrument.Texture.Resource);
    EXPECT_TRUE(instrument.Descriptors.Empty());
    EXPECT_TRUE(run.Samples.empty());
    // The kit goes on working.
    MSAARateInstrument single(1);
    EXPECT_EQ(single.Prepare(*kit), S_OK);
}

}  // namespace
