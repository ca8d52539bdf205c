// A 2-D R8G8B8A8_UNORM texture that shaders sample, with its one shader-resource view placed in a
// descriptor range the caller owns. RenderTarget::CopyToTexture fills it.
#pragma once

#include <cstdint>

#include "base/ComPtr.h"
#include "base/HResult.h"
#include "gpu/kit/DescriptorHeapRange.h"

namespace QRVNativeInternal {

class D3DExecutionKit;

struct SampledTexture {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t MipLevels = 0;
    DXGI_FORMAT Format = DXGI_FORMAT_R8G8B8A8_UNORM;
    DescriptorHeapRange View;
    ComPtr<ID3D12Resource> Resource;
    D3D12_RESOURCE_STATES State = D3D12_RESOURCE_STATE_COMMON;

    // Releases what the record held; makes View descriptor `slot` of `range`; creates the texture
    // (power-of-two sizes; full chain or one level) in the shader-resource states and writes a view
    // of every level into that descriptor. On failure no view is written.
    HRESULT Create(D3DExecutionKit& kit, uint32_t width, uint32_t height, bool fullMipChain,
                   const DescriptorHeapRange& range, uint32_t slot);
    // One barrier over all subresources from the recorded state, when it differs.
    void TransitionTo(D3DExecutionKit& kit, D3D12_RESOURCE_STATES state);
    void Release();
};

}  // namespace QRVNativeInternal
