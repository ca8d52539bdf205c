/*
 * Creates a texture for shaders to read and tracks its state for the barriers that filling it
 * needs. The view goes into a descriptor of the caller's range, so that range must be ready before
 * Create.
 */
#include "gpu/kit/SampledTexture.h"

#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/Resources.h"

namespace QRVNativeInternal {

void SampledTexture::Release() { *this = SampledTexture{}; }

HRESULT SampledTexture::Create(D3DExecutionKit& kit, uint32_t width, uint32_t height, bool fullMipChain,
                               const DescriptorHeapRange& range, uint32_t slot) {
    Release();
    // Comes after Release, which would otherwise reset it.
    View = DescriptorHeapRange::View(range, slot, 1);
    Width = width;
    Height = height;
    MipLevels = MipLevelCount(width, height, fullMipChain);
    // Both read states together let pixel and other shaders sample the texture without a barrier
    // between them. The same value is the creation state, so the first transition starts from the
    // truth.
    State = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE | D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE;
    const HRESULT hr = CreateCommittedResource(kit.Device.Get(), D3D12_HEAP_TYPE_DEFAULT,
                                               Texture2DDescription(width, height, MipLevels, Format), State, nullptr,
                                               Resource);
    if (FAILED(hr)) return hr;
    D3D12_SHADER_RESOURCE_VIEW_DESC view{};
    view.Format = Format;
    view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
    view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
    view.Texture2D.MostDetailedMip = 0;
    view.Texture2D.MipLevels = MipLevels;
    view.Texture2D.ResourceMinLODClamp = 0.0f;
    kit.Device->CreateShaderResourceView(Resource.Get(), &view, View.Cpu(0));
    return S_OK;
}

void SampledTexture::TransitionTo(D3DExecutionKit& kit, D3D12_RESOURCE_STATES state) {
    TransitionResource(kit.List(), Resource.Get(), State, state);
}

}  // namespace QRVNativeInternal
