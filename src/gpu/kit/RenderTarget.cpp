/*
 * Makes a colour texture with its descriptors, or takes over one made elsewhere, and records the
 * commands that draw into it, copy it or resolve it. Create or Wrap comes first, since the
 * drawing, view and copy calls read the sizes, descriptors and texture those two store. Barriers
 * go through TransitionTo, which keeps State in step with what is recorded on the kit's list.
 * Drawing and copying are recorded here without being submitted, so the GPU does that work when
 * the list is executed.
 */
#include "gpu/kit/RenderTarget.h"

#include <algorithm>

#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/Resources.h"
#include "gpu/kit/SampledTexture.h"

namespace QRVNativeInternal {

namespace {

D3D12_VIEWPORT FullViewport(uint32_t width, uint32_t height) {
    return {0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f, 1.0f};
}

// Direct3D 12 always applies the scissor, and an empty rectangle would discard all pixels. Right
// and bottom are exclusive, so the plain width and height cover the last column and row.
D3D12_RECT FullScissor(uint32_t width, uint32_t height) {
    return {0, 0, static_cast<LONG>(width), static_cast<LONG>(height)};
}

// The index i names mip level i because these textures have one array slice and one plane. The
// null source box copies the whole level, so both textures need matching level sizes and sample
// counts.
void CopySubresources(D3DExecutionKit& kit, ID3D12Resource* source, ID3D12Resource* destination, uint32_t count) {
    for (uint32_t i = 0; i < count; ++i) {
        D3D12_TEXTURE_COPY_LOCATION to{};
        to.pResource = destination;
        to.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        to.SubresourceIndex = i;
        D3D12_TEXTURE_COPY_LOCATION from{};
        from.pResource = source;
        from.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        from.SubresourceIndex = i;
        kit.List()->CopyTextureRegion(&to, 0, 0, 0, &from, nullptr);
    }
}

}  // namespace

uint32_t MipLevelCount(uint32_t width, uint32_t height, bool fullChain) {
    uint32_t side = std::max(width, height);
    if (!fullChain || side < 2) return 1;
    // Counts halvings until the side reaches 0: 300 goes 150, 75, 37, 18, 9, 4, 2, 1, which is 8
    // steps and so 9 levels.
    uint32_t levels = 1;
    while (side >>= 1) ++levels;
    return levels;
}

void RenderTarget::Release() { *this = RenderTarget{}; }

HRESULT RenderTarget::Create(D3DExecutionKit& kit, uint32_t width, uint32_t height, DXGI_FORMAT format,
                             uint32_t sampleCount, uint32_t sampleQuality, bool fullMipChain) {
    // Clears the old views as well as the old texture, so the on-demand view methods build new
    // ones for the new texture.
    Release();
    MipLevels = MipLevelCount(width, height, fullMipChain);
    Width = width;
    Height = height;
    SampleCount = sampleCount;
    SampleQuality = sampleQuality;
    Format = format;
    // Must equal the initial state passed to CreateCommittedResource below, because the first
    // barrier uses it as its before-state.
    State = D3D12_RESOURCE_STATE_RENDER_TARGET;
    Viewport = FullViewport(width, height);
    Scissor = FullScissor(width, height);

    const bool multisampled = sampleCount >= 2;
    D3D12_RESOURCE_FLAGS flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    // CreateUnorderedAccessViews depends on this flag, which has to be chosen when the texture is
    // created.
    if (sampleCount == 1) flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    D3D12_CLEAR_VALUE clear{};
    // The colour stays 0, 0, 0, 0. Clearing to another colour through Bind still works but may
    // miss the driver's fast clear.
    clear.Format = format;
    HRESULT hr = CreateCommittedResource(kit.Device.Get(), D3D12_HEAP_TYPE_DEFAULT,
                                         Texture2DDescription(width, height, MipLevels, format, flags, sampleCount,
                                                              sampleQuality),
                                         D3D12_RESOURCE_STATE_RENDER_TARGET, &clear, Resource);
    if (FAILED(hr)) return hr;
    hr = RenderTargetViews.Create(kit, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, MipLevels);
    if (FAILED(hr)) return hr;
    // A multisample view has no mip slice to select, so descriptor 0 is the one written and Bind
    // must be given mip 0.
    if (multisampled) {
        D3D12_RENDER_TARGET_VIEW_DESC view{};
        view.Format = format;
        view.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2DMS;
        kit.Device->CreateRenderTargetView(Resource.Get(), &view, RenderTargetViews.Cpu(0));
        return S_OK;
    }
    for (uint32_t i = 0; i < MipLevels; ++i) {
        D3D12_RENDER_TARGET_VIEW_DESC view{};
        view.Format = format;
        view.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
        view.Texture2D.MipSlice = i;
        view.Texture2D.PlaneSlice = 0;
        kit.Device->CreateRenderTargetView(Resource.Get(), &view, RenderTargetViews.Cpu(i));
    }
    return S_OK;
}

HRESULT RenderTarget::Wrap(D3DExecutionKit& kit, ComPtr<ID3D12Resource> resource, uint32_t width, uint32_t height,
                           DXGI_FORMAT format, D3D12_RESOURCE_STATES state) {
    // The descriptor is allocated at the first wrap and reused by later ones, so wrapping one
    // buffer after another takes no more descriptors.
    if (RenderTargetViews.Empty()) {
        const HRESULT hr = RenderTargetViews.Create(kit, D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1);
        if (FAILED(hr)) return hr;
    }
    Width = width;
    Height = height;
    SampleCount = 1;
    SampleQuality = 0;
    MipLevels = 1;
    Format = format;
    Viewport = FullViewport(width, height);
    Scissor = FullScissor(width, height);
    Resource = std::move(resource);
    // Taken on the caller's word: a state the resource is not really in would give the next
    // barrier a wrong before-state.
    State = state;
    // With a null description the view takes its format from the resource itself; the format
    // argument is just recorded in Format.
    kit.Device->CreateRenderTargetView(Resource.Get(), nullptr, RenderTargetViews.Cpu(0));
    return S_OK;
}

void RenderTarget::Bind(D3DExecutionKit& kit, const ClearColour* clear, uint32_t mip, bool transition) {
    D3D12_VIEWPORT viewport = Viewport;
    D3D12_RECT scissor = Scissor;
    if (mip != 0) {
        // Each level halves the size, rounding down but not below 1: a 640 by 2 target at mip 2 is
        // 160 by 1, where the plain shift would give a height of 0.
        const uint32_t width = std::max(Width >> mip, 1u), height = std::max(Height >> mip, 1u);
        viewport = FullViewport(width, height);
        scissor = FullScissor(width, height);
    }
    ID3D12GraphicsCommandList* list = kit.List();
    list->RSSetViewports(1, &viewport);
    list->RSSetScissorRects(1, &scissor);
    // Has to precede the clear, which needs the render-target state. A caller passing false must
    // have put the texture in that state already.
    if (transition) TransitionTo(kit, D3D12_RESOURCE_STATE_RENDER_TARGET);
    // The clear and the binding read this descriptor while they are recorded, so Wrap may
    // overwrite it before the list has run.
    const D3D12_CPU_DESCRIPTOR_HANDLE view = RenderTargetViews.Cpu(mip);
    if (clear != nullptr) list->ClearRenderTargetView(view, clear->Rgba, 0, nullptr);
    list->OMSetRenderTargets(1, &view, FALSE, nullptr);
}

// State follows the order of recording, not the GPU's progress, so the lists must execute in the
// order they were recorded.
void RenderTarget::TransitionTo(D3DExecutionKit& kit, D3D12_RESOURCE_STATES state) {
    TransitionResource(kit.List(), Resource.Get(), State, state);
}

HRESULT RenderTarget::CreateShaderResourceViews(D3DExecutionKit& kit) {
    if (!ShaderResourceViews.Empty()) return S_OK;
    const HRESULT hr = ShaderResourceViews.Create(kit, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, MipLevels);
    if (FAILED(hr)) return hr;
    for (uint32_t i = 0; i < MipLevels; ++i) {
        D3D12_SHADER_RESOURCE_VIEW_DESC view{};
        view.Format = Format;
        view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
        if (SampleCount >= 2) {
            // A multisampled texture has one level and only a multisample view.
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DMS;
        } else {
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
            view.Texture2D.MostDetailedMip = i;
            // The levels left from i down: with 4 levels, view 1 starts at mip 1 and spans 3, and
            // view 3 spans 1.
            view.Texture2D.MipLevels = MipLevels - i;
            view.Texture2D.PlaneSlice = 0;
            view.Texture2D.ResourceMinLODClamp = 0.0f;
        }
        kit.Device->CreateShaderResourceView(Resource.Get(), &view, ShaderResourceViews.Cpu(i));
    }
    return S_OK;
}

HRESULT RenderTarget::CreateUnorderedAccessViews(D3DExecutionKit& kit) {
    if (!UnorderedAccessViews.Empty()) return S_OK;
    // Multisampled targets are made without unordered access.
    if (SampleCount >= 2) return E_INVALIDARG;
    const HRESULT hr = UnorderedAccessViews.Create(kit, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, MipLevels);
    if (FAILED(hr)) return hr;
    // An unordered-access view reaches a single mip level, so a shader writing the whole chain
    // needs one view per level.
    for (uint32_t i = 0; i < MipLevels; ++i) {
        D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
        view.Format = Format;
        view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
        view.Texture2D.MipSlice = i;
        view.Texture2D.PlaneSlice = 0;
        kit.Device->CreateUnorderedAccessView(Resource.Get(), nullptr, &view, UnorderedAccessViews.Cpu(i));
    }
    return S_OK;
}

// Leaves both textures in their copy or resolve states; the texture must be moved back to a
// shader-resource state before it is sampled.
void RenderTarget::CopyToTexture(D3DExecutionKit& kit, SampledTexture& texture) {
    if (SampleCount >= 2) {
        TransitionTo(kit, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
        texture.TransitionTo(kit, D3D12_RESOURCE_STATE_RESOLVE_DEST);
        kit.List()->ResolveSubresource(texture.Resource.Get(), 0, Resource.Get(), 0, texture.Format);
        return;
    }
    TransitionTo(kit, D3D12_RESOURCE_STATE_COPY_SOURCE);
    texture.TransitionTo(kit, D3D12_RESOURCE_STATE_COPY_DEST);
    // Level i into level i; a texture with fewer levels takes only those it has.
    CopySubresources(kit, Resource.Get(), texture.Resource.Get(), std::min(MipLevels, texture.MipLevels));
}

void RenderTarget::ResolveInto(D3DExecutionKit& kit, RenderTarget& target) {
    // Two multisampled targets take the copy path below, which keeps the individual samples and
    // needs equal sample counts.
    if (SampleCount >= 2 && target.SampleCount < 2) {
        TransitionTo(kit, D3D12_RESOURCE_STATE_RESOLVE_SOURCE);
        target.TransitionTo(kit, D3D12_RESOURCE_STATE_RESOLVE_DEST);
        kit.List()->ResolveSubresource(target.Resource.Get(), 0, Resource.Get(), 0, target.Format);
        return;
    }
    TransitionTo(kit, D3D12_RESOURCE_STATE_COPY_SOURCE);
    target.TransitionTo(kit, D3D12_RESOURCE_STATE_COPY_DEST);
    CopySubresources(kit, Resource.Get(), target.Resource.Get(), std::min(MipLevels, target.MipLevels));
}

}  // namespace QRVNativeInternal
