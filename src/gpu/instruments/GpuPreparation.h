// Shared by the GPU instruments' preparation steps.
#pragma once

#include <cstdint>
#include <functional>

#include "gpu/imaging/PaintedImage.h"
#include "gpu/kit/D3DExecutionKit.h"
#include "gpu/kit/DescriptorHeapRange.h"
#include "gpu/kit/PipelineBuilder.h"
#include "gpu/kit/SampledTexture.h"

namespace QRVNativeInternal {

// Paints `image` into `texture` in a pass of its own and leaves it in `state`; `descriptors` is
// created with `descriptorCount` views, the texture's at `slot`.
HRESULT PaintIntoTexture(D3DExecutionKit& kit, const PaintedImage& image, DescriptorHeapRange& descriptors,
                         uint32_t descriptorCount, uint32_t slot, SampledTexture& texture, D3D12_RESOURCE_STATES state);

// The root signature of the depth-only scene (the bundle detector records against it too): a
// constant-buffer table for every stage and one unordered-access table (the instances) for the
// vertex shader.
inline HRESULT CreateDepthSceneRootSignature(ID3D12Device* device, ComPtr<ID3D12RootSignature>& rootSignature) {
    const D3D12_DESCRIPTOR_RANGE constants[] = {
        DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_CBV, 1, 0, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND)};
    const D3D12_DESCRIPTOR_RANGE instances[] = {
        DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE_UAV, 1, 0, D3D12_DESCRIPTOR_RANGE_OFFSET_APPEND)};
    const D3D12_ROOT_PARAMETER parameters[] = {DescriptorTableParameter(constants, D3D12_SHADER_VISIBILITY_ALL),
                                               DescriptorTableParameter(instances, D3D12_SHADER_VISIBILITY_VERTEX)};
    D3D12_ROOT_SIGNATURE_DESC root{};
    root.NumParameters = 2;
    root.pParameters = parameters;
    root.Flags = D3D12_ROOT_SIGNATURE_FLAGS(D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT |
                 D3D12_ROOT_SIGNATURE_FLAG_DENY_HULL_SHADER_ROOT_ACCESS |
                 D3D12_ROOT_SIGNATURE_FLAG_DENY_DOMAIN_SHADER_ROOT_ACCESS |
                 D3D12_ROOT_SIGNATURE_FLAG_DENY_GEOMETRY_SHADER_ROOT_ACCESS);
    return CreateRootSignature(device, root, rootSignature);
}

}  // namespace QRVNativeInternal
