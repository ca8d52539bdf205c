/*
 * Computes images on the CPU: sprites painted texel by texel, a five-tap resampling and a one-axis
 * blur that halves the size. Arithmetic is mostly in double precision, and each stage rounds its
 * result to 8 bits before the next reads it. SourceOf puts a stored image and a painted
 * description behind the same TexelSource, so the samplers read both alike; the second is
 * evaluated as it is read.
 */
#include "gpu/imaging/ImageReference.h"

#include <algorithm>
#include <cmath>

namespace QRVNativeInternal {

namespace {

// 1 well inside the edge, 0 from the edge outwards, with a linear fall over the last 1/512: a
// distance 1/1024 short of the edge gives 0.5.
double Ramp(double edge, double distance) { return std::clamp((edge - distance) * 512.0, 0.0, 1.0); }

// Index 0 is the lowest byte and index 3, used as alpha, the highest: 0x80FF0000 has 128/255 at
// index 3 and 1.0 at index 2.
double Channel(SpriteColour colour, int index) { return double((colour >> (8 * index)) & 0xFF) / 255.0; }

// Texel centre of an image in clip space (y up).
double ClipX(uint32_t x, uint32_t width) { return (x + 0.5) / width * 2.0 - 1.0; }
// Row 0 is the top of the image, so y is flipped: a height of 4 gives 0.75, 0.25, -0.25, -0.75.
double ClipY(uint32_t y, uint32_t height) { return 1.0 - (y + 0.5) / height * 2.0; }

uint8_t ChannelOf(const Rgba8& texel, int c) { return c == 0 ? texel.R : c == 1 ? texel.G : c == 2 ? texel.B : texel.A; }

void Store(Rgba8& texel, const double (&rgba)[4]) {
    texel = {ToUnorm8(rgba[0]), ToUnorm8(rgba[1]), ToUnorm8(rgba[2]), ToUnorm8(rgba[3])};
}

void PaintSmiley(Rgba8& d, const SpriteSpec& s, double cx, double cy) {
    // The instance as the painter writes it, in single precision: ndc = t.x·A.xy + t.y·A.zw + B.
    const float c = std::cos(s.Angle), n = std::sin(s.Angle);
    const double ax = c * s.Kx, ay = -n * s.Kx, az = n * s.Ky, aw = c * s.Ky;
    // Solves the 2x2 system for the sprite's own coordinates. The determinant works out to Kx *
    // Ky, so neither scale may be 0. With angle 0, offset 0 and Kx = 0.5, cx = 0.25 gives px =
    // 0.5.
    const double det = ax * aw - az * ay;
    const double dx = cx - s.Ox, dy = cy - s.Oy;
    const double px = (dx * aw - dy * az) / det, py = (dy * ax - dx * ay) / det;
    if (std::fabs(px) > 1 || std::fabs(py) > 1) return;  // outside the quad
    const double alpha = SmileyCoverage(px, py) * Channel(s.Colour, 3);
    const double da = d.A / 255.0;
    double out[4];
    for (int k = 0; k < 3; ++k) out[k] = Channel(s.Colour, k) * alpha + ChannelOf(d, k) / 255.0 * (1 - alpha);
    // Alpha is added and capped instead of blended like the colours: 0.5 over 0.75 stores 1.
    out[3] = std::min(1.0, alpha + da);
    Store(d, out);
}

void PaintRipple(Rgba8& d, const SpriteSpec& s, double cx, double cy) {
    // The quad is scaled by 1.05 about the centre: every texel is covered.
    const double px = cx / 1.05, py = cy / 1.05;
    double waves[3];
    RippleWaves(px, py, s.Phase, waves);
    double src[4];
    for (int k = 0; k < 3; ++k) src[k] = std::clamp(waves[k] * Channel(s.Colour, k), 0.0, 1.0);
    src[3] = Channel(s.Colour, 3);
    const double da = d.A / 255.0;
    double out[4];
    // The first mode blends by source alpha over what is there. The other scales all four source
    // channels by the destination's alpha and drops its colour, so a texel with alpha 0 becomes
    // all zero.
    if (s.Blend == RippleBlend::A) {
        for (int k = 0; k < 3; ++k) out[k] = src[k] * src[3] + ChannelOf(d, k) / 255.0 * (1 - src[3]);
        out[3] = std::min(1.0, src[3] + da);
    } else {
        for (int k = 0; k < 4; ++k) out[k] = src[k] * da;
    }
    Store(d, out);
}

// The texel at (x, y), wrapped or clamped into the image.
Rgba8 Addressed(const TexelSource& image, int64_t x, int64_t y, bool wrap) {
    const int64_t w = image.Width, h = image.Height;
    if (wrap) {
        // % keeps the sign of x, hence the added w: with w = 8, x = -1 goes to -1, then 7. Either
        // branch needs an image of at least one texel.
        x = ((x % w) + w) % w;
        y = ((y % h) + h) % h;
    } else {
        x = std::clamp<int64_t>(x, 0, w - 1);
        y = std::clamp<int64_t>(y, 0, h - 1);
    }
    return image.At(uint32_t(x), uint32_t(y));
}

}  // namespace

Rgba8Image BlankImage(uint32_t width, uint32_t height) {
    return {width, height, std::vector<Rgba8>(size_t(width) * height)};
}

// Clamping first keeps the rounded value within a byte; halves round up, so 0.5 gives 127.5 and
// then 128.
uint8_t ToUnorm8(double value) { return uint8_t(std::lround(std::clamp(value, 0.0, 1.0) * 255.0)); }

double SmileyCoverage(double px, double py) {
    const double r = std::hypot(px, py);
    // The angle is measured from straight down and limited to about 45 degrees either way, so the
    // mouth is the distance to the nearest point of an arc of radius 0.6. At (0, -0.6) that
    // distance is 0 and the coverage is 0.
    const double a = std::clamp(std::atan2(px, -py), -double(0.7855f), double(0.7855f));
    double mouth = Ramp(0.100976564f, std::hypot(px - 0.6f * std::sin(a), py + 0.6f * std::cos(a)));
    if (r < 0.49902344f) mouth = 0;
    const double e1 = Ramp(0.100976564f, std::hypot(px + 0.33f, py - 0.33f));
    const double e2 = Ramp(0.100976564f, std::hypot(px - 0.33f, py - 0.33f));
    const double nose = Ramp(0.08097656f, std::hypot(px, py + 0.1f));
    const double disc = Ramp(0.9995117f, r);
    // The features are holes in the disc. Taking their maximum, not their sum, keeps the result
    // from going negative where they overlap.
    return (1 - std::max({mouth, e1, e2, nose})) * disc;
}

void RippleWaves(double px, double py, double phase, double (&waves)[3]) {
    const double centres[3][2] = {{-0.2f, -0.2f}, {0.2f, -0.2f}, {0.0f, 0.2f}};
    const double amplitudes[3] = {0.4f * 0.5f, 0.4f * 0.5f, 0.5f * 0.5f};
    for (int i = 0; i < 3; ++i) {
        const double k = amplitudes[i];
        // Each wave stays within [1 - 2k, 1]: 0.6 to 1 for the first two, 0.5 to 1 for the third.
        // The phase is rounded to single precision first.
        waves[i] = std::cos(std::hypot(px - centres[i][0], py - centres[i][1]) * 20.0 + double(float(phase))) * k + 1 - k;
    }
}

Rgba8 PaintedTexel(const PaintedImage& image, uint32_t x, uint32_t y) {
    Rgba8 texel;
    const double cx = ClipX(x, image.Width), cy = ClipY(y, image.Height);
    // List order matters: each sprite blends onto the 8-bit result of the one before it.
    for (const SpriteSpec& s : image.Sprites) {
        if (s.Shape == SpriteSpec::Kind::Smiley)
            PaintSmiley(texel, s, cx, cy);
        else
            PaintRipple(texel, s, cx, cy);
    }
    return texel;
}

Rgba8Image PaintReference(const PaintedImage& image) {
    Rgba8Image target = BlankImage(image.Width, image.Height);
    for (uint32_t y = 0; y < image.Height; ++y)
        for (uint32_t x = 0; x < image.Width; ++x) target.At(x, y) = PaintedTexel(image, x, y);
    return target;
}

TexelSource SourceOf(const Rgba8Image& image) {
    // The lambda holds a reference, so the image must outlive the source; the same goes for the
    // overload below.
    return {image.Width, image.Height, [&image](uint32_t x, uint32_t y) { return image.At(x, y); }};
}

TexelSource SourceOf(const PaintedImage& image) {
    // Nothing is cached: each read paints all the sprites for that texel again.
    return {image.Width, image.Height, [&image](uint32_t x, uint32_t y) { return PaintedTexel(image, x, y); }};
}

void SampleLinear(const TexelSource& image, double u, double v, int offsetX, int offsetY, bool wrap,
                  double (&out)[4]) {
    // Texel space, cut to 1/256 of a texel.
    const int64_t fx = int64_t(std::floor((u * image.Width - 0.5) * 256.0)) + int64_t(offsetX) * 256;
    const int64_t fy = int64_t(std::floor((v * image.Height - 0.5) * 256.0)) + int64_t(offsetY) * 256;
    // The shift rounds down for negative positions too: fx = -64 gives x0 = -1 and a fraction of
    // 192/256, so texel -1 weighs 0.25 and texel 0 weighs 0.75.
    const int64_t x0 = fx >> 8, y0 = fy >> 8;
    const double wx = double(fx & 255) / 256.0, wy = double(fy & 255) / 256.0;
    // Each of the four texels once (a painted source evaluates them on demand).
    Rgba8 corner[4];
    // Bit 0 of k steps in x and bit 1 in y, giving the upper pair first and then the lower pair.
    for (int k = 0; k < 4; ++k) corner[k] = Addressed(image, x0 + (k & 1), y0 + (k >> 1), wrap);
    for (int c = 0; c < 4; ++c) {
        const double top = ChannelOf(corner[0], c) / 255.0 * (1 - wx) + ChannelOf(corner[1], c) / 255.0 * wx;
        const double bottom = ChannelOf(corner[2], c) / 255.0 * (1 - wx) + ChannelOf(corner[3], c) / 255.0 * wx;
        out[c] = top * (1 - wy) + bottom * wy;
    }
}

void SampleLinearClamp(const Rgba8Image& image, double u, double v, int offsetX, int offsetY, double (&out)[4]) {
    SampleLinear(SourceOf(image), u, v, offsetX, offsetY, false, out);
}

void SamplePointClamp(const TexelSource& image, double u, double v, double (&out)[4]) {
    const Rgba8 texel =
        Addressed(image, int64_t(std::floor(u * image.Width)), int64_t(std::floor(v * image.Height)), false);
    // At u = 1 the index equals the width, and the clamp brings it back to the last column.
    for (int c = 0; c < 4; ++c) out[c] = ChannelOf(texel, c) / 255.0;
}

Rgba8Image BlitReference(const Rgba8Image& above, uint32_t width, uint32_t height) {
    Rgba8Image level = BlankImage(width, height);
    const int taps[5][2] = {{-1, 0}, {1, 0}, {0, 1}, {0, -1}, {0, 0}};
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const double u = (x + 0.5) / width, v = (y + 0.5) / height;
            double sum[4] = {};
            for (int t = 0; t < 5; ++t) {
                double s[4];
                SampleLinearClamp(above, u, v, taps[t][0], taps[t][1], s);
                // The centre tap counts twice, so the weights add up to 6 and the factor
                // 0.16666667 below restores the average.
                for (int c = 0; c < 4; ++c) sum[c] += s[c] * (t == 4 ? 2 : 1);
            }
            for (double& c : sum) c *= double(0.16666667f);
            Store(level.At(x, y), sum);
        }
    return level;
}

