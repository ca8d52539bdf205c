// Four-wide single-precision vectors and 4x4 matrices with the conventions of DirectXMath: points
// are row vectors transformed as p·M, matrices are stored row by row, and every operation rounds
// as that library's SSE path does (separate multiply and add, no fused operations).
#pragma once

#include <cmath>
#include <cstdint>

namespace QRVNativeInternal::VectorMath {

// GCC and Clang (also for the Windows cross build) turn this into one SSE register.
typedef float Vector __attribute__((vector_size(16)));

struct Matrix {
    Vector Row[4];
};

inline Vector Set(float x, float y, float z, float w) { return Vector{x, y, z, w}; }
inline Vector Splat(float v) { return Vector{v, v, v, v}; }

inline float Dot3(Vector a, Vector b) {
    const Vector p = a * b;
    return p[0] + p[1] + p[2];
}

inline Vector Cross3(Vector a, Vector b) {
    return Set(a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0], 0.0f);
}

// Divides by the length, as XMVector3Normalize does; a zero vector stays zero.
inline Vector Normalize3(Vector v) {
    const float length = std::sqrt(Dot3(v, v));
    if (length > 0.0f) return v / Splat(length);
    return Splat(0.0f);
}

// XMVector3Transform: x·r0 + y·r1 + z·r2 + r3, summed from the z term outwards.
inline Vector Transform3(Vector v, const Matrix& m) {
    Vector result = Splat(v[2]) * m.Row[2] + m.Row[3];
    result = Splat(v[1]) * m.Row[1] + result;
    result = Splat(v[0]) * m.Row[0] + result;
    return result;
}

// XMScalarSinCos: reduction to [-pi, pi], reflection into [-pi/2, pi/2], then minimax
// polynomials of degree 11 (sine) and 10 (cosine), all in single precision.
inline void ScalarSinCos(float& sine, float& cosine, float angle) {
    constexpr float kPi = 3.141592654f;
    constexpr float kTwoPi = 6.283185307f;
    constexpr float kOneOverTwoPi = 0.159154943f;
    constexpr float kHalfPi = 1.570796327f;

    float quotient = kOneOverTwoPi * angle;
    quotient = static_cast<float>(static_cast<int>(angle >= 0.0f ? quotient + 0.5f : quotient - 0.5f));
    float y = angle - kTwoPi * quotient;

    float sign = 1.0f;
    if (y > kHalfPi) {
        y = kPi - y;
        sign = -1.0f;
    } else if (y < -kHalfPi) {
        y = -kPi - y;
        sign = -1.0f;
    }

    const float y2 = y * y;
    sine = (((((-2.3889859e-08f * y2 + 2.7525562e-06f) * y2 - 0.00019840874f) * y2 + 0.0083333310f) * y2 -
             0.16666667f) * y2 + 1.0f) * y;
    const float p = ((((-2.6051615e-07f * y2 + 2.4760495e-05f) * y2 - 0.0013888378f) * y2 + 0.041666638f) * y2 -
                     0.5f) * y2 + 1.0f;
    cosine = sign * p;
}

inline Matrix RotationX(float angle) {
    float s, c;
    ScalarSinCos(s, c, angle);
    return {{Set(1, 0, 0, 0), Set(0, c, s, 0), Set(0, -s, c, 0), Set(0, 0, 0, 1)}};
}

inline Matrix RotationY(float angle) {
    float s, c;
    ScalarSinCos(s, c, angle);
    return {{Set(c, 0, -s, 0), Set(0, 1, 0, 0), Set(s, 0, c, 0), Set(0, 0, 0, 1)}};
}

inline Matrix RotationZ(float angle) {
    float s, c;
    ScalarSinCos(s, c, angle);
    return {{Set(c, s, 0, 0), Set(-s, c, 0, 0), Set(0, 0, 1, 0), Set(0, 0, 0, 1)}};
}

// XMMatrixMultiply: row i of a·b is a[i][0]·b0 + a[i][1]·b1 + a[i][2]·b2 + a[i][3]·b3, summed as
// (x + z) + (y + w) like the SSE path.
inline Matrix Multiply(const Matrix& a, const Matrix& b) {
    Matrix result;
    for (int i = 0; i < 4; ++i) {
        const Vector r = a.Row[i];
        const Vector x = Splat(r[0]) * b.Row[0];
        const Vector y = Splat(r[1]) * b.Row[1];
        const Vector z = Splat(r[2]) * b.Row[2];
        const Vector w = Splat(r[3]) * b.Row[3];
        result.Row[i] = (x + z) + (y + w);
    }
    return result;
}

inline Matrix Identity() { return {{Set(1, 0, 0, 0), Set(0, 1, 0, 0), Set(0, 0, 1, 0), Set(0, 0, 0, 1)}}; }

inline Matrix Translation(float x, float y, float z) {
    return {{Set(1, 0, 0, 0), Set(0, 1, 0, 0), Set(0, 0, 1, 0), Set(x, y, z, 1)}};
}

inline Matrix Scaling(float s) { return {{Set(s, 0, 0, 0), Set(0, s, 0, 0), Set(0, 0, s, 0), Set(0, 0, 0, 1)}}; }

// Column j of `m` at out[4j .. 4j + 3]: the layout shaders read with mul(row vector, matrix).
inline void StoreColumns(const Matrix& m, float* out) {
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) out[4 * j + k] = m.Row[k][j];
}

// XMMatrixLookAtRH: the camera looks down its negative z axis.
inline Matrix LookAtRH(Vector eye, Vector focus, Vector up) {
    const Vector z = Normalize3(eye - focus);
    const Vector x = Normalize3(Cross3(up, z));
    const Vector y = Cross3(z, x);
    const Vector negEye = -eye;
    return {{Set(x[0], y[0], z[0], 0), Set(x[1], y[1], z[1], 0), Set(x[2], y[2], z[2], 0),
             Set(Dot3(x, negEye), Dot3(y, negEye), Dot3(z, negEye), 1)}};
}

// XMMatrixPerspectiveFovRH: depth maps to [0, 1], w = -z.
inline Matrix PerspectiveFovRH(float fovAngleY, float aspectRatio, float nearZ, float farZ) {
    float s, c;
    ScalarSinCos(s, c, 0.5f * fovAngleY);
    const float height = c / s;
    const float width = height / aspectRatio;
    const float range = farZ / (nearZ - farZ);
    return {{Set(width, 0, 0, 0), Set(0, height, 0, 0), Set(0, 0, range, -1), Set(0, 0, range * nearZ, 0)}};
}

// XMStoreColor: saturate, scale to 255, round to nearest (ties to even), pack A8R8G8B8.
inline uint32_t StoreColor(Vector colour) {
    uint32_t channel[4];
    for (int i = 0; i < 4; ++i) {
        float v = colour[i];
        v = v > 0.0f ? v : 0.0f;  // also maps NaN to 0, as the SSE max does
        v = v < 1.0f ? v : 1.0f;
        channel[i] = static_cast<uint32_t>(std::nearbyint(v * 255.0f));
    }
    return (channel[3] << 24) | (channel[0] << 16) | (channel[1] << 8) | channel[2];
}

}  // namespace QRVNativeInternal::VectorMath
