#include "ShaderCatalogue.h"

// The arrays are generated from the .asm sources by qrv-dxbc at build time.
namespace QRVNativeInternal::ShaderBlobs {
#define QRV_DECLARE_SHADER_BLOB(Name) extern const unsigned char Name[]; extern const std::size_t Name##Size;
QRV_SHADER_CATALOGUE(QRV_DECLARE_SHADER_BLOB)
#undef QRV_DECLARE_SHADER_BLOB
} // namespace QRVNativeInternal::ShaderBlobs

namespace QRVNativeInternal {

// Accessors rather than constants: the sizes live in other translation units, and reading them
// from a static initializer could run before those are set.
#define QRV_DEFINE_SHADER_ACCESSOR(Name)                                                                       \
    ShaderBytecode Shaders::Name() { return {ShaderBlobs::Name, ShaderBlobs::Name##Size}; }
QRV_SHADER_CATALOGUE(QRV_DEFINE_SHADER_ACCESSOR)
#undef QRV_DEFINE_SHADER_ACCESSOR

std::span<const NamedShader> ShaderCatalogue()
{
#define QRV_SHADER_ROW(Name) NamedShader{#Name, Shaders::Name()},
    static const NamedShader Table[] = {QRV_SHADER_CATALOGUE(QRV_SHADER_ROW)};
#undef QRV_SHADER_ROW
    return Table;
}

} // namespace QRVNativeInternal