Rgba8 BlurTexel(const TexelSource& input, bool horizontal, uint32_t x, uint32_t y) {
    static constexpr float kOffsets[9] = {0.66293f, 2.47904f, 4.46232f, 6.44568f, 8.42917f,
                                          10.41281f, 12.39664f, 14.3807f, 16.36501f};
    static constexpr float kWeights[9] = {0.10855f, 0.13135f, 0.10406f, 0.07216f, 0.0438f,
                                          0.02328f, 0.01083f, 0.00441f, 0.00157f};
    const double w = input.Width, h = input.Height;
    double sum[3] = {};
    for (int i = 0; i < 9; ++i) {
        // The output is half as long on the blurred axis, hence 2 * x, and offsets count in steps
        // of two input texels, all towards higher coordinates. For x = 0 the first tap lies at 0.5
        // + 0.66293 * 2 = 1.82586 texels.
        const double u = horizontal ? (2 * x + 0.5) / w + kOffsets[i] * (2 / w) : (x + 0.5) / w;
        const double v = horizontal ? (y + 0.5) / h : (2 * y + 0.5) / h + kOffsets[i] * (2 / h);
        double s[4];
        SampleLinear(input, u, v, 0, 0, false, s);
        // The nine weights add up to 0.50001, so doubling them keeps the brightness.
        for (int c = 0; c < 3; ++c) sum[c] += 2 * double(kWeights[i]) * s[c];
    }
    // The fourth channel repeats the red sum; the input's alpha is not read.
    const double rgba[4] = {sum[0], sum[1], sum[2], sum[0]};
    Rgba8 out;
    Store(out, rgba);
    return out;
}

Rgba8Image BlurReference(const Rgba8Image& input, bool horizontal) {
    // Odd sizes round down, so 5 becomes 2 and a size of 1 gives an empty image.
    const uint32_t width = horizontal ? input.Width / 2 : input.Width;
    const uint32_t height = horizontal ? input.Height : input.Height / 2;
    Rgba8Image output = BlankImage(width, height);
    const TexelSource source = SourceOf(input);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) output.At(x, y) = BlurTexel(source, horizontal, x, y);
    return output;
}

}  // namespace QRVNativeInternal
