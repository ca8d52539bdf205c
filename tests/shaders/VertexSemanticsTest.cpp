// ShadowCasterVS (instanced world matrices from u0, view and projection from b0, depth only) and
// VertexDeformVS (four dents with pow(x, 8)), checked through coverage and the depth they produce.
#include "GpuTest.h"

#include <array>
#include <cmath>

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

using Matrix = std::array<std::array<double, 4>, 4>; // row-vector convention: p * M

// With row vectors the left factor is applied first, so world, view and projection are multiplied
// in that order. C must start at zero because the loop accumulates into it.
Matrix Multiply(const Matrix& A, const Matrix& B)
{
    Matrix C{};
    for (int I = 0; I < 4; ++I)
        for (int J = 0; J < 4; ++J)
            for (int K = 0; K < 4; ++K)
                C[I][J] += A[I][K] * B[K][J];
    return C;
}

// Leaves the result homogeneous, without dividing by w, since ClipVertex takes all four
// components.
std::array<double, 4> Transform(const std::array<double, 4>& P, const Matrix& M)
{
    std::array<double, 4> R{};
    for (int J = 0; J < 4; ++J)
        for (int I = 0; I < 4; ++I)
            R[J] += P[I] * M[I][J];
    return R;
}

// Column j of M as four floats: the layout the shader reads.
void AppendColumns(std::vector<float>& Out, const Matrix& M)
{
    // In a matrix made by Affine, the translation ends up as the fourth float of the first three
    // columns; the first one is C, -S, 0, Tx.
    for (int J = 0; J < 4; ++J)
        for (int I = 0; I < 4; ++I)
            Out.push_back(float(M[I][J]));
}

// Scales uniformly, rotates about z and then translates, with the translation in the last row.
// Scale 0.6, angle 0 and translation (-0.5, 0.1, 0) take (1, -0.5, -0.5) to (0.1, -0.2, -0.3).
Matrix Affine(double Scale, double Angle, double Tx, double Ty, double Tz)
{
    const double C = std::cos(Angle) * Scale, S = std::sin(Angle) * Scale;
    return Matrix{{{C, S, 0, 0}, {-S, C, 0, 0}, {0, 0, Scale, 0}, {Tx, Ty, Tz, 1}}};
}

// Expected depth per pixel: the nearest of the triangles covering it safely, 1 where none does,
// nothing (false) within half a pixel of any edge.
bool ExpectedDepth(const std::vector<std::array<ClipVertex, 3>>& Triangles, uint32_t X, uint32_t Y, uint32_t Size,
                   double& Depth, bool& Covered)
{
    // Depth 1 is the value expected where nothing is drawn, and taking the minimum from there
    // gives the nearest surface.
    Depth = 1;
    Covered = false;
    for (const auto& T : Triangles) {
        double D;
        const ClipVertex Tri[3] = {T[0], T[1], T[2]};
        const double Distance = EdgeDistance(Tri, X, Y, Size, Size, D);
        // One close edge is enough to give up on the pixel, even if another triangle covers it.
        // The outputs may be half updated by then, so callers must ignore them on false.
        if (std::fabs(Distance) < 0.5)
            return false;
        if (Distance > 0) {
            Depth = std::min(Depth, D);
            Covered = true;
        }
    }
    return true;
}

} // namespace

using VertexSemantics = GpuTest;

