// BlurHorizontalCS and BlurVerticalCS: nine one-sided taps, counted twice, halving one axis.
#include "GpuTest.h"

#include <random>

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

// Runs both blur shaders on random images and recomputes every output texel on the CPU in double
// precision from the two tables here. A BlurCase supplies the shader, the axis and the input size;
// the output size, group count and sample positions are all derived from those. Offsets are in
// output texels along the blurred axis, so each one spans two input texels.
constexpr double Offsets[9] = {0.66293, 2.47904, 4.46232, 6.44568, 8.42917, 10.41281, 12.39664, 14.3807, 16.36501};
// The nine weights add up to 0.50001, so counting each tap twice brings the total to about 1 and
// keeps the brightness.
constexpr double Weights[9] = {0.10855, 0.13135, 0.10406, 0.07216, 0.0438, 0.02328, 0.01083, 0.00441, 0.00157};

struct BlurCase {
    const char* Label;
    ShaderBytecode (*Shader)();
    bool Horizontal;
    uint32_t InWidth, InHeight;
};

} // namespace

using ComputeSemantics = GpuTest;

// The output is half the input along the blurred axis and not a multiple of the 8x8 group, so
// some threads fall outside it; every texel inside is written and matches within 3e-6 (rgb; measured 1.2e-6).
TEST_F(ComputeSemantics, BlurPassesHalveTheirAxisWithTheTapTable)
{
    const BlurCase Cases[] = {{"horizontal", &Shaders::BlurHorizontalCS, true, 40, 12},
                              {"vertical", &Shaders::BlurVerticalCS, false, 12, 40}};
    for (const BlurCase& Case : Cases) {
        SCOPED_TRACE(Case.Label);
        std::mt19937 Random(5);
        std::uniform_real_distribution<float> Unit(0.0f, 1.0f);
        Image In = Image::Filled(Case.InWidth, Case.InHeight, {});
        for (Float4& T : In.Texels)
            T = {Unit(Random), Unit(Random), Unit(Random), 1};
        const uint32_t OutWidth = Case.Horizontal ? Case.InWidth / 2 : Case.InWidth;
        const uint32_t OutHeight = Case.Horizontal ? Case.InHeight : Case.InHeight / 2;
        // Inputs lie in 0..1, so a blurred value cannot come near -7 and a texel the shader
        // skipped fails the comparison.
        const Float4 Untouched{-7, -7, -7, -7};
        // Rounds up to whole groups: the 20x12 output takes 3x2 groups, which is 24x16 threads.
        const Image Out = Device->Dispatch(Case.Shader(), In, OutWidth, OutHeight, Untouched, (OutWidth + 7) / 8,
                                           (OutHeight + 7) / 8);
        double Worst = 0;
        for (uint32_t Y = 0; Y < OutHeight; ++Y)
            for (uint32_t X = 0; X < OutWidth; ++X) {
                const double W = Case.InWidth, H = Case.InHeight;
                // Sampling starts at the centre of input texel 2X, not between the pair: X = 3 of
                // a 40-wide input gives 6.5/40.
                const double U = Case.Horizontal ? (2 * X + 0.5) / W : (X + 0.5) / W;
                const double V = Case.Horizontal ? (Y + 0.5) / H : (2 * Y + 0.5) / H;
                double Sum[3] = {};
                for (int I = 0; I < 9; ++I) {
                    // Offsets are positive, so taps run only right or down. The last reaches 32.7
                    // input texels, and taps past the edge clamp to the border texel.
                    const double Du = Case.Horizontal ? Offsets[I] * 2 / W : 0, Dv = Case.Horizontal ? 0 : Offsets[I] * 2 / H;
                    const Float4 S = Sample(In, U + Du, V + Dv);
                    Sum[0] += 2 * Weights[I] * S.X;
                    Sum[1] += 2 * Weights[I] * S.Y;
                    Sum[2] += 2 * Weights[I] * S.Z;
                }
                const Float4& Got = Out.At(X, Y);
                // Alpha is zeroed on both sides and so is not checked.
                const double Error = MaxDifference({Got.X, Got.Y, Got.Z, 0}, {float(Sum[0]), float(Sum[1]), float(Sum[2]), 0});
                Worst = std::max(Worst, Error);
                ASSERT_LE(Error, 3e-6) << X << "," << Y;
            }
        std::printf("%s blur worst error %.3g\n", Case.Label, Worst);
    }
}
