// Fills the lower mip levels of a render target from its top level, level by level: each level is
// the cross filter of the one above. Records into the kit's current list; the caller submits.
#pragma once

#include <cstddef>
#include <deque>

#include "base/ComPtr.h"
#include "base/HResult.h"
#include "gpu/kit/DescriptorHeapRange.h"

namespace QRVNativeInternal {

class D3DExecutionKit;
struct RenderTarget;

// A corner of the blit's quad: clip-space position, texture coordinate.
struct BlitVertex {
    float X, Y, U, V;
};
static_assert(sizeof(BlitVertex) == 16);
inline constexpr D3D12_INPUT_ELEMENT_DESC kBlitInputLayout[] = {
    {"POSITION", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(BlitVertex, X), D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    {"TEXCOORD", 0, DXGI_FORMAT_R32G32_FLOAT, 0, offsetof(BlitVertex, U), D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0}};

class MipChainBlitter {
public:
    // Creates the blitter on first use (once, even when that fails) and returns the creation's
    // status (or the failure to make the views it reads through); a target of one level is left
    // alone. The whole target ends in the pixel-shader resource state.
    HRESULT GenerateMipChain(D3DExecutionKit& kit, RenderTarget& target);
    void Release();

    ComPtr<ID3D12RootSignature> RootSignature;
    ComPtr<ID3D12PipelineState> Pipeline;
    ComPtr<ID3D12Resource> VertexBuffer;
    D3D12_VERTEX_BUFFER_VIEW VertexView{};
    // One-level views of the levels read, per target filled; they live with the blitter because the
    // caller submits after GenerateMipChain returns. A view covering the levels below as well would
    // include the level being drawn, which is then in the render-target state.
    std::deque<DescriptorHeapRange> LevelViews;
    bool Created = false;
    HRESULT CreateResult = S_OK;

private:
    HRESULT Create(D3DExecutionKit& kit);
};

}  // namespace QRVNativeInternal
