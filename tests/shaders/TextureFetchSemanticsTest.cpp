// TextureFetchVS (eight rotated coordinate sets, tilted plane depth) and TextureFetchPS (eight
// fetches with their samplers, blended as a tree).
#include "GpuTest.h"

#include <cmath>

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

// Per-vertex inputs that FetchQuad repeats at all four corners, so they are constant over the
// quad. T has no initializer and must be filled before use; G defaults to zero, which keeps w
// constant.
struct FetchScene {
    float T[8][4]; // TEXCOORD1..8: scale * (sin, cos), centre offset
    float G[2] = {0, 0};
    // Quad corners P and their t = (0.5 + 0.75 P.x, 0.5 - 0.75 P.y), an affine map.
    static double TexU(double Px) { return 0.5 + 0.75 * Px; }
    // V runs against P.y: the corner at P.y = 0.8 gets -0.1 and the one at -0.8 gets 1.1, so both
    // axes reach 0.1 beyond [0, 1].
    static double TexV(double Py) { return 0.5 - 0.75 * Py; }
};

DrawSetup FetchQuad(const FetchScene& Scene, ShaderBytecode Pixel, Float4 Color, uint32_t Size)
{
    DrawSetup S;
    S.VertexShader = Shaders::TextureFetchVS();
    S.PixelShader = Pixel;
    S.Layout = {{"POSITION", 0, 2, 0}, {"COLOR", 0, 4, 8}, {"TEXCOORD", 0, 2, 24}};
    // Sets 1 to 8 take 16 bytes each from offset 32, the last at 144, so TEXCOORD9 follows at 160
    // and its two floats end at the stride of 168. The insertion order in the corner loop must
    // match these offsets.
    for (uint32_t K = 1; K <= 8; ++K)
        S.Layout.push_back({"TEXCOORD", K, 4, 32 + 16 * (K - 1)});
    S.Layout.push_back({"TEXCOORD", 9, 2, 160});
    S.Stride = 168;
    // The order is that of a strip, which the depth test splits into triangles (0, 1, 2) and (2,
    // 1, 3). Stopping at 0.8 leaves a border of pixels the quad doesn't cover when G is zero.
    const float Corners[4][2] = {{-0.8f, -0.8f}, {-0.8f, 0.8f}, {0.8f, -0.8f}, {0.8f, 0.8f}};
    for (const auto& P : Corners) {
        const float Head[8] = {P[0], P[1], Color.X, Color.Y, Color.Z, Color.W, float(FetchScene::TexU(P[0])),
                               float(FetchScene::TexV(P[1]))};
        S.Vertices.insert(S.Vertices.end(), Head, Head + 8);
        for (const auto& T : Scene.T)
            S.Vertices.insert(S.Vertices.end(), T, T + 4);
        S.Vertices.insert(S.Vertices.end(), {Scene.G[0], Scene.G[1]});
    }
    S.VertexCount = 4;
    S.Width = S.Height = Size;
    return S;
}

// Each set gets its own angle, scale and offset, so a swapped set or a wrong sign shifts the
// result: set 0 has angle -1.0 and scale 0.6, set 7 has angle 1.8 and scale 1.65.
FetchScene RotatedScene()
{
    FetchScene Scene;
    for (int K = 0; K < 8; ++K) {
        const float Angle = 0.4f * K - 1.0f, Scale = 0.6f + 0.15f * K;
        Scene.T[K][0] = Scale * std::sin(Angle);
        Scene.T[K][1] = Scale * std::cos(Angle);
        Scene.T[K][2] = 0.05f * K - 0.2f;
        Scene.T[K][3] = 0.1f - 0.03f * K;
    }
    return Scene;
}

// Writes the eight interpolated coordinate sets into four targets.
std::vector<uint8_t> CoordinateProbe()
{
    // Position and colour occupy v0 and v1, so TEXCOORD K is declared as v(K + 2). Each target
    // packs two sets: o3 takes v8 in xy and v9 in zw, where the .xxxy swizzle moves x and y into
    // the upper two components.
    std::string Source = "ps_5_0\n.input SV_POSITION 0 v0 xyzw float position\n.input COLOR 0 v1 xyzw float none\n";
    for (int K = 0; K < 8; ++K)
        Source += ".input TEXCOORD " + std::to_string(K) + " v" + std::to_string(K + 2) + " xy float none\n";
    for (int K = 0; K < 4; ++K)
        Source += ".output SV_TARGET " + std::to_string(K) + " o" + std::to_string(K) + " xyzw float none\n";
    for (int K = 0; K < 8; ++K)
        Source += "dcl_input_ps linear v" + std::to_string(K + 2) + ".xy\n";
    for (int K = 0; K < 4; ++K)
        Source += "dcl_output o" + std::to_string(K) + ".xyzw\n";
    for (int K = 0; K < 4; ++K)
        Source += "mov o" + std::to_string(K) + ".xy, v" + std::to_string(2 * K + 2) + ".xyxx\nmov o" + std::to_string(K) +
                  ".zw, v" + std::to_string(2 * K + 3) + ".xxxy\n";
    return AssembleProbe(Source + "ret\n");
}

} // namespace

