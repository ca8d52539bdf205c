// The nineteen embedded shaders, as bytecode ready for pipeline-state creation
// (D3D12_SHADER_BYTECODE{Data, Size}).
#pragma once

#include <cstddef>
#include <span>

namespace QRVNativeInternal {

struct ShaderBytecode {
    const void* Data;
    size_t Size;
};

// X(Name) for every shader, in catalogue order.
#define QRV_SHADER_CATALOGUE(X)                                                                              \
    X(SpriteVS) X(SmileyPS) X(RippleVS) X(RipplePS) X(BundleTriangleVS) X(BundleColorPS) X(BlitVS)            \
    X(BlitFilterPS) X(BlurHorizontalCS) X(BlurVerticalCS) X(MsaaQuadVS) X(MsaaTexturedPS) X(FillVS)           \
    X(FillColorPS) X(ShadowCasterVS) X(TextureFetchVS) X(TextureFetchPS) X(VertexDeformVS) X(VertexColorPS)

namespace Shaders {
#define QRV_DECLARE_SHADER_ACCESSOR(Name) ShaderBytecode Name();
QRV_SHADER_CATALOGUE(QRV_DECLARE_SHADER_ACCESSOR)
#undef QRV_DECLARE_SHADER_ACCESSOR
} // namespace Shaders

struct NamedShader {
    const char* Name;
    ShaderBytecode Bytecode;
};

// All nineteen, in catalogue order.
std::span<const NamedShader> ShaderCatalogue();

} // namespace QRVNativeInternal
