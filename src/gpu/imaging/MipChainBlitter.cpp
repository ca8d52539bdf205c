/*
 * Draws each lower mip level as a quad over the whole viewport that samples the level above it.
 * The root signature, pipeline and vertex buffer are made on the first call to GenerateMipChain,
 * and the outcome is kept for later calls. Each call then adds a heap of single-level views and
 * records one draw per level, switching only the level being drawn to the render-target state.
 * Nothing is submitted here, so the blitter must stay alive until the recorded list has executed.
 */
#include "gpu/imaging/MipChainBlitter.h"

#include <algorithm>

#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/RenderTarget.h"
#include "gpu/kit/Resources.h"
#include "ShaderCatalogue.h"

namespace QRVNativeInternal {

namespace {

// Two triangles overhanging the viewport; texture coordinates 0 and 1 fall on its edges.
constexpr BlitVertex kVertices[6] = {{-1.2f, 1.2f, -0.1f, -0.1f}, {1.2f, 1.2f, 1.1f, -0.1f},
                                     {-1.2f, -1.2f, -0.1f, 1.1f}, {-1.2f, -1.2f, -0.1f, 1.1f},
                                     {1.2f, 1.2f, 1.1f, -0.1f},   {1.2f, -1.2f, 1.1f, 1.1f}};

}  // namespace

// Resetting Created and CreateResult as well makes the next GenerateMipChain create everything
// again. The view heaps go too, so the GPU must have finished with every list that reads through
// them.
void MipChainBlitter::Release() { *this = MipChainBlitter{}; }

HRESULT MipChainBlitter::Create(D3DExecutionKit& kit) {
    ID3D12Device* device = kit.Device.Get();
    const D3D12_DESCRIPTOR_RANGE ranges[] = {DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_SRV, 1, 0)};
    const D3D12_ROOT_PARAMETER parameters[] = {DescriptorTableParameter(ranges, D3D12_SHADER_VISIBILITY_PIXEL)};
    // Maximum LOD 0: the view of level l − 1 is the only level the filter reads.
    const D3D12_STATIC_SAMPLER_DESC sampler =
        StaticSampler(0, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                      D3D12_SHADER_VISIBILITY_PIXEL);
    HRESULT hr = CreateRootSignature(device, RootSignatureDescription(parameters, {&sampler, 1}), RootSignature);
    if (FAILED(hr)) return hr;

    const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc =
        GraphicsPipelineDescription(RootSignature.Get(), Shaders::BlitVS(), Shaders::BlitFilterPS(), kBlitInputLayout);
    hr = CreateGraphicsPipeline(device, desc, Pipeline);
    if (FAILED(hr)) return hr;

    hr = CreateUploadBuffer(device, kVertices, sizeof(kVertices), VertexBuffer);
    if (FAILED(hr)) return hr;
    VertexView = VertexBufferView(VertexBuffer.Get(), sizeof(kVertices), sizeof(BlitVertex));
    return S_OK;
}

HRESULT MipChainBlitter::GenerateMipChain(D3DExecutionKit& kit, RenderTarget& target) {
    if (!Created) {
        Created = true;
        CreateResult = Create(kit);
    }
    // After a failed creation each later call returns the same status from here without trying
    // again, until Release clears Created.
    if (FAILED(CreateResult) || target.MipLevels < 2) return CreateResult;
    // Without views there is nothing to filter from: that failure is the caller's to see too.
    DescriptorHeapRange& views = LevelViews.emplace_back();
    // The last level is never a source, so a chain of 10 levels needs 9 views.
    const HRESULT made = views.Create(kit, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, target.MipLevels - 1);
    if (FAILED(made)) {
        // Drops the empty entry, so LevelViews keeps only ranges that draws were recorded with.
        LevelViews.pop_back();
        return made;
    }
    // View i shows level i, so the draw into a level reads view level − 1.
    for (uint32_t level = 0; level + 1 < target.MipLevels; ++level) {
        D3D12_SHADER_RESOURCE_VIEW_DESC view{};
        view.Format = target.Format;
        view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
        view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        view.Texture2D.MostDetailedMip = level;
        view.Texture2D.MipLevels = 1;
        kit.Device->CreateShaderResourceView(target.Resource.Get(), &view, views.Cpu(level));
    }

    constexpr D3D12_RESOURCE_STATES kShaderResource = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;
    // Every barrier in the loop names this state as its starting point, so the whole target has to
    // be in it first.
    target.TransitionTo(kit, kShaderResource);
    ID3D12GraphicsCommandList* list = kit.List();
    ID3D12DescriptorHeap* heap = views.Heap.Get();
    for (uint32_t level = 1; level < target.MipLevels; ++level) {
        const D3D12_RESOURCE_BARRIER toTarget =
            TransitionBarrier(target.Resource.Get(), kShaderResource, D3D12_RESOURCE_STATE_RENDER_TARGET, level);
        list->ResourceBarrier(1, &toTarget);
        // Sizes halve rounding down but never reach 0: level 3 of a 512 × 2 target is 64 × 1,
        // because 2 >> 3 is 0.
        const uint32_t width = std::max(target.Width >> level, 1u), height = std::max(target.Height >> level, 1u);
        const D3D12_VIEWPORT viewport{0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f};
        const D3D12_RECT scissor{0, 0, LONG(width), LONG(height)};
        list->RSSetViewports(1, &viewport);
        list->RSSetScissorRects(1, &scissor);
        const D3D12_CPU_DESCRIPTOR_HANDLE view = target.RenderTargetViews.Cpu(level);
        list->OMSetRenderTargets(1, &view, FALSE, nullptr);
        list->SetGraphicsRootSignature(RootSignature.Get());
        // The heap has to be set before the table that points into it. It replaces the heap the
        // caller had bound.
        list->SetDescriptorHeaps(1, &heap);
        list->SetGraphicsRootDescriptorTable(0, views.Gpu(level - 1));
        list->IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST);
        list->IASetVertexBuffers(0, 1, &VertexView);
        list->SetPipelineState(Pipeline.Get());
        list->DrawInstanced(6, 1, 0, 0);
        // The next turn samples this level, so it must be readable again before then.
        const D3D12_RESOURCE_BARRIER back =
            TransitionBarrier(target.Resource.Get(), D3D12_RESOURCE_STATE_RENDER_TARGET, kShaderResource, level);
        list->ResourceBarrier(1, &back);
    }
    return CreateResult;
}

}  // namespace QRVNativeInternal
