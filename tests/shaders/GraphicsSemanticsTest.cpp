// Ripple, bundle triangle, blit filter, MSAA quad, fill and texture-fetch shaders against CPU
// evaluations of their formulas at every pixel centre.
#include "GpuTest.h"

#include <cmath>
#include <random>

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

// Draws each shader pair into a small float target and compares the pixels with a CPU evaluation
// of the expected formula. Each test fills a DrawSetup, using Append to lay vertices out as raw
// floats in the order of the declared layout, calls Draw once and loops over pixel centres through
// NdcX and NdcY. Tests with slanted edges skip a narrow band around them, where coverage hangs on
// rasterizer rounding, and count the pixels really compared so that an empty draw cannot pass.
void Append(std::vector<float>& V, std::initializer_list<float> Values) { V.insert(V.end(), Values); }

// The same seed gives the same image on each run. Alpha is random too, so errors in the fourth
// channel show up.
Image RandomImage(uint32_t Width, uint32_t Height, uint32_t Seed)
{
    std::mt19937 Random(Seed);
    std::uniform_real_distribution<float> Unit(0.0f, 1.0f);
    Image I = Image::Filled(Width, Height, {});
    for (Float4& T : I.Texels)
        T = {Unit(Random), Unit(Random), Unit(Random), Unit(Random)};
    return I;
}

} // namespace

using GraphicsSemantics = GpuTest;

// Three waves, one per channel: |w_i - expected| <= 1e-5 (arguments reach 45 rad, where one ulp is 4e-6;
// measured 1.6e-6).
TEST_F(GraphicsSemantics, RippleChannelsFollowTheirWaves)
{
    const float C[3][2] = {{0.2f, 0.3f}, {-0.4f, 0.1f}, {0.1f, -0.5f}};
    const float F[3] = {10, 17, 23}, Phase[3] = {0.3f, 1.1f, -0.5f}, Amp[3] = {0.8f, 1.2f, 0.5f};
    const Float4 Color{0.9f, 0.7f, 0.5f, 0.6f};
    DrawSetup S;
    S.VertexShader = Shaders::RippleVS();
    S.PixelShader = Shaders::RipplePS();
    // Offsets follow the order of the Append calls below: 16 + 16 + 8 + 3 * 16 + 16 = 104 bytes.
    // TEXCOORD1 to 3 each pack a centre, a frequency and a phase.
    S.Layout = {{"POSITION", 0, 4, 0},  {"COLOR", 0, 4, 16},    {"TEXCOORD", 0, 2, 32}, {"TEXCOORD", 1, 4, 40},
                {"TEXCOORD", 2, 4, 56}, {"TEXCOORD", 3, 4, 72}, {"TEXCOORD", 4, 4, 88}};
    S.Stride = 104;
    const float Corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& P : Corners) {
        Append(S.Vertices, {P[0], P[1], 0, 1, Color.X, Color.Y, Color.Z, Color.W, P[0], P[1]});
        // All four vertices get identical wave parameters, so interpolation leaves them constant
        // and only the position and TEXCOORD0 vary.
        for (int I = 0; I < 3; ++I)
            Append(S.Vertices, {C[I][0], C[I][1], F[I], Phase[I]});
        // The 7 plays no part in the expected value, so a shader that let it reach the colour
        // would fail.
        Append(S.Vertices, {Amp[0], Amp[1], Amp[2], 7});
    }
    S.VertexCount = 4;
    S.Width = S.Height = 128;
    const DrawResult R = Device->Draw(S);
    double Worst = 0;
    for (uint32_t Y = 0; Y < S.Height; ++Y)
        for (uint32_t X = 0; X < S.Width; ++X) {
            // The quad is scaled by 1.05 about the centre, so it covers every pixel.
            const double Px = NdcX(X, S.Width) / 1.05, Py = NdcY(Y, S.Height) / 1.05;
            double W[3];
            for (int I = 0; I < 3; ++I) {
                // The wave peaks at 1 and bottoms out at 1 - Amp: 1.2 gives a range of -0.2 to 1,
                // and the float target keeps the negative part.
                const double K = Amp[I] * 0.5;
                W[I] = std::cos(std::hypot(Px - C[I][0], Py - C[I][1]) * F[I] + Phase[I]) * K + 1 - K;
            }
            const Float4 Expected{float(W[0] * Color.X), float(W[1] * Color.Y), float(W[2] * Color.Z), Color.W};
            const double Error = MaxDifference(R.Targets[0].At(X, Y), Expected);
            Worst = std::max(Worst, Error);
            ASSERT_LE(Error, 1e-5) << X << "," << Y;
        }
    std::printf("RipplePS worst channel error %.3g\n", Worst);
}

