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

// QRV_SHADER_CATALOGUE(X): X(Name) for every shader, in catalogue order. Generated from the one
// list of names, QRV_SHADER_NAMES in this folder's CMakeLists.txt.
#include "ShaderNames.h"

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
