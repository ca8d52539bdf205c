/*
 * Fills in D3D12 root signature and pipeline descriptions and creates the objects from them. Small
 * builders produce ranges, parameters, samplers and fixed-function states;
 * RootSignatureDescription and GraphicsPipelineDescription assemble them, and the Create functions
 * hand the result to the device. The descriptions hold plain pointers to the caller's arrays,
 * shader bytes and root signature, so those must stay alive until the matching Create call
 * returns. Each description starts zeroed, and fields whose zero value would be invalid or would
 * suppress output are set explicitly.
 */
#include "gpu/kit/PipelineBuilder.h"

namespace QRVNativeInternal {

D3D12_ROOT_SIGNATURE_DESC RootSignatureDescription(std::span<const D3D12_ROOT_PARAMETER> parameters,
                                                   std::span<const D3D12_STATIC_SAMPLER_DESC> samplers,
                                                   D3D12_ROOT_SIGNATURE_FLAGS flags) {
    D3D12_ROOT_SIGNATURE_DESC desc{};
    desc.NumParameters = static_cast<UINT>(parameters.size());
    desc.pParameters = parameters.data();
    desc.NumStaticSamplers = static_cast<UINT>(samplers.size());
    desc.pStaticSamplers = samplers.data();
    desc.Flags = flags;
    return desc;
}

HRESULT CreateRootSignature(ID3D12Device* device, const D3D12_ROOT_SIGNATURE_DESC& desc,
                            ComPtr<ID3D12RootSignature>& rootSignature) {
    // The serialiser's message text is released with `errors` on return; the caller receives the
    // HRESULT alone.
    ComPtr<ID3DBlob> blob, errors;
    HRESULT hr = D3D12SerializeRootSignature(&desc, D3D_ROOT_SIGNATURE_VERSION_1_0, blob.ReleaseAndGetAddressOf(),
                                             errors.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    // Creating into a local keeps the caller's existing root signature in place if either step
    // fails.
    ComPtr<ID3D12RootSignature> created;
    hr = device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), QRV_IID(ID3D12RootSignature),
                                     created.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    rootSignature = std::move(created);
    return S_OK;
}

D3D12_DESCRIPTOR_RANGE DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE type, uint32_t count, uint32_t baseRegister,
                                       uint32_t offset) {
    D3D12_DESCRIPTOR_RANGE range{};
    range.RangeType = type;
    range.NumDescriptors = count;
    range.BaseShaderRegister = baseRegister;
    // Register space 0 is fixed here, as in RootViewParameter and StaticSampler, so shaders must
    // declare these resources in space0.
    range.RegisterSpace = 0;
    // The offset counts descriptors, not bytes. To place a UAV range after three SRVs in one
    // table, give it offset 3; the default of 0 would overlap them.
    range.OffsetInDescriptorsFromTableStart = offset;
    return range;
}

D3D12_ROOT_PARAMETER DescriptorTableParameter(std::span<const D3D12_DESCRIPTOR_RANGE> ranges,
                                              D3D12_SHADER_VISIBILITY visibility) {
    D3D12_ROOT_PARAMETER parameter{};
    // The parameter type tells D3D12 which member of the union to read, so it has to agree with
    // the DescriptorTable member filled below.
    parameter.ParameterType = D3D12_ROOT_PARAMETER_TYPE_DESCRIPTOR_TABLE;
    parameter.DescriptorTable.NumDescriptorRanges = static_cast<UINT>(ranges.size());
    parameter.DescriptorTable.pDescriptorRanges = ranges.data();
    parameter.ShaderVisibility = visibility;
    return parameter;
}

D3D12_ROOT_PARAMETER RootViewParameter(D3D12_ROOT_PARAMETER_TYPE type, uint32_t shaderRegister,
                                       D3D12_SHADER_VISIBILITY visibility) {
    D3D12_ROOT_PARAMETER parameter{};
    // `type` must be a root CBV, SRV or UAV: the Descriptor union member is filled here, and a
    // table or 32-bit constants would read those bytes differently.
    parameter.ParameterType = type;
    parameter.Descriptor.ShaderRegister = shaderRegister;
    parameter.Descriptor.RegisterSpace = 0;
    parameter.ShaderVisibility = visibility;
    return parameter;
}

D3D12_STATIC_SAMPLER_DESC StaticSampler(uint32_t shaderRegister, D3D12_FILTER filter,
                                        D3D12_TEXTURE_ADDRESS_MODE address, D3D12_SHADER_VISIBILITY visibility,
                                        uint32_t maxAnisotropy, float maxLod) {
    D3D12_STATIC_SAMPLER_DESC sampler{};
    sampler.Filter = filter;
    sampler.AddressU = sampler.AddressV = sampler.AddressW = address;
    sampler.MipLODBias = 0.0f;
    // D3D12 uses this value with anisotropic filters; the comparison function likewise matters to
    // comparison filters, and the border colour to the border address mode.
    sampler.MaxAnisotropy = maxAnisotropy;
    sampler.ComparisonFunc = D3D12_COMPARISON_FUNC_ALWAYS;
    sampler.BorderColor = D3D12_STATIC_BORDER_COLOR_TRANSPARENT_BLACK;
    sampler.MinLOD = 0.0f;
    // With the default maximum of 0, minimum and maximum coincide, so a computed LOD of 2.7 is
    // clamped to 0 and the most detailed level is sampled.
    sampler.MaxLOD = maxLod;
    sampler.ShaderRegister = shaderRegister;
    sampler.RegisterSpace = 0;
    sampler.ShaderVisibility = visibility;
    return sampler;
}

