// Fixture and CPU-side reference helpers for the semantics tests.
#pragma once

#include "GpuHarness.h"
#include "Requirement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QRVNativeInternal::Testing {

class GpuTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string Why;
        Device = SharedDevice(Why);
        QRV_REQUIRE(Device != nullptr, Why);
    }
    GpuDevice* Device = nullptr;
};

// Pixel centre in normalized device coordinates (y up), for a Width × Height viewport.
inline double NdcX(uint32_t X, uint32_t Width) { return (X + 0.5) / Width * 2.0 - 1.0; }
inline double NdcY(uint32_t Y, uint32_t Height) { return 1.0 - (Y + 0.5) / Height * 2.0; }

inline float BitsToFloat(uint32_t Bits)
{
    float F;
    std::memcpy(&F, &Bits, 4);
    return F;
}

enum class Filter { Point, Linear };
enum class Address { Clamp, Wrap };

// Texture sampling as Direct3D defines it (texel centres at (i + 0.5) / size), in double precision.
inline Float4 Sample(const Image& I, double U, double V, Filter F = Filter::Linear, Address A = Address::Clamp)
{
    auto Texel = [&](double Tx, double Ty) {
        auto Wrap = [&](double T, uint32_t Size) {
            if (A == Address::Clamp)
                return uint32_t(std::clamp(T, 0.0, double(Size - 1)));
            const double M = std::fmod(T, double(Size));
            return uint32_t(M < 0 ? M + Size : M);
        };
        return I.At(Wrap(Tx, I.Width), Wrap(Ty, I.Height));
    };
    if (F == Filter::Point)
        return Texel(std::floor(U * I.Width), std::floor(V * I.Height));
    const double X = U * I.Width - 0.5, Y = V * I.Height - 0.5;
    const double X0 = std::floor(X), Y0 = std::floor(Y);
    const double Fx = X - X0, Fy = Y - Y0;
    const Float4 P = Texel(X0, Y0), Q = Texel(X0 + 1, Y0), R = Texel(X0, Y0 + 1), S = Texel(X0 + 1, Y0 + 1);
    auto Mix = [&](float a, float b, float c, float d) {
        return float((a * (1 - Fx) + b * Fx) * (1 - Fy) + (c * (1 - Fx) + d * Fx) * Fy);
    };
    return {Mix(P.X, Q.X, R.X, S.X), Mix(P.Y, Q.Y, R.Y, S.Y), Mix(P.Z, Q.Z, R.Z, S.Z), Mix(P.W, Q.W, R.W, S.W)};
}

inline double MaxDifference(const Float4& A, const Float4& B)
{
    return std::max({std::fabs(double(A.X) - B.X), std::fabs(double(A.Y) - B.Y), std::fabs(double(A.Z) - B.Z),
                     std::fabs(double(A.W) - B.W)});
}

// A triangle given in clip space, as the rasterizer sees it after the divide and viewport.
struct ClipVertex {
    double X, Y, Z, W;
};

// Signed distance in pixels from a pixel centre to the triangle's nearest edge (positive inside), and
// the depth z/w interpolated there in screen space.
inline double EdgeDistance(const ClipVertex (&T)[3], uint32_t Px, uint32_t Py, uint32_t Width, uint32_t Height,
                           double& Depth)
{
    double Sx[3], Sy[3], Sz[3];
    for (int I = 0; I < 3; ++I) {
        Sx[I] = (T[I].X / T[I].W + 1) * 0.5 * Width;
        Sy[I] = (1 - T[I].Y / T[I].W) * 0.5 * Height;
        Sz[I] = T[I].Z / T[I].W;
    }
    const double X = Px + 0.5, Y = Py + 0.5;
    const double Area = (Sx[1] - Sx[0]) * (Sy[2] - Sy[0]) - (Sx[2] - Sx[0]) * (Sy[1] - Sy[0]);
    double Distance = 1e30;
    Depth = 0;
    for (int I = 0; I < 3; ++I) {
        const int A = (I + 1) % 3, B = (I + 2) % 3;
        const double L = ((Sx[B] - Sx[A]) * (Y - Sy[A]) - (X - Sx[A]) * (Sy[B] - Sy[A])) / Area;
        Distance = std::min(Distance, L * std::fabs(Area) / std::hypot(Sx[B] - Sx[A], Sy[B] - Sy[A]));
        Depth += L * Sz[I];
    }
    return Distance;
}

} // namespace QRVNativeInternal::Testing
