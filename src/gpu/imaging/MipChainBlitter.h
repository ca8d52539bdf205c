// Fills the lower mip levels of a render target from its top level, level by level: each level is
// the cross filter of the one above. Records into the kit's current list; the caller submits.
#pragma once

#include "base/ComPtr.h"
#include "base/HResult.h"

namespace QRVNativeInternal {

class D3DExecutionKit;
struct RenderTarget;

class MipChainBlitter {
public:
    // Creates the blitter on first use (once, even when that fails) and returns the creation's
    // status (or the failure to make the target's shader-resource views); a target of one level is
    // left alone. The whole target ends in the pixel-shader resource state.
    HRESULT GenerateMipChain(D3DExecutionKit& kit, RenderTarget& target);
    void Release();

    ComPtr<ID3D12RootSignature> RootSignature;
    ComPtr<ID3D12PipelineState> Pipeline;
    ComPtr<ID3D12Resource> VertexBuffer;
    D3D12_VERTEX_BUFFER_VIEW VertexView{};
    bool Created = false;
    HRESULT CreateResult = S_OK;

private:
    HRESULT Create(D3DExecutionKit& kit);
};

}  // namespace QRVNativeInternal
