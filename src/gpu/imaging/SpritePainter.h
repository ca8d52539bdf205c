// Paints procedural test images (smiley faces and ripple patterns) as instanced sprites into
// whatever render target the caller has bound. Records into the kit's current command list; the
// caller submits. A batch is BeginSprites, Add…, EndSprites, DrawSprites; at most 16 sprites.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/ComPtr.h"
#include "base/D3D12Headers.h"
#include "base/HResult.h"

namespace QRVNativeInternal {

class D3DExecutionKit;

// R, G, B, A bytes, R first in memory (the R8G8B8A8_UNORM order).
using SpriteColour = uint32_t;
constexpr SpriteColour MakeSpriteColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    return uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
}

// How a ripple meets what is already painted. A: blended by its own alpha, like a smiley.
// B: colour and alpha multiplied by the destination alpha, so it shows only over opaque paint.
enum class RippleBlend { A, B };

constexpr uint32_t kSpriteInstanceStride = 68;
constexpr uint32_t kMaxSpritesPerBatch = 16;

// A corner of the sprite quad (slot 0): position and the sprite's own coordinate, both −1 … 1.
struct SpriteQuadVertex {
    float X, Y, U, V;
};
static_assert(sizeof(SpriteQuadVertex) == 16);
// The quad, then the instance (slot 1, laid out below): four vectors and the colour at 64.
inline constexpr D3D12_INPUT_ELEMENT_DESC kSpriteInputLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(SpriteQuadVertex, X), D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(SpriteQuadVertex, U), D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 1, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 0, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 2, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 16, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 3, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 32, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"TEXCOORD", 4, DXGI_FORMAT_R32G32B32A32_FLOAT, 1, 48, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1},
    {"COLOR", 0, DXGI_FORMAT_R8G8B8A8_UNORM, 1, 64, D3D12_INPUT_CLASSIFICATION_PER_INSTANCE_DATA, 1}};
static_assert(kSpriteInputLayout[6].AlignedByteOffset + 4 == kSpriteInstanceStride, "the colour ends the instance");

// Instance fields as the sprite shaders read them (slot 1, kSpriteInstanceStride bytes each).
// A smiley: axes (cos α·kx, −sin α·kx, sin α·ky, cos α·ky) at 0, centre (ox, oy) at 16, colour at
// 64; the rest is left as it was. A ripple: three wave centres with frequency 20 and phase φ at 0,
// 16, 32, amplitudes (0.4, 0.4, 0.5, 0) at 48, colour at 64.
void WriteSmileyInstance(uint8_t* instance, float ox, float oy, float kx, float ky, float angle, SpriteColour colour);
void WriteRippleInstance(uint8_t* instance, float phase, SpriteColour colour);

// One instanced draw per run of consecutive sprites with the same pipeline.
struct SpriteRun {
    ID3D12PipelineState* Pipeline;
    uint32_t StartInstance;
    uint32_t InstanceCount;
};
std::vector<SpriteRun> GroupSpriteRuns(std::span<ID3D12PipelineState* const> pipelines);

class SpritePainter {
public:
    // Root signature, the three pipelines (smiley, ripple A, ripple B, in that order) and the three
    // upload buffers. Stops at the first failure; what was not created stays null.
    HRESULT Create(D3DExecutionKit& kit);
    void Release();

    // Maps the instance buffer; returns the slot after the sprites already queued, or null when the
    // buffer could not be mapped (sprites added at a null cursor are dropped).
    uint8_t* BeginSprites();
    // Each writes one instance at `cursor`, queues its pipeline and returns the next cursor. A
    // sprite beyond the 16th of a batch is dropped (the cursor comes back unchanged).
    uint8_t* AddSmiley(uint8_t* cursor, float ox, float oy, float kx, float ky, float angle, SpriteColour colour);
    uint8_t* AddRipple(uint8_t* cursor, float phase, SpriteColour colour, RippleBlend blend);
    void EndSprites();
    // Draws the queued sprites into the bound target (viewport and scissor are the caller's) and
    // empties the queue.
    void DrawSprites(D3DExecutionKit& kit);

    size_t QueuedSprites() const { return Queue.size(); }

    ComPtr<ID3D12RootSignature> RootSignature;
    ComPtr<ID3D12PipelineState> RipplePipelineA;
    ComPtr<ID3D12PipelineState> RipplePipelineB;
    ComPtr<ID3D12PipelineState> SmileyPipeline;
    ComPtr<ID3D12Resource> InstanceBuffer;
    D3D12_VERTEX_BUFFER_VIEW InstanceView{};
    ComPtr<ID3D12Resource> QuadBuffer;
    D3D12_VERTEX_BUFFER_VIEW QuadView{};
    ComPtr<ID3D12Resource> IndexBuffer;
    D3D12_INDEX_BUFFER_VIEW IndexView{};
    // One reference per queued sprite, until DrawSprites.
    std::vector<ComPtr<ID3D12PipelineState>> Queue;
    uint8_t* Mapped = nullptr;

private:
    uint8_t* Enqueue(uint8_t* cursor, const ComPtr<ID3D12PipelineState>& pipeline);
};

}  // namespace QRVNativeInternal