using TextureFetchSemantics = GpuTest;

// Each set is (T.y u + T.x v + 0.5, -T.x u + T.y v + 0.5) of (u, v) = t - T.zw - 0.5, within 2e-6.
TEST_F(TextureFetchSemantics, VertexShaderRotatesAndScalesEightCoordinateSets)
{
    const FetchScene Scene = RotatedScene();
    const std::vector<uint8_t> Probe = CoordinateProbe();
    ASSERT_FALSE(Probe.empty());
    DrawSetup S = FetchQuad(Scene, {Probe.data(), Probe.size()}, {1, 1, 1, 1}, 64);
    // Must match the four outputs o0 to o3 that the probe declares.
    S.RenderTargets = 4;
    const DrawResult R = Device->Draw(S);
    double Worst = 0;
    for (uint32_t Y = 0; Y < 64; ++Y)
        for (uint32_t X = 0; X < 64; ++X) {
            // With G = 0, w is 1.1 everywhere and the plane maps P straight to the screen.
            const double Px = NdcX(X, 64), Py = NdcY(Y, 64);
            // The quad ends at 0.8; stopping a little earlier leaves out its edge pixels and the
            // uncovered border, which hold no interpolated coordinates.
            if (std::max(std::fabs(Px), std::fabs(Py)) > 0.78)
                continue;
            for (int K = 0; K < 8; ++K) {
                const float* T = Scene.T[K];
                // The rotation is about (0.5, 0.5) after the offset is removed. With T = (1, 0, 0,
                // 0), a quarter turn, t = (0.75, 0.5) gives U = 0.25 and V = 0, hence the expected
                // pair (0.5, 0.25).
                const double U = FetchScene::TexU(Px) - T[2] - 0.5, V = FetchScene::TexV(Py) - T[3] - 0.5;
                const double Ex = T[1] * U + T[0] * V + 0.5, Ey = -T[0] * U + T[1] * V + 0.5;
                // Undoes the probe's packing: set 5, for example, is read from target 2,
                // components z and w.
                const Float4& Got = R.Targets[size_t(K / 2)].At(X, Y);
                const double Gx = K % 2 ? Got.Z : Got.X, Gy = K % 2 ? Got.W : Got.Y;
                Worst = std::max({Worst, std::fabs(Gx - Ex), std::fabs(Gy - Ey)});
                ASSERT_NEAR(Gx, Ex, 2e-6) << "set " << K << " at " << X << "," << Y;
                ASSERT_NEAR(Gy, Ey, 2e-6) << "set " << K << " at " << X << "," << Y;
            }
        }
    std::printf("TextureFetchVS worst coordinate error %.3g\n", Worst);
}

// G tilts the plane: depth is (1.0500001 s - 0.10500001) / s with s = dot(G, P) + 1.1, within 1e-6.
TEST_F(TextureFetchSemantics, VertexShaderTiltsThePlaneInDepth)
{
    FetchScene Scene = RotatedScene();
    // This tilt gives w = 1.02, 0.70, 1.50 and 1.18 at the four corners. All are positive, and
    // depth stays between about 0.90 and 0.98, so the depth range clips nothing.
    Scene.G[0] = 0.3f;
    Scene.G[1] = -0.2f;
    const std::vector<uint8_t> Probe = CoordinateProbe();
    ASSERT_FALSE(Probe.empty());
    DrawSetup S = FetchQuad(Scene, {Probe.data(), Probe.size()}, {1, 1, 1, 1}, 64);
    S.RenderTargets = 4;
    S.DepthBuffer = true;
    const DrawResult R = Device->Draw(S);
    const double Corners[4][2] = {{-0.8, -0.8}, {-0.8, 0.8}, {0.8, -0.8}, {0.8, 0.8}};
    ClipVertex V[4];
    for (int I = 0; I < 4; ++I) {
        const double W = Scene.G[0] * Corners[I][0] + Scene.G[1] * Corners[I][1] + 1.1;
        // Only w depends on G, while x and y are scaled by a fixed 1.1. With G = 0 the division
        // therefore cancels and P lands unchanged on the screen; here it adds perspective.
        V[I] = {1.1 * Corners[I][0], 1.1 * Corners[I][1], W * 1.0500001 - 0.10500001, W};
    }
    const ClipVertex Triangles[2][3] = {{V[0], V[1], V[2]}, {V[2], V[1], V[3]}};
    int Covered = 0;
    for (uint32_t Y = 0; Y < 64; ++Y)
        for (uint32_t X = 0; X < 64; ++X) {
            // Inside keeps the larger signed edge distance of the two triangles, positive when
            // covered, and Expected the depth from that same triangle. Starting at -1e30 makes the
            // first triangle always replace the initial values.
            double Depth, Inside = -1e30, Expected = 1;
            for (const auto& T : Triangles)
                if (double D = EdgeDistance(T, X, Y, 64, 64, Depth); D > Inside) {
                    Inside = D;
                    Expected = Depth;
                }
            // Coverage this close to an edge is too sensitive to rounding to predict. Pixels along
            // the shared diagonal are skipped too, since neither triangle holds them by half a
            // pixel.
            if (std::fabs(Inside) < 0.5)
                continue;
            Covered += Inside > 0;
            ASSERT_NEAR(R.Depth[size_t(Y) * 64 + X], Inside > 0 ? Expected : 1.0, 1e-6) << X << "," << Y;
        }
    // Guards against passing because nearly every pixel was skipped or uncovered.
    EXPECT_GT(Covered, 2000);
}

