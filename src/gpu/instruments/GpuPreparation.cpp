#include "gpu/instruments/GpuPreparation.h"

#include "gpu/imaging/SpritePainter.h"
#include "gpu/kit/RenderTarget.h"

namespace QRVNativeInternal {

HRESULT PaintIntoTexture(D3DExecutionKit& kit, const PaintedImage& image, DescriptorHeapRange& descriptors,
                         uint32_t descriptorCount, uint32_t slot, SampledTexture& texture, D3D12_RESOURCE_STATES state) {
    kit.BeginTimedPass(nullptr, nullptr);
    SpritePainter painter;
    HRESULT hr = painter.Create(kit);
    if (SUCCEEDED(hr)) hr = descriptors.Create(kit, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, descriptorCount);
    if (SUCCEEDED(hr)) hr = texture.Create(kit, image.Width, image.Height, false, descriptors, slot);
    RenderTarget painted;
    if (SUCCEEDED(hr)) hr = PaintImage(kit, painter, image, painted);
    if (FAILED(hr)) {
        // While the painter and target still exist.
        FlushFailedPreparation(kit);
        return hr;
    }
    painted.CopyToTexture(kit, texture);
    texture.TransitionTo(kit, state);
    kit.SubmitTimed(true);
    return S_OK;
}

}  // namespace QRVNativeInternal
