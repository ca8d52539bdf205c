// A texture that instruments render into: a single- or multisampled 2-D colour target with one
// render-target view per mip level (one view when multisampled), shader-resource and unordered-access
// views made on demand, and the resource state it is in as a whole. The kit's own back buffer is a
// RenderTarget too, wrapping the current presentation buffer.
#pragma once

#include <cstdint>
#include <optional>

#include "base/ComPtr.h"
#include "base/HResult.h"
#include "gpu/kit/DescriptorHeapRange.h"

namespace QRVNativeInternal {

class D3DExecutionKit;
struct SampledTexture;

// 1 + floor(log2(max(width, height))) for a full chain of a texture at least 2 texels on a side,
// else 1.
uint32_t MipLevelCount(uint32_t width, uint32_t height, bool fullChain);

struct ClearColour {
    float Rgba[4];
};

struct RenderTarget {
    uint32_t Width = 0;
    uint32_t Height = 0;
    uint32_t SampleCount = 0;
    uint32_t SampleQuality = 0;
    uint32_t MipLevels = 0;
    DXGI_FORMAT Format = DXGI_FORMAT_UNKNOWN;
    D3D12_VIEWPORT Viewport{};
    D3D12_RECT Scissor{};
    DescriptorHeapRange RenderTargetViews;
    DescriptorHeapRange ShaderResourceViews;
    DescriptorHeapRange UnorderedAccessViews;
    ComPtr<ID3D12Resource> Resource;
    D3D12_RESOURCE_STATES State = D3D12_RESOURCE_STATE_COMMON;

    // Releases what the record held, then creates the texture (in the render-target state) and its
    // render-target views. Stops at the first failure; what was not created stays null.
    HRESULT Create(D3DExecutionKit& kit, uint32_t width, uint32_t height, DXGI_FORMAT format, uint32_t sampleCount,
                   uint32_t sampleQuality, bool fullMipChain);
    // Wraps an existing single-sampled, single-level texture (a presentation buffer) in `state`, with
    // one render-target view of the default description, written over the previous one.
    HRESULT Wrap(D3DExecutionKit& kit, ComPtr<ID3D12Resource> resource, uint32_t width, uint32_t height,
                 DXGI_FORMAT format, D3D12_RESOURCE_STATES state);
    void Release();

    // Sets the viewport and scissor of `mip`, optionally moves the whole texture to the render-target
    // state, clears view `mip` when a colour is given, and binds it as the only render target.
    void Bind(D3DExecutionKit& kit, const ClearColour* clear, uint32_t mip, bool transition);
    // One barrier over all subresources from the recorded state, when it differs.
    void TransitionTo(D3DExecutionKit& kit, D3D12_RESOURCE_STATES state);
    // Shader-visible views, one per mip level (view i shows mips i and below); nothing when made.
    HRESULT CreateShaderResourceViews(D3DExecutionKit& kit);
    HRESULT CreateUnorderedAccessViews(D3DExecutionKit& kit);
    // Copies every mip level into the texture (single-sampled) or resolves into its level 0.
    void CopyToTexture(D3DExecutionKit& kit, SampledTexture& texture);
    // Resolves (this multisampled, the target not) or copies subresource by subresource.
    void ResolveInto(D3DExecutionKit& kit, RenderTarget& target);
};

}  // namespace QRVNativeInternal