// Vertex IDs 0..2 pick (-1,-1), (-1,1), (1,-1), scaled by 0.2; the colour is ((c + 1) / 2, 0.5, 1)
// of the interpolated corner, i.e. of the pixel's own position. Exact to 1e-6.
TEST_F(GraphicsSemantics, BundleTriangleFromVertexIdsOnly)
{
    DrawSetup S;
    S.VertexShader = Shaders::BundleTriangleVS();
    S.PixelShader = Shaders::BundleColorPS();
    S.Primitive = Topology::TriangleList;
    S.VertexCount = 3;
    S.Width = S.Height = 160;
    S.Clear = {0, 0, 0, 0};
    const DrawResult R = Device->Draw(S);
    // The corners the shader should generate, already scaled, with w = 1 so the divide changes
    // nothing.
    const ClipVertex T[3] = {{-0.2, -0.2, 0, 1}, {-0.2, 0.2, 0, 1}, {0.2, -0.2, 0, 1}};
    int Inside = 0;
    for (uint32_t Y = 0; Y < S.Height; ++Y)
        for (uint32_t X = 0; X < S.Width; ++X) {
            double Depth;
            const double Distance = EdgeDistance(T, X, Y, S.Width, S.Height, Depth);
            const Float4& Got = R.Targets[0].At(X, Y);
            // Pixels within half a pixel of an edge are not judged. Beyond that band, outside must
            // equal the clear colour exactly.
            if (Distance < -0.5) {
                ASSERT_EQ(MaxDifference(Got, S.Clear), 0.0) << X << "," << Y;
            } else if (Distance > 0.5) {
                ++Inside;
                const Float4 Expected{float((NdcX(X, S.Width) + 1) * 0.5), float((NdcY(Y, S.Height) + 1) * 0.5), 0.5f, 1};
                ASSERT_LE(MaxDifference(Got, Expected), 1e-6) << X << "," << Y;
            }
        }
    // The legs are 0.4 * 80 = 32 pixels, an area of 512, of which about 459 remain once the edge
    // band is removed.
    EXPECT_GT(Inside, 400);
}

// Halving a 16x16 image: each output pixel centre lies between four source texels, so the cross of
// offset samples is exact bilinear arithmetic (1e-6).
TEST_F(GraphicsSemantics, BlitCrossFilterUsesItsTexelOffsets)
{
    const Image Source = RandomImage(16, 16, 7);
    DrawSetup S;
    S.VertexShader = Shaders::BlitVS();
    S.PixelShader = Shaders::BlitFilterPS();
    S.Layout = {{"POSITION", 0, 2, 0}, {"TEXCOORD", 0, 2, 8}};
    S.Stride = 16;
    // Position and texture coordinate per corner; V runs opposite to y, so the top of the target
    // shows row 0 of the source.
    S.Vertices = {-1, -1, 0, 1, -1, 1, 0, 0, 1, -1, 1, 1, 1, 1, 1, 0};
    S.VertexCount = 4;
    S.Width = S.Height = 8;
    S.Textures = {Source};
    const DrawResult R = Device->Draw(S);
    for (uint32_t Y = 0; Y < 8; ++Y)
        for (uint32_t X = 0; X < 8; ++X) {
            // (X + 0.5) / 8 equals (2X + 1) / 16, a corner shared by four source texels, so each
            // bilinear weight is 0.25. For X = 3 that is 7/16.
            const double U = (X + 0.5) / 8, V = (Y + 0.5) / 8;
            // Moves by whole source texels, which keeps each tap on such a corner.
            auto Tap = [&](int Dx, int Dy) { return Sample(Source, U + Dx / 16.0, V + Dy / 16.0); };
            const Float4 Taps[5] = {Tap(-1, 0), Tap(1, 0), Tap(0, 1), Tap(0, -1), Tap(0, 0)};
            auto Mix = [&](float Float4::*C) {
                // Four neighbours count once and the centre twice, six parts in all, so a sixth
                // normalizes the sum.
                return float((Taps[0].*C + Taps[1].*C + Taps[2].*C + Taps[3].*C + 2 * Taps[4].*C) * 0.16666667f);
            };
            const Float4 Expected{Mix(&Float4::X), Mix(&Float4::Y), Mix(&Float4::Z), Mix(&Float4::W)};
            ASSERT_LE(MaxDifference(R.Targets[0].At(X, Y), Expected), 1e-6) << X << "," << Y;
        }
}