D3D12_STATIC_SAMPLER_DESC LinearClampSampler(uint32_t shaderRegister, D3D12_SHADER_VISIBILITY visibility,
                                             uint32_t maxAnisotropy) {
    return StaticSampler(shaderRegister, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                         visibility, maxAnisotropy);
}

D3D12_STATIC_SAMPLER_DESC LinearWrapSampler(uint32_t shaderRegister, D3D12_SHADER_VISIBILITY visibility) {
    return StaticSampler(shaderRegister, D3D12_FILTER_MIN_MAG_LINEAR_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_WRAP,
                         visibility);
}

D3D12_STATIC_SAMPLER_DESC PointClampSampler(uint32_t shaderRegister, D3D12_SHADER_VISIBILITY visibility) {
    return StaticSampler(shaderRegister, D3D12_FILTER_MIN_MAG_MIP_POINT, D3D12_TEXTURE_ADDRESS_MODE_CLAMP,
                         visibility);
}

D3D12_STATIC_SAMPLER_DESC AnisotropicWrapSampler(uint32_t shaderRegister, D3D12_SHADER_VISIBILITY visibility) {
    // The large maximum LOD lifts the clamp to mip 0 that StaticSampler's default would impose.
    return StaticSampler(shaderRegister, D3D12_FILTER_ANISOTROPIC, D3D12_TEXTURE_ADDRESS_MODE_WRAP, visibility, 8,
                         D3D12_FLOAT32_MAX);
}

D3D12_BLEND_DESC OpaqueBlend() {
    D3D12_BLEND_DESC blend{};
    blend.AlphaToCoverageEnable = FALSE;
    // While this is FALSE, D3D12 applies RenderTarget[0] to all bound targets. A pipeline whose
    // targets blend differently must set it to TRUE and fill the other entries.
    blend.IndependentBlendEnable = FALSE;
    // The factors and operations are filled in although blending is off, so AlphaBlend can switch
    // it on and change just the factors. The write mask matters even now: left at zero, it would
    // block all colour writes.
    for (D3D12_RENDER_TARGET_BLEND_DESC& target : blend.RenderTarget) {
        target.BlendEnable = FALSE;
        target.LogicOpEnable = FALSE;
        target.SrcBlend = D3D12_BLEND_ONE;
        target.DestBlend = D3D12_BLEND_ZERO;
        target.BlendOp = D3D12_BLEND_OP_ADD;
        target.SrcBlendAlpha = D3D12_BLEND_ONE;
        target.DestBlendAlpha = D3D12_BLEND_ZERO;
        target.BlendOpAlpha = D3D12_BLEND_OP_ADD;
        target.LogicOp = D3D12_LOGIC_OP_NOOP;
        target.RenderTargetWriteMask = D3D12_COLOR_WRITE_ENABLE_ALL;
    }
    return blend;
}

D3D12_BLEND_DESC AlphaBlend(D3D12_BLEND alphaDestination) {
    D3D12_BLEND_DESC blend = OpaqueBlend();
    D3D12_RENDER_TARGET_BLEND_DESC& target = blend.RenderTarget[0];
    // The add operations come from OpaqueBlend. Source colour 0.8 with alpha 0.25 over destination
    // 0.4 gives 0.2 + 0.3 = 0.5. For alpha, 0.25 over 0.5 gives 0.25 with a zero destination
    // factor and 0.75 with one.
    target.BlendEnable = TRUE;
    target.SrcBlend = D3D12_BLEND_SRC_ALPHA;
    target.DestBlend = D3D12_BLEND_INV_SRC_ALPHA;
    target.SrcBlendAlpha = D3D12_BLEND_ONE;
    target.DestBlendAlpha = alphaDestination;
    return blend;
}

D3D12_RASTERIZER_DESC SolidRasterizer(D3D12_CULL_MODE cull, bool frontCounterClockwise) {
    D3D12_RASTERIZER_DESC raster{};
    raster.FillMode = D3D12_FILL_MODE_SOLID;
    raster.CullMode = cull;
    // This decides which winding counts as front, and so which triangles a front or back `cull`
    // removes.
    raster.FrontCounterClockwise = frontCounterClockwise ? TRUE : FALSE;
    raster.DepthBias = D3D12_DEFAULT_DEPTH_BIAS;
    raster.DepthBiasClamp = 0.0f;
    raster.SlopeScaledDepthBias = 0.0f;
    // Must be set explicitly, because the zeroed description would turn depth clipping off.
    raster.DepthClipEnable = TRUE;
    raster.MultisampleEnable = FALSE;
    raster.AntialiasedLineEnable = FALSE;
    raster.ForcedSampleCount = 0;
    raster.ConservativeRaster = D3D12_CONSERVATIVE_RASTERIZATION_MODE_OFF;
    return raster;
}