// Two instances pick their own world matrix by SV_InstanceID; depth matches p * M * vm * pm within 1e-6.
TEST_F(VertexSemantics, ShadowCasterTransformsEachInstanceByItsMatrices)
{
    const Matrix World[2] = {Affine(0.6, 0.0, -0.5, 0.1, 0.0), Affine(0.5, 0.4, 0.55, -0.2, 0.5)};
    // The translation of 3 along z places both instances at view depths from 2.7 to 3.75, well
    // between the near and far planes.
    const Matrix View = Affine(1.0, 0.2, 0.0, 0.0, 3.0);
    const double Near = 1, Far = 10, Focal = 1.7320508;
    // The 1 in the third row copies view z into w. Depth after division is 10/9 * (1 - 1/z): 0 at
    // z = 1, about 0.741 at z = 3 and 1 at z = 10.
    const Matrix Projection{{{Focal, 0, 0, 0}, {0, Focal, 0, 0}, {0, 0, Far / (Far - Near), 1},
                             {0, 0, -Near * Far / (Far - Near), 0}}};
    const double Positions[3][3] = {{-1, -1, 0}, {0, 1, 0.5}, {1, -0.5, -0.5}};

    DrawSetup S;
    S.VertexShader = Shaders::ShadowCasterVS();
    S.RenderTargets = 0;
    S.DepthBuffer = true;
    S.Primitive = Topology::TriangleList;
    S.Layout = {{"POSITION", 0, 3, 0}};
    S.Stride = 12;
    for (const auto& P : Positions)
        S.Vertices.insert(S.Vertices.end(), {float(P[0]), float(P[1]), float(P[2])});
    S.VertexCount = 3;
    S.InstanceCount = 2;
    S.Width = S.Height = 96;
    // The matrices lie back to back, 16 floats each, so instance 1 starts at float 16. Their order
    // must match World, from which the expected triangles are built.
    for (const Matrix& M : World)
        AppendColumns(S.StructuredBuffer, M);
    // View must come before Projection, each again as 16 floats.
    AppendColumns(S.ConstantBuffer, View);
    AppendColumns(S.ConstantBuffer, Projection);
    const DrawResult R = Device->Draw(S);

    std::vector<std::array<ClipVertex, 3>> Triangles;
    for (const Matrix& M : World) {
        std::array<ClipVertex, 3> T;
        for (int V = 0; V < 3; ++V) {
            // The vertex buffer holds one triangle; the CPU side expands it once per instance, in
            // double precision, so the tolerance also covers the shader's float rounding.
            const auto C = Transform({Positions[V][0], Positions[V][1], Positions[V][2], 1},
                                     Multiply(Multiply(M, View), Projection));
            T[size_t(V)] = {C[0], C[1], C[2], C[3]};
        }
        Triangles.push_back(T);
    }
    int Covered = 0;
    double Worst = 0;
    for (uint32_t Y = 0; Y < S.Height; ++Y)
        for (uint32_t X = 0; X < S.Width; ++X) {
            double Expected;
            bool Inside;
            if (!ExpectedDepth(Triangles, X, Y, S.Width, Expected, Inside))
                continue;
            Covered += Inside;
            const double Got = R.Depth[size_t(Y) * S.Width + X];
            Worst = std::max(Worst, std::fabs(Got - Expected));
            ASSERT_NEAR(Got, Expected, 1e-6) << X << "," << Y;
        }
    EXPECT_GT(Covered, 500);
    std::printf("ShadowCasterVS worst depth error %.3g\n", Worst);
}

// A triangle dented by four directions: coverage and depth follow q = p s + O with
// w = 1 + 0.1 q.z within 1e-6, and COLOR0 passes through VertexColorPS unchanged.
TEST_F(VertexSemantics, VertexDeformDentsTheShapeAsTheFormulaSays)
{
    // The first three values are the offset added at the end, the fourth the scale before any
    // dent.
    const double O[4] = {0.05, -0.05, 0.4, 0.8};
    // Each row is a direction followed by the strength of its dent.
    const double D[4][4] = {{1, 0, 0, 0.5}, {0, 1, 0, 0.4}, {0, 0, 1, 0.2}, {0.577, 0.577, 0.577, 0.6}};
    const double P[3][3] = {{-0.8, -0.6, 0.3}, {0.1, 0.9, -0.2}, {0.85, -0.4, 0.5}};
    const Float4 Color{0.1f, 0.2f, 0.3f, 0.4f};
    DrawSetup S;
    S.VertexShader = Shaders::VertexDeformVS();
    S.PixelShader = Shaders::VertexColorPS();
    S.Primitive = Topology::TriangleList;
    S.DepthBuffer = true;
    S.Layout = {{"POSITION", 0, 4, 0}, {"COLOR", 0, 4, 16}};
    // TEXCOORD0 carries O and TEXCOORD1 to 4 the rows of D. With position and colour that makes 28
    // floats per vertex, the stride of 112 bytes.
    for (uint32_t K = 0; K < 5; ++K)
        S.Layout.push_back({"TEXCOORD", K, 4, 32 + 16 * K});
    S.Stride = 112;
    std::array<ClipVertex, 3> Triangle;
    for (int V = 0; V < 3; ++V) {
        S.Vertices.insert(S.Vertices.end(), {float(P[V][0]), float(P[V][1]), float(P[V][2]), 1, Color.X, Color.Y,
                                             Color.Z, Color.W, float(O[0]), float(O[1]), float(O[2]), float(O[3])});
        // Inputs are rounded to float first, as in the vertex buffer, and only then used in double
        // arithmetic, so the reference starts from the same numbers as the shader.
        double Scale = float(O[3]);
        for (const auto& Dk : D) {
            S.Vertices.insert(S.Vertices.end(), {float(Dk[0]), float(Dk[1]), float(Dk[2]), float(Dk[3])});
            const double Dot = float(Dk[0]) * float(P[V][0]) + float(Dk[1]) * float(P[V][1]) + float(Dk[2]) * float(P[V][2]);
            // A dent is strongest where the vertex points along its direction. For vertex 1 and
            // the second direction, Dot is 0.9, the base 0.95 and its eighth power about 0.663, so
            // strength 0.4 leaves a factor of about 0.735.
            Scale *= 1 - std::pow((Dot + 1) * 0.5, 8) * float(Dk[3]);
        }
        double Q[3];
        for (int I = 0; I < 3; ++I)
            Q[I] = float(P[V][I]) * Scale + float(O[I]);
        // Depth is Q.z / w. Scale stays between 0 and 0.8 here, which keeps Q.z positive and below
        // w, so the depth range clips no vertex.
        Triangle[size_t(V)] = {Q[0], Q[1], Q[2], 1 + 0.1 * Q[2]};
    }
    S.VertexCount = 3;
    S.Width = S.Height = 96;
    const DrawResult R = Device->Draw(S);
    int Covered = 0;
    double Worst = 0;
    for (uint32_t Y = 0; Y < S.Height; ++Y)
        for (uint32_t X = 0; X < S.Width; ++X) {
            double Expected;
            bool Inside;
            if (!ExpectedDepth({Triangle}, X, Y, S.Width, Expected, Inside))
                continue;
            Covered += Inside;
            const double Got = R.Depth[size_t(Y) * S.Width + X];
            Worst = std::max(Worst, std::fabs(Got - Expected));
            ASSERT_NEAR(Got, Expected, 1e-6) << X << "," << Y;
            // All three vertices share one colour, so interpolation must leave it unchanged;
            // uncovered pixels are expected to be zero in all four channels.
            ASSERT_LE(MaxDifference(R.Targets[0].At(X, Y), Inside ? Color : Float4{}), 1e-6) << X << "," << Y;
        }
    EXPECT_GT(Covered, 600);
    std::printf("VertexDeformVS worst depth error %.3g\n", Worst);
}

