// Codecs for the chunks around the program: signatures, reflection, statistics.
#pragma once

#include "Shader.h"

#include <cstdint>
#include <vector>

namespace QRVNativeInternal::Dxbc {

std::vector<uint8_t> EncodeSignature(const std::vector<SignatureElement>& Elements);
std::vector<SignatureElement> DecodeSignature(const uint8_t* Data, size_t Size, const char* Tag);

std::vector<uint8_t> EncodeReflection(const Reflection& Rdef, const Shader& Owner);
Reflection DecodeReflection(const uint8_t* Data, size_t Size, const Shader& Owner);

// The 37 statistics dwords of a shader model 5 STAT chunk, counted from the program.
std::vector<uint32_t> ComputeStatistics(const Shader& Source);

// The signature read/write masks the compiler derives from the declarations: inputs are the
// components declared for reading, outputs the components never written.
void DeriveReadWriteMasks(Shader& Target);

} // namespace QRVNativeInternal::Dxbc
