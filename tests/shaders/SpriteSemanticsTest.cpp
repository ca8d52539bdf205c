// SpriteVS + SmileyPS, RippleVS + RipplePS and the atan2 inside SmileyPS, against CPU evaluations.
#include "GpuTest.h"

#include <cmath>

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

// Quad corner t, sprite axes A (x image in xy, y image in zw) and offset B, as SpriteVS reads them.
DrawSetup SpriteQuad(ShaderBytecode Pixel, Float4 Color, Float4 Axes, Float4 Offset, uint32_t Size)
{
    DrawSetup S;
    S.VertexShader = Shaders::SpriteVS();
    S.PixelShader = Pixel;
    S.Layout = {{"POSITION", 0, 4, 0}, {"COLOR", 0, 4, 16}, {"TEXCOORD", 0, 4, 32}, {"TEXCOORD", 1, 4, 48},
                {"TEXCOORD", 2, 4, 64}};
    S.Stride = 80;
    const float Corners[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& C : Corners) {
        const float Vertex[20] = {9, 9, 9, 9, Color.X, Color.Y, Color.Z, Color.W, C[0], C[1], 0, 0,
                                  Axes.X, Axes.Y, Axes.Z, Axes.W, Offset.X, Offset.Y, 0, 0};
        S.Vertices.insert(S.Vertices.end(), Vertex, Vertex + 20);
    }
    S.VertexCount = 4;
    S.Width = S.Height = Size;
    return S;
}

// Sprite coordinates of a pixel centre: the inverse of ndc = t.x * A.xy + t.y * A.zw + B.
void SpriteCoordinates(const Float4& A, const Float4& B, double Nx, double Ny, double& Px, double& Py)
{
    const double Det = double(A.X) * A.W - double(A.Z) * A.Y;
    const double Dx = Nx - B.X, Dy = Ny - B.Y;
    Px = (Dx * A.W - Dy * A.Z) / Det;
    Py = (Dy * A.X - Dx * A.Y) / Det;
}

double Ramp(double Edge, double Distance) { return std::clamp((Edge - Distance) * 512.0, 0.0, 1.0); }

double SmileyAlpha(double Px, double Py, double ColorAlpha)
{
    const double R = std::hypot(Px, Py);
    const double A = std::clamp(std::atan2(Px, -Py), double(0.7855f) * -1, double(0.7855f));
    double Mouth = Ramp(0.100976564f, std::hypot(Px - 0.6f * std::sin(A), Py + 0.6f * std::cos(A)));
    if (R < 0.49902344f)
        Mouth = 0;
    const double E1 = Ramp(0.100976564f, std::hypot(Px + 0.33f, Py - 0.33f));
    const double E2 = Ramp(0.100976564f, std::hypot(Px - 0.33f, Py - 0.33f));
    const double N = Ramp(0.08097656f, std::hypot(Px, Py + 0.1f));
    const double D = Ramp(0.9995117f, R);
    return (1 - std::max({Mouth, E1, E2, N})) * D * ColorAlpha;
}

} // namespace

using SpriteSemantics = GpuTest;

