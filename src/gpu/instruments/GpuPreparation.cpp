/*
 * Paints an image on the GPU into a temporary render target and copies it into a texture that
 * shaders can sample, all within one preparation pass.
 */
#include "gpu/instruments/GpuPreparation.h"

#include "gpu/imaging/SpritePainter.h"
#include "gpu/kit/RenderTarget.h"
#include "gpu/kit/TimedPasses.h"

namespace QRVNativeInternal {

HRESULT PaintIntoTexture(D3DExecutionKit& kit, const PaintedImage& image, DescriptorHeapRange& descriptors,
                         uint32_t descriptorCount, uint32_t slot, SampledTexture& texture, D3D12_RESOURCE_STATES state) {
    // Outside the pass: they outlive the submission of what they recorded, on failure too.
    SpritePainter painter;
    RenderTarget painted;
    return RunPreparationPass(kit, [&] {
        HRESULT hr = painter.Create(kit);
        // The heap has to exist before the texture, whose view goes into its slot; the other slots
        // are left for the caller to fill.
        if (SUCCEEDED(hr)) hr = descriptors.Create(kit, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, descriptorCount);
        if (SUCCEEDED(hr)) hr = texture.Create(kit, image.Width, image.Height, false, descriptors, slot);
        if (SUCCEEDED(hr)) hr = PaintImage(kit, painter, image, painted);
        if (FAILED(hr)) return hr;
        painted.CopyToTexture(kit, texture);
        // Comes after the copy, so the texture ends in the caller's state.
        texture.TransitionTo(kit, state);
        return S_OK;
    });
}

}  // namespace QRVNativeInternal
