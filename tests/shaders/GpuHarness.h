// A test-only Direct3D 12 harness on vkd3d (lavapipe here): draws or dispatches one embedded shader
// pair over a small float target and reads the texels back.
#pragma once

#include "ShaderCatalogue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace QRVNativeInternal::Testing {

struct Float4 {
    float X = 0, Y = 0, Z = 0, W = 0;
};

// RGBA32F texels, row-major.
struct Image {
    uint32_t Width = 0, Height = 0;
    std::vector<Float4> Texels;
    Float4& At(uint32_t X, uint32_t Y) { return Texels[size_t(Y) * Width + X]; }
    const Float4& At(uint32_t X, uint32_t Y) const { return Texels[size_t(Y) * Width + X]; }
    static Image Filled(uint32_t Width, uint32_t Height, Float4 Value)
    {
        return Image{Width, Height, std::vector<Float4>(size_t(Width) * Height, Value)};
    }
};

struct InputElement {
    const char* Semantic;
    uint32_t Index;
    uint32_t Components; // 32-bit floats, or one uint when 0
    uint32_t Offset;     // bytes into the vertex
};

enum class Topology { TriangleList, TriangleStrip };

struct DrawSetup {
    ShaderBytecode VertexShader{};
    ShaderBytecode PixelShader{}; // Data == nullptr: depth only
    std::vector<InputElement> Layout;
    uint32_t Stride = 0;
    std::vector<float> Vertices; // raw 32-bit words (uints are bit-cast by the caller)
    uint32_t VertexCount = 0;
    uint32_t InstanceCount = 1;
    Topology Primitive = Topology::TriangleStrip;
    uint32_t Width = 64, Height = 64;
    uint32_t RenderTargets = 1;
    bool DepthBuffer = false; // D32_FLOAT cleared to 1, LESS test
    Float4 Clear{};
    std::vector<Image> Textures;         // t0.. for the pixel shader, static samplers s0..s3
    std::vector<float> ConstantBuffer;   // b0 for the vertex shader
    std::vector<float> StructuredBuffer; // u0 (raw UAV view) for the vertex shader
};

struct DrawResult {
    std::vector<Image> Targets;
    std::vector<float> Depth; // Width × Height when a depth buffer was used
};

class GpuDevice {
public:
    virtual ~GpuDevice() = default;
    virtual DrawResult Draw(const DrawSetup& Setup) = 0;
    // One compute dispatch reading t0 (Input) and writing u0 (an OutWidth × OutHeight RGBA32F texture
    // pre-filled with Fill), static sampler s0 linear clamp.
    virtual Image Dispatch(ShaderBytecode Shader, const Image& Input, uint32_t OutWidth, uint32_t OutHeight,
                           Float4 Fill, uint32_t GroupsX, uint32_t GroupsY) = 0;
};

// The process-wide device, or nullptr with Why set (no Vulkan device, creation failed).
GpuDevice* SharedDevice(std::string& Why);

// Assembles a test-only shader from source text; fails the test on error.
std::vector<uint8_t> AssembleProbe(const std::string& Source);
std::string ReadShaderSource(const std::string& Name);
// The lines between "// begin Tag" and "// end Tag" of a shader source.
std::string ExtractBlock(const std::string& Source, const std::string& Tag);

} // namespace QRVNativeInternal::Testing