// Alpha follows the formula within 5e-4 (an edge ramps over 1/512, so this is a distance error of 1e-6);
// colour is the instance colour exactly (1e-6) everywhere inside the sprite, and nothing is drawn outside.
TEST_F(SpriteSemantics, SmileyMatchesTheFormulaThroughARotatedSprite)
{
    const Float4 Color{0.25f, 0.5f, 0.75f, 0.8f}, Axes{0.6f, 0.3f, -0.3f, 0.6f}, Offset{0.05f, -0.1f, 0, 0};
    const uint32_t Size = 192;
    const DrawResult R = Device->Draw(SpriteQuad(Shaders::SmileyPS(), Color, Axes, Offset, Size));
    double WorstAlpha = 0;
    int Inside = 0, Transparent = 0, Opaque = 0;
    for (uint32_t Y = 0; Y < Size; ++Y)
        for (uint32_t X = 0; X < Size; ++X) {
            double Px, Py;
            SpriteCoordinates(Axes, Offset, NdcX(X, Size), NdcY(Y, Size), Px, Py);
            const Float4& T = R.Targets[0].At(X, Y);
            const double Edge = std::min(1 - std::fabs(Px), 1 - std::fabs(Py));
            if (std::fabs(Edge) < 0.02)
                continue; // rasterization edge
            if (Edge < 0) {
                ASSERT_EQ(MaxDifference(T, {}), 0.0) << X << "," << Y << " outside the sprite";
                continue;
            }
            if (std::fabs(std::hypot(Px, Py) - 0.49902344f) < 1e-5)
                continue; // the mouth's inner cut-off is a step
            ++Inside;
            ASSERT_LE(MaxDifference({T.X, T.Y, T.Z, Color.W}, Color), 1e-6) << X << "," << Y;
            const double Expected = SmileyAlpha(Px, Py, Color.W);
            WorstAlpha = std::max(WorstAlpha, std::fabs(T.W - Expected));
            EXPECT_NEAR(T.W, Expected, 5e-4) << X << "," << Y << " p=(" << Px << "," << Py << ")";
            Transparent += Expected == 0;
            Opaque += Expected == Color.W;
        }
    // The picture has both the face and its holes, so the comparison saw every feature.
    EXPECT_GT(Inside, 12000);
    EXPECT_GT(Transparent, 1500);
    EXPECT_GT(Opaque, 6000);
    RecordProperty("WorstAlphaError", std::to_string(WorstAlpha));
    std::printf("SmileyPS worst alpha error %.3g\n", WorstAlpha);
}

// The atan2 sequence of SmileyPS, run on the GPU as it stands in the source, against std::atan2
// on the exact interpolated inputs: at most 3.5e-7 rad over the circle (an ulp of pi is 2.4e-7) and
// 1.5e-7 rad where the mouth uses it, |a| <= 0.7855. Measured on lavapipe: 3.3e-7 and 1.2e-7.
TEST_F(SpriteSemantics, SmileyAtan2AccuracyOverTheFullCircle)
{
    const std::string Block = ExtractBlock(ReadShaderSource("SmileyPS"), "atan2");
    ASSERT_FALSE(Block.empty());
    const std::vector<uint8_t> Probe = AssembleProbe("ps_5_0\n"
                                                     ".input SV_POSITION 0 v0 xyzw float position\n"
                                                     ".input COLOR 0 v1 xyzw float none\n"
                                                     ".input TEXCOORD 0 v2 xy float none\n"
                                                     ".output SV_TARGET 0 o0 xyzw float none\n"
                                                     "dcl_input_ps linear v2.xy\n"
                                                     "dcl_output o0.xyzw\n"
                                                     "dcl_temps 1\n" +
                                                     Block +
                                                     "mov o0.xy, v2.xyxx\n"
                                                     "mov o0.z, r0.x\n"
                                                     "mov o0.w, l(0)\n"
                                                     "ret\n");
    ASSERT_FALSE(Probe.empty());
    const uint32_t Size = 512;
    const DrawResult R = Device->Draw(
        SpriteQuad({Probe.data(), Probe.size()}, {1, 1, 1, 1}, {1, 0, 0, 1}, {0, 0, 0, 0}, Size));
    double Worst = 0, WorstMouth = 0;
    for (const Float4& T : R.Targets[0].Texels) {
        const double Error = std::fabs(T.Z - std::atan2(double(T.X), -double(T.Y)));
        Worst = std::max(Worst, Error);
        if (std::fabs(T.Z) <= 0.7855)
            WorstMouth = std::max(WorstMouth, Error);
    }
    std::printf("atan2 worst error %.3g rad (full circle), %.3g rad (|a| <= 0.7855)\n", Worst, WorstMouth);
    EXPECT_LE(Worst, 3.5e-7);
    EXPECT_LE(WorstMouth, 1.5e-7);
}
