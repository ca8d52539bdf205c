// The painted textures and their mip chains, read back and compared with the CPU references.
#include <gtest/gtest.h>

#include "gpu/imaging/SpritePainter.h"
#include "gpu/kit/RenderTarget.h"
#include "gpu/instruments/TextureFetchRateInstrument.h"
#include "gpu/imaging/ImagingKit.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

// Painting: the smiley's edges ramp over a quarter texel and more, so a texel centre lands anywhere
// on a ramp; float evaluation on the GPU and the blend's rounding move a texel by at most one step.
// Two steps leave room for the one place where two sprites' roundings add (ripple B over a smiley).
constexpr int kPaintTolerance = 2;
// The cross filter of an exact halving samples texel corners (weights 1/2): only the rounding of
// the five-tap sum to 8 bits remains.
constexpr int kMipTolerance = 1;

}  // namespace

using PaintedImages = ImagingTest;

// Every texture the texture-fetch instrument paints, level 0, against its sprites on the CPU.
TEST_F(PaintedImages, TextureFetchTexturesMatchTheirSprites) {
    TextureFetchRateInstrument instrument;
    ASSERT_EQ(instrument.PaintTextures(*Kit), S_OK);
    const auto images = TextureFetchImages();
    for (uint32_t slot = 0; slot < kTextureFetchSlots; ++slot) {
        TextureBytes bytes;
        ASSERT_EQ(ReadSampledTexture(*Kit, instrument.Textures[slot], 0, bytes), S_OK);
        QRV_EXPECT_IMAGE(PaintReference(images[slot]), ToImage(bytes), kPaintTolerance,
                         "texture " + std::to_string(slot));
    }
}

// Every level below the top of both full chains (512 × 2048: the narrow side stops at 1 three levels
// before the end; 2048 × 2048) is the cross filter of the level above as the GPU made it.
TEST_F(PaintedImages, MipChainLevelsFilterTheLevelAbove) {
    TextureFetchRateInstrument instrument;
    ASSERT_EQ(instrument.PaintTextures(*Kit), S_OK);
    for (uint32_t slot : {3u, 7u}) {
        SampledTexture& texture = instrument.Textures[slot];
        ASSERT_EQ(texture.MipLevels, 12u);
        TextureBytes above;
        ASSERT_EQ(ReadSampledTexture(*Kit, texture, 0, above), S_OK);
        for (uint32_t level = 1; level < texture.MipLevels; ++level) {
            TextureBytes bytes;
            ASSERT_EQ(ReadSampledTexture(*Kit, texture, level, bytes), S_OK);
            ASSERT_EQ(bytes.Width, std::max(texture.Width >> level, 1u));
            ASSERT_EQ(bytes.Height, std::max(texture.Height >> level, 1u));
            const Rgba8Image got = ToImage(bytes);
            QRV_EXPECT_IMAGE(BlitReference(ToImage(above), bytes.Width, bytes.Height), got, kMipTolerance,
                             "texture " + std::to_string(slot) + " level " + std::to_string(level));
            above = std::move(bytes);
        }
    }
}

// Runs of one pipeline share a draw: smiley, ripple B, smiley is three draws at instances 0, 1, 2.
TEST(SpriteRuns, ConsecutiveSpritesOfOnePipelineShareADraw) {
    auto* smiley = reinterpret_cast<ID3D12PipelineState*>(0x10);
    auto* rippleB = reinterpret_cast<ID3D12PipelineState*>(0x20);
    struct Case {
        std::vector<ID3D12PipelineState*> Queue;
        std::vector<std::pair<uint32_t, uint32_t>> Runs;  // start, count
    };
    const Case cases[] = {
        {{smiley, rippleB, smiley}, {{0, 1}, {1, 1}, {2, 1}}},
        {{smiley, smiley, rippleB, rippleB, rippleB}, {{0, 2}, {2, 3}}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const auto runs = GroupSpriteRuns(c.Queue);
        ASSERT_EQ(runs.size(), c.Runs.size());
        for (size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].StartInstance, c.Runs[i].first);
            EXPECT_EQ(runs[i].InstanceCount, c.Runs[i].second);
            EXPECT_EQ(runs[i].Pipeline, c.Queue[c.Runs[i].first]);
        }
    }
}

// The instance buffer holds 16 sprites: a 17th is dropped instead of written past its end, and
// drawing empties the queue so the next batch starts at the first slot again.
TEST_F(PaintedImages, SeventeenthSpriteIsDroppedAndDrawingEmptiesTheQueue) {
    SpritePainter painter;
    RenderTarget target;
    Kit->EnsureRecording();
    ASSERT_EQ(painter.Create(*Kit), S_OK);
    ASSERT_EQ(target.Create(*Kit, 64, 64, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 0, false), S_OK);
    target.Bind(*Kit, nullptr, 0, true);
    uint8_t* first = painter.BeginSprites();
    ASSERT_NE(first, nullptr);
    uint8_t* cursor = first;
    for (int i = 0; i < 16; ++i) cursor = painter.AddRipple(cursor, 0, SpriteColours::White, RippleBlend::A);
    EXPECT_EQ(cursor, first + 16 * kSpriteInstanceStride);
    EXPECT_EQ(painter.AddSmiley(cursor, 0, 0, 1, 1, 0, SpriteColours::White), cursor);
    EXPECT_EQ(painter.QueuedSprites(), 16u);
    painter.EndSprites();
    painter.DrawSprites(*Kit);
    EXPECT_EQ(painter.QueuedSprites(), 0u);
    EXPECT_EQ(painter.BeginSprites(), first);
    painter.EndSprites();
    Kit->ExecuteAndWait();
}