// The pow(x, 8) block of VertexDeformVS, run as it stands in the source: relative error at most
// 7 * 2^-24 (4.2e-7) against the exact power of the interpolated input, for |x| >= 1e-3.
TEST_F(VertexSemantics, VertexDeformPowerAccuracy)
{
    const std::string Block = ExtractBlock(ReadShaderSource("VertexDeformVS"), "pow8");
    ASSERT_FALSE(Block.empty());
    // The block works on r0, so both inputs are loaded there first. The inputs go out in xy and
    // the powers in zw, which lets one draw test two sweeps and gives the CPU the exact values the
    // GPU interpolated.
    const std::vector<uint8_t> Probe = AssembleProbe("ps_5_0\n"
                                                     ".input SV_POSITION 0 v0 xyzw float position\n"
                                                     ".input TEXCOORD 0 v1 xy float none\n"
                                                     ".output SV_TARGET 0 o0 xyzw float none\n"
                                                     "dcl_input_ps linear v1.xy\n"
                                                     "dcl_output o0.xyzw\n"
                                                     "dcl_temps 1\n"
                                                     "mov r0.xyzw, v1.xyxy\n" +
                                                     Block +
                                                     "mov o0.xy, v1.xyxx\n"
                                                     "mov o0.zw, r0.xxxy\n"
                                                     "ret\n");
    ASSERT_FALSE(Probe.empty());
    DrawSetup S;
    S.VertexShader = Shaders::BlitVS();
    S.PixelShader = {Probe.data(), Probe.size()};
    S.Layout = {{"POSITION", 0, 2, 0}, {"TEXCOORD", 0, 2, 8}};
    S.Stride = 16;
    // x sweeps [0, 1.2] across, y [-0.3, 1] down: the bases of the dents and a little beyond.
    S.Vertices = {-1, -1, 0, 1, -1, 1, 0, -0.3f, 1, -1, 1.2f, 1, 1, 1, 1.2f, -0.3f};
    S.VertexCount = 4;
    S.Width = S.Height = 256;
    const DrawResult R = Device->Draw(S);
    double Worst = 0;
    for (const Float4& T : R.Targets[0].Texels)
        for (auto [X, Power] : {std::pair{T.X, T.Z}, std::pair{T.Y, T.W}}) {
            // The error is relative, so a power near zero would inflate it. At 1e-3 the power is
            // 1e-24, still a normal float, whereas at 1e-5 it would be 1e-40, which is subnormal.
            if (std::fabs(X) < 1e-3)
                continue;
            const double Exact = std::pow(double(X), 8);
            Worst = std::max(Worst, std::fabs(Power - Exact) / Exact);
        }
    std::printf("pow(x, 8) worst relative error %.3g\n", Worst);
    // Three successive squarings with rounding error e = 2^-24 each accumulate to this bound: e
    // for the square, 2e + e = 3e for the fourth power, then 6e + e = 7e for the eighth.
    EXPECT_LE(Worst, 7 * std::ldexp(1.0, -24));
}