D3D12_DEPTH_STENCIL_DESC NoDepthStencil() {
    D3D12_DEPTH_STENCIL_DESC depth{};
    depth.DepthEnable = FALSE;
    // With DepthEnable off, D3D12 neither tests nor writes depth, whatever the mask and function
    // say.
    depth.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ALL;
    depth.DepthFunc = D3D12_COMPARISON_FUNC_LESS;
    depth.StencilEnable = FALSE;
    depth.StencilReadMask = 0xFF;
    depth.StencilWriteMask = 0xFF;
    // The operations are, in order, for stencil fail, depth fail and pass, followed by the stencil
    // comparison.
    const D3D12_DEPTH_STENCILOP_DESC keep{D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP, D3D12_STENCIL_OP_KEEP,
                                          D3D12_COMPARISON_FUNC_ALWAYS};
    depth.FrontFace = keep;
    depth.BackFace = keep;
    return depth;
}

D3D12_DEPTH_STENCIL_DESC DepthTest(D3D12_COMPARISON_FUNC comparison) {
    D3D12_DEPTH_STENCIL_DESC depth = NoDepthStencil();
    // A pipeline using this state also needs a DSVFormat matching its depth buffer, since
    // GraphicsPipelineDescription leaves that format unknown.
    depth.DepthEnable = TRUE;
    depth.DepthWriteMask = D3D12_DEPTH_WRITE_MASK_ALL;
    depth.DepthFunc = comparison;
    return depth;
}

D3D12_SHADER_BYTECODE Bytecode(ShaderBytecode shader) { return {shader.Data, shader.Size}; }

D3D12_GRAPHICS_PIPELINE_STATE_DESC GraphicsPipelineDescription(ID3D12RootSignature* rootSignature,
                                                               ShaderBytecode vertexShader,
                                                               ShaderBytecode pixelShader,
                                                               std::span<const D3D12_INPUT_ELEMENT_DESC> layout) {
    D3D12_GRAPHICS_PIPELINE_STATE_DESC desc{};
    desc.pRootSignature = rootSignature;
    desc.VS = Bytecode(vertexShader);
    desc.PS = Bytecode(pixelShader);
    desc.BlendState = OpaqueBlend();
    // A zero mask would disable every sample, and the draws would write nothing.
    desc.SampleMask = UINT32_MAX;
    desc.RasterizerState = SolidRasterizer(D3D12_CULL_MODE_NONE);
    desc.DepthStencilState = NoDepthStencil();
    // An empty layout is valid for a vertex shader that takes no vertex-buffer input.
    desc.InputLayout = {layout.data(), static_cast<UINT>(layout.size())};
    desc.IBStripCutValue = D3D12_INDEX_BUFFER_STRIP_CUT_VALUE_DISABLED;
    desc.PrimitiveTopologyType = D3D12_PRIMITIVE_TOPOLOGY_TYPE_TRIANGLE;
    // The target count and formats must match what is bound when drawing; a caller adding targets
    // raises the count and fills the further RTVFormats entries together.
    desc.NumRenderTargets = 1;
    desc.RTVFormats[0] = DXGI_FORMAT_R8G8B8A8_UNORM;
    desc.DSVFormat = DXGI_FORMAT_UNKNOWN;
    desc.SampleDesc.Count = 1;
    desc.SampleDesc.Quality = 0;
    desc.NodeMask = 0;
    desc.Flags = D3D12_PIPELINE_STATE_FLAG_NONE;
    return desc;
}

HRESULT CreateGraphicsPipeline(ID3D12Device* device, const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc,
                               ComPtr<ID3D12PipelineState>& pipeline) {
    // The caller's own pointer is the output slot, so unlike in CreateRootSignature the previous
    // pipeline is given up before the outcome is known.
    return device->CreateGraphicsPipelineState(&desc, QRV_IID(ID3D12PipelineState), pipeline.ReleaseAndGetVoidAddress());
}

HRESULT CreateComputePipeline(ID3D12Device* device, ID3D12RootSignature* rootSignature, ShaderBytecode shader,
                              ComPtr<ID3D12PipelineState>& pipeline) {
    D3D12_COMPUTE_PIPELINE_STATE_DESC desc{};
    desc.pRootSignature = rootSignature;
    desc.CS = Bytecode(shader);
    desc.NodeMask = 0;
    desc.Flags = D3D12_PIPELINE_STATE_FLAG_NONE;
    return device->CreateComputePipelineState(&desc, QRV_IID(ID3D12PipelineState), pipeline.ReleaseAndGetVoidAddress());
}

}  // namespace QRVNativeInternal