// A rotated, scaled quad: coverage follows the 2x2 transform, depth is POSITION.z, and each pixel
// shows lerp(colour, its own texel, 0.5) within 2e-5.
TEST_F(GraphicsSemantics, MsaaQuadTransformAndTexturedLerp)
{
    // Target and texture share this size, which is what lets pixel (X, Y) be compared with texel
    // (X, Y) directly.
    const uint32_t Size = 64;
    const Image Texture = RandomImage(Size, Size, 11);
    const float Angle = 0.5f, Scale = 1.2f;
    // A rotation by Angle times Scale, stored as two column vectors, so its determinant is 1.2 *
    // 1.2 = 1.44.
    const float T[4] = {Scale * std::cos(Angle), Scale * std::sin(Angle), -Scale * std::sin(Angle), Scale * std::cos(Angle)};
    const Float4 Color{0.2f, 0.4f, 0.6f, 0.8f};
    DrawSetup S;
    S.VertexShader = Shaders::MsaaQuadVS();
    S.PixelShader = Shaders::MsaaTexturedPS();
    S.Layout = {{"POSITION", 0, 4, 0}, {"COLOR", 0, 4, 16}, {"TEXCOORD", 0, 4, 32}};
    S.Stride = 48;
    const float Corners[4][2] = {{-0.6f, -0.6f}, {-0.6f, 0.6f}, {0.6f, -0.6f}, {0.6f, 0.6f}};
    for (const auto& P : Corners)
        Append(S.Vertices, {P[0], P[1], 0.25f, 1, Color.X, Color.Y, Color.Z, Color.W, T[0], T[1], T[2], T[3]});
    S.VertexCount = 4;
    S.Width = S.Height = Size;
    S.DepthBuffer = true;
    S.Textures = {Texture};
    const DrawResult R = Device->Draw(S);
    int Inside = 0;
    for (uint32_t Y = 0; Y < Size; ++Y)
        for (uint32_t X = 0; X < Size; ++X) {
            // Undo xy = P.x * T.xy + P.y * T.zw.
            const double Nx = NdcX(X, Size), Ny = NdcY(Y, Size), Det = double(T[0]) * T[3] - double(T[2]) * T[1];
            const double Px = (Nx * T[3] - Ny * T[2]) / Det, Py = (Ny * T[0] - Nx * T[1]) / Det;
            // Distance to the nearest side in the quad's own units, negative outside. The 0.03
            // band is 0.03 * 1.2 * 32, or about 1.15 pixels.
            const double Margin = 0.6 - std::max(std::fabs(Px), std::fabs(Py));
            const Float4& Got = R.Targets[0].At(X, Y);
            const float Depth = R.Depth[size_t(Y) * Size + X];
            if (Margin < -0.03) {
                ASSERT_EQ(MaxDifference(Got, {}), 0.0) << X << "," << Y;
                ASSERT_EQ(Depth, 1.0f);
            } else if (Margin > 0.03) {
                ++Inside;
                const Float4& Tx = Texture.At(X, Y);
                const Float4 Expected{(Color.X + Tx.X) / 2, (Color.Y + Tx.Y) / 2, (Color.Z + Tx.Z) / 2, (Color.W + Tx.W) / 2};
                ASSERT_LE(MaxDifference(Got, Expected), 2e-5) << X << "," << Y;
                ASSERT_NEAR(Depth, 0.25f, 1e-7);
            }
        }
    // The quad is about 46 pixels wide, and roughly 1900 pixels remain inside the band.
    EXPECT_GT(Inside, 1500);
}

// POSITION passes through unchanged (w = 2 halves the quad on screen) and COLOR0 is interpolated.
TEST_F(GraphicsSemantics, FillPassesPositionAndColourThrough)
{
    DrawSetup S;
    S.VertexShader = Shaders::FillVS();
    S.PixelShader = Shaders::FillColorPS();
    S.Layout = {{"POSITION", 0, 4, 0}, {"COLOR", 0, 4, 16}};
    S.Stride = 32;
    const float Corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    // Colours affine in the screen position, so any triangulation interpolates them exactly.
    for (const auto& P : Corners)
        Append(S.Vertices, {P[0], P[1], 0.5f, 2, 0.5f + 0.25f * P[0], 0.5f + 0.25f * P[1], 0.125f, 1});
    S.VertexCount = 4;
    S.Width = S.Height = 64;
    S.DepthBuffer = true;
    const DrawResult R = Device->Draw(S);
    for (uint32_t Y = 0; Y < 64; ++Y)
        for (uint32_t X = 0; X < 64; ++X) {
            const double Nx = NdcX(X, 64), Ny = NdcY(Y, 64);
            const Float4& Got = R.Targets[0].At(X, Y);
            // No tolerance band is needed: the edge at 0.5 falls between pixel centres, the
            // nearest being 0.484375 and 0.515625.
            if (std::max(std::fabs(Nx), std::fabs(Ny)) > 0.5) {
                ASSERT_EQ(MaxDifference(Got, {}), 0.0) << X << "," << Y;
                continue;
            }
            // After the divide by 2 a corner at 1 lands at 0.5, so the vertex slope of 0.25
            // becomes 0.5 in screen units. Depth likewise is 0.5 / 2 = 0.25.
            const Float4 Expected{float(0.5 + 0.5 * Nx), float(0.5 + 0.5 * Ny), 0.125f, 1};
            ASSERT_LE(MaxDifference(Got, Expected), 1e-6) << X << "," << Y;
            ASSERT_NEAR(R.Depth[size_t(Y) * 64 + X], 0.25f, 1e-7);
        }
}
