// Root signatures and pipeline states: serialisation, the description defaults every GPU instrument
// starts from, and the named sampler, blend, depth and rasteriser states they pick from. Callers
// change the fields their pipeline differs in and create.
#pragma once

#include <cstdint>
#include <span>

#include "base/ComPtr.h"
#include "base/HResult.h"
#include "ShaderCatalogue.h"

namespace QRVNativeInternal {

// A root signature of `parameters` and `samplers` (which must outlive the description): counts and
// arrays from one span each, so they cannot disagree.
D3D12_ROOT_SIGNATURE_DESC RootSignatureDescription(
    std::span<const D3D12_ROOT_PARAMETER> parameters = {}, std::span<const D3D12_STATIC_SAMPLER_DESC> samplers = {},
    D3D12_ROOT_SIGNATURE_FLAGS flags = D3D12_ROOT_SIGNATURE_FLAG_ALLOW_INPUT_ASSEMBLER_INPUT_LAYOUT);
// Serialises with D3D12SerializeRootSignature (version 1.0) and creates on node 0.
HRESULT CreateRootSignature(ID3D12Device* device, const D3D12_ROOT_SIGNATURE_DESC& desc,
                            ComPtr<ID3D12RootSignature>& rootSignature);

D3D12_DESCRIPTOR_RANGE DescriptorRange(D3D12_DESCRIPTOR_RANGE_TYPE type, uint32_t count, uint32_t baseRegister,
                                       uint32_t offset = 0);
// A descriptor table of `ranges` (which must outlive the description).
D3D12_ROOT_PARAMETER DescriptorTableParameter(std::span<const D3D12_DESCRIPTOR_RANGE> ranges,
                                              D3D12_SHADER_VISIBILITY visibility);
D3D12_ROOT_PARAMETER RootViewParameter(D3D12_ROOT_PARAMETER_TYPE type, uint32_t shaderRegister,
                                       D3D12_SHADER_VISIBILITY visibility);

// A static sampler with mip LOD bias 0, comparison always, border transparent black, minimum LOD 0.
D3D12_STATIC_SAMPLER_DESC StaticSampler(uint32_t shaderRegister, D3D12_FILTER filter,
                                        D3D12_TEXTURE_ADDRESS_MODE address, D3D12_SHADER_VISIBILITY visibility,
                                        uint32_t maxAnisotropy = 1, float maxLod = 0.0f);
// The samplers the shaders name: linear (min/mag linear, mip point) or point, clamp or wrap, all
// confined to mip 0 unless a maximum LOD is given; anisotropic ×8 over every level.
D3D12_STATIC_SAMPLER_DESC LinearClampSampler(uint32_t shaderRegister, D3D12_SHADER_VISIBILITY visibility,
                                             uint32_t maxAnisotropy = 1);
D3D12_STATIC_SAMPLER_DESC LinearWrapSampler(uint32_t shaderRegister, D3D12_SHADER_VISIBILITY visibility);
D3D12_STATIC_SAMPLER_DESC PointClampSampler(uint32_t shaderRegister, D3D12_SHADER_VISIBILITY visibility);
D3D12_STATIC_SAMPLER_DESC AnisotropicWrapSampler(uint32_t shaderRegister, D3D12_SHADER_VISIBILITY visibility);

// Blending off on every render target, all channels written.
D3D12_BLEND_DESC OpaqueBlend();
// Render target 0: colour = source × source alpha + destination × (1 − source alpha); alpha =
// source × 1 + destination × `alphaDestination` (zero, or one to accumulate coverage). Others off.
D3D12_BLEND_DESC AlphaBlend(D3D12_BLEND alphaDestination = D3D12_BLEND_ZERO);
// Solid fill, depth clipping on, no depth bias, no multisample or line antialiasing flags.
D3D12_RASTERIZER_DESC SolidRasterizer(D3D12_CULL_MODE cull, bool frontCounterClockwise = false);
// Depth and stencil tests off.
D3D12_DEPTH_STENCIL_DESC NoDepthStencil();
// Depth test and writes on with `comparison`; stencil off (masks 0xFF, keep, always).
D3D12_DEPTH_STENCIL_DESC DepthTest(D3D12_COMPARISON_FUNC comparison);

D3D12_SHADER_BYTECODE Bytecode(ShaderBytecode shader);

// The common starting point: the shaders and layout given; opaque blend, solid fill without culling,
// depth clipping, no depth or stencil test, sample mask all ones, triangles, one R8G8B8A8_UNORM
// target, no depth-stencil format, one sample.
D3D12_GRAPHICS_PIPELINE_STATE_DESC GraphicsPipelineDescription(ID3D12RootSignature* rootSignature,
                                                               ShaderBytecode vertexShader,
                                                               ShaderBytecode pixelShader,
                                                               std::span<const D3D12_INPUT_ELEMENT_DESC> layout);
HRESULT CreateGraphicsPipeline(ID3D12Device* device, const D3D12_GRAPHICS_PIPELINE_STATE_DESC& desc,
                               ComPtr<ID3D12PipelineState>& pipeline);
HRESULT CreateComputePipeline(ID3D12Device* device, ID3D12RootSignature* rootSignature, ShaderBytecode shader,
                              ComPtr<ID3D12PipelineState>& pipeline);

}  // namespace QRVNativeInternal
