/*
 * Draws batches of smileys and ripples as instances of one shared quad. Adding a sprite writes its
 * instance into a mapped upload buffer and queues the pipeline that draws it, so queue position
 * and instance slot always match. DrawSprites groups neighbouring entries with the same pipeline
 * into instanced draws and empties the queue. The buffers and pipelines must outlive the execution
 * of the recorded list.
 */
#include "gpu/imaging/SpritePainter.h"

#include <cmath>
#include <cstring>

#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/Resources.h"
#include "ShaderCatalogue.h"

namespace QRVNativeInternal {

namespace {

// Corners run clockwise from the top left. Both triangles, 0-1-3 and 3-1-2, keep that winding and
// share the diagonal 1-3.
constexpr SpriteQuadVertex kQuad[4] = {{-1, 1, -1, 1}, {1, 1, 1, 1}, {1, -1, 1, -1}, {-1, -1, -1, -1}};
constexpr uint16_t kQuadIndices[6] = {0, 1, 3, 3, 1, 2};

// The offset is in bytes; the caller keeps offset plus data within one instance stride.
void WriteFloats(uint8_t* instance, size_t offset, std::initializer_list<float> values) {
    std::memcpy(instance + offset, values.begin(), values.size() * sizeof(float));
}

// Shifting the bytes out lowest first fixes the order in memory as R, G, B, A: yellow, 0xFF00FFFF,
// is stored as FF FF 00 FF.
void WriteColour(uint8_t* instance, SpriteColour colour) {
    const uint8_t bytes[4] = {uint8_t(colour), uint8_t(colour >> 8), uint8_t(colour >> 16), uint8_t(colour >> 24)};
    std::memcpy(instance + 64, bytes, 4);
}

}  // namespace

// At angle 0 the axes reduce to the plain scale (kx, 0, 0, ky); a quarter turn gives about (0,
// −kx, ky, 0).
void WriteSmileyInstance(uint8_t* instance, float ox, float oy, float kx, float ky, float angle, SpriteColour colour) {
    const float c = std::cos(angle), s = std::sin(angle);
    WriteFloats(instance, 0, {c * kx, -s * kx, s * ky, c * ky});
    WriteFloats(instance, 16, {ox, oy});
    WriteColour(instance, colour);
}

void WriteRippleInstance(uint8_t* instance, float phase, SpriteColour colour) {
    WriteFloats(instance, 0, {-0.2f, -0.2f, 20.0f, phase});
    WriteFloats(instance, 16, {0.2f, -0.2f, 20.0f, phase});
    WriteFloats(instance, 32, {0.0f, 0.2f, 20.0f, phase});
    WriteFloats(instance, 48, {0.4f, 0.4f, 0.5f, 0.0f});
    WriteColour(instance, colour);
}

// Only neighbours are merged, because blending depends on drawing order. Pipelines P, P, Q, P give
// three runs, as start and count: (0, 2), (2, 1), (3, 1).
std::vector<SpriteRun> GroupSpriteRuns(std::span<ID3D12PipelineState* const> pipelines) {
    std::vector<SpriteRun> runs;
    for (uint32_t i = 0; i < pipelines.size(); ++i) {
        if (!runs.empty() && runs.back().Pipeline == pipelines[i])
            ++runs.back().InstanceCount;
        else
            runs.push_back({pipelines[i], i, 1});
    }
    return runs;
}

void SpritePainter::Release() {
    // Unmaps while InstanceBuffer is still held; the assignment below lets go of it.
    EndSprites();
    *this = SpritePainter{};
}

// Releasing first allows a painter to be created again, but sprites still queued are lost.
HRESULT SpritePainter::Create(D3DExecutionKit& kit) {
    Release();
    ID3D12Device* device = kit.Device.Get();
    HRESULT hr = CreateRootSignature(device, RootSignatureDescription(), RootSignature);
    if (FAILED(hr)) return hr;

    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc =
        GraphicsPipelineDescription(RootSignature.Get(), Shaders::SpriteVS(), Shaders::SmileyPS(), kSpriteInputLayout);
    // Alpha accumulates, so a painted texture is opaque wherever any sprite covered it.
    desc.BlendState = AlphaBlend(D3D12_BLEND_ONE);
    hr = CreateGraphicsPipeline(device, desc, SmileyPipeline);
    if (FAILED(hr)) return hr;

    desc.VS = Bytecode(Shaders::RippleVS());
    desc.PS = Bytecode(Shaders::RipplePS());
    hr = CreateGraphicsPipeline(device, desc, RipplePipelineA);
    if (FAILED(hr)) return hr;

    // A reference into desc, so these changes reach the third pipeline. With the destination
    // factors at zero, a source value of 0.8 over alpha 0.5 is written as 0.4, whatever colour was
    // there.
    D3D12_RENDER_TARGET_BLEND_DESC& target = desc.BlendState.RenderTarget[0];
    target.SrcBlend = D3D12_BLEND_DEST_ALPHA;
    target.DestBlend = D3D12_BLEND_ZERO;
    target.SrcBlendAlpha = D3D12_BLEND_DEST_ALPHA;
    target.DestBlendAlpha = D3D12_BLEND_ZERO;
    hr = CreateGraphicsPipeline(device, desc, RipplePipelineB);
    if (FAILED(hr)) return hr;

    hr = CreateUploadBuffer(device, kQuad, sizeof(kQuad), QuadBuffer);
    if (FAILED(hr)) return hr;
    hr = CreateUploadBuffer(device, nullptr, kSpriteInstanceStride * kMaxSpritesPerBatch, InstanceBuffer);
    if (FAILED(hr)) return hr;
    hr = CreateUploadBuffer(device, kQuadIndices, sizeof(kQuadIndices), IndexBuffer);
    if (FAILED(hr)) return hr;
    QuadView = VertexBufferView(QuadBuffer.Get(), sizeof(kQuad), sizeof(SpriteQuadVertex));
    InstanceView = VertexBufferView(InstanceBuffer.Get(), kSpriteInstanceStride * kMaxSpritesPerBatch,
                                    kSpriteInstanceStride);
    IndexView = IndexBufferView(IndexBuffer.Get(), sizeof(kQuadIndices), DXGI_FORMAT_R16_UINT);
    return S_OK;
}

// An existing mapping is reused. With 3 sprites queued the cursor starts at byte 3 × 68 = 204.
// DrawSprites empties the queue, so the next batch writes from slot 0 again; the earlier list must
// have executed by then, as the GPU reads the instances only at execution.
uint8_t* SpritePainter::BeginSprites() {
    if (Mapped == nullptr && InstanceBuffer) {
        void* address = nullptr;
        if (FAILED(InstanceBuffer->Map(0, nullptr, &address))) address = nullptr;
        Mapped = static_cast<uint8_t*>(address);
    }
    if (Mapped == nullptr) return nullptr;
    return Mapped + Queue.size() * kSpriteInstanceStride;
}

// The queue entry and the cursor advance together, which is what lets a run's start index serve as
// its first instance.
uint8_t* SpritePainter::Enqueue(uint8_t* cursor, const ComPtr<ID3D12PipelineState>& pipeline) {
    Queue.push_back(pipeline);
    return cursor + kSpriteInstanceStride;
}

uint8_t* SpritePainter::AddSmiley(uint8_t* cursor, float ox, float oy, float kx, float ky, float angle,
                                  SpriteColour colour) {
    if (cursor == nullptr || Queue.size() >= kMaxSpritesPerBatch) return cursor;
    WriteSmileyInstance(cursor, ox, oy, kx, ky, angle, colour);
    return Enqueue(cursor, SmileyPipeline);
}

uint8_t* SpritePainter::AddRipple(uint8_t* cursor, float phase, SpriteColour colour, RippleBlend blend) {
    if (cursor == nullptr || Queue.size() >= kMaxSpritesPerBatch) return cursor;
    WriteRippleInstance(cursor, phase, colour);
    return Enqueue(cursor, blend == RippleBlend::A ? RipplePipelineA : RipplePipelineB);
}

// Does nothing when the buffer is not mapped, so Release can call it at any time.
void SpritePainter::EndSprites() {
    if (Mapped == nullptr) return;
    InstanceBuffer->Unmap(0, nullptr);
    Mapped = nullptr;
}

void SpritePainter::DrawSprites(D3DExecutionKit& kit) {
    // A painter whose creation failed draws nothing.
    if (!Queue.empty() && RootSignature) {
        ID3D12GraphicsCommandList* list = kit.List();
        list->SetGraphicsRootSignature(RootSignature.Get());
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        list->IASetIndexBuffer(&IndexView);
        const D3D12_VERTEX_BUFFER_VIEW views[2] = {QuadView, InstanceView};
        list->IASetVertexBuffers(0, 2, views);
        std::vector<ID3D12PipelineState*> pipelines;
        pipelines.reserve(Queue.size());
        for (const auto& pipeline : Queue) pipelines.push_back(pipeline.Get());
        for (const SpriteRun& run : GroupSpriteRuns(pipelines)) {
            // A pipeline that was never created leaves a null entry. Skipping its run does not
            // shift the others, since each carries its own StartInstance.
            if (run.Pipeline == nullptr) continue;
            list->SetPipelineState(run.Pipeline);
            list->DrawIndexedInstanced(6, run.InstanceCount, 0, 0, run.StartInstance);
        }
    }
    // Cleared even when nothing was drawn, so leftover sprites cannot slip into the next batch.
    Queue.clear();
}

}  // namespace QRVNativeInternal