// Eight 2x2 textures, each fetched with its own sampler (linear/point, clamp/wrap) over coordinates
// reaching beyond [0, 1], then blended by COLOR0: within 1e-5 of the CPU filter and lerp tree.
TEST_F(TextureFetchSemantics, PixelShaderFetchesEightTexturesWithTheirSamplers)
{
    FetchScene Scene;
    for (auto& T : Scene.T) {
        T[0] = 0;
        T[1] = 1; // identity: every set equals t
        T[2] = T[3] = 0;
    }
    std::vector<Image> Textures;
    for (uint32_t K = 0; K < 8; ++K) {
        Image I = Image::Filled(2, 2, {});
        // Red tells both texture and texel apart: texel 3 of texture 2 is (0.26, 0.7, 0.75, 0.7).
        // Reading the wrong slot or the wrong neighbour therefore changes the result.
        for (uint32_t Texel = 0; Texel < 4; ++Texel)
            I.Texels[Texel] = {0.1f * K + 0.02f * Texel, 0.9f - 0.1f * K, 0.25f * Texel, 1.0f - 0.05f * K * Texel};
        if (K == 7) // anisotropic filtering is implementation-defined; a flat texture makes it exact
            I = Image::Filled(2, 2, {0.3f, 0.6f, 0.9f, 0.7f});
        Textures.push_back(I);
    }
    const Float4 Color{0.3f, 0.6f, 0.8f, 0.5f};
    DrawSetup S = FetchQuad(Scene, Shaders::TextureFetchPS(), Color, 64);
    S.Textures = Textures;
    const DrawResult R = Device->Draw(S);
    // Entry K of both tables describes the sampler used with texture K and must follow the shader.
    // Entry 7 has no effect on the outcome because that texture is flat.
    const Filter Filters[8] = {Filter::Linear, Filter::Linear, Filter::Linear, Filter::Point,
                               Filter::Point,  Filter::Linear, Filter::Linear, Filter::Linear};
    const Address Addresses[8] = {Address::Clamp, Address::Clamp, Address::Wrap, Address::Clamp,
                                  Address::Clamp, Address::Wrap,  Address::Wrap, Address::Wrap};
    double Worst = 0;
    int Checked = 0;
    for (uint32_t Y = 0; Y < 64; ++Y)
        for (uint32_t X = 0; X < 64; ++X) {
            const double Px = NdcX(X, 64), Py = NdcY(Y, 64);
            const double U = FetchScene::TexU(Px), V = FetchScene::TexV(Py);
            // Skip the edges of the quad and the texel boundaries where point sampling flips.
            auto NearBoundary = [](double C) { return std::fabs(C * 2 - std::round(C * 2)) < 1e-3; };
            // Doubling the coordinate counts in texels of a 2x2 texture, so the boundaries lie at
            // 0, 0.5 and 1. U = 0.5004 doubles to 1.0008 and is skipped.
            if (std::max(std::fabs(Px), std::fabs(Py)) > 0.78 || NearBoundary(U) || NearBoundary(V))
                continue;
            Float4 A[8];
            for (int K = 0; K < 8; ++K)
                A[K] = Sample(Textures[size_t(K)], U, V, Filters[K], Addresses[K]);
            auto Lerp = [](const Float4& P, const Float4& Q, float T) {
                return Float4{P.X + (Q.X - P.X) * T, P.Y + (Q.Y - P.Y) * T, P.Z + (Q.Z - P.Z) * T, P.W + (Q.W - P.W) * T};
            };
            // Red blends neighbours, green blends pairs and blue blends the two halves. Texture 0
            // ends with weight 0.7 * 0.4 * 0.2 = 0.056 and texture 7 with 0.3 * 0.6 * 0.8 = 0.144.
            const Float4 M0123 = Lerp(Lerp(A[0], A[1], Color.X), Lerp(A[2], A[3], Color.X), Color.Y);
            const Float4 M4567 = Lerp(Lerp(A[4], A[5], Color.X), Lerp(A[6], A[7], Color.X), Color.Y);
            Float4 Expected = Lerp(M0123, M4567, Color.Z);
            // Only alpha is scaled by the vertex alpha; the colour channels keep the blended
            // value.
            Expected.W *= Color.W;
            const double Error = MaxDifference(R.Targets[0].At(X, Y), Expected);
            Worst = std::max(Worst, Error);
            ++Checked;
            ASSERT_LE(Error, 1e-5) << X << "," << Y << " uv=" << U << "," << V;
        }
    EXPECT_GT(Checked, 2000);
    std::printf("TextureFetchPS worst error %.3g\n", Worst);
}
