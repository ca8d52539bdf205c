// SHEX token stream: instructions to dwords and back.
#pragma once

#include "Shader.h"

#include <cstdint>
#include <vector>

namespace QRVNativeInternal::Dxbc {

// Appends the instruction's tokens; throws DxbcError when a field does not fit its token.
void EncodeInstruction(const Instruction& Instr, std::vector<uint32_t>& Out);

// The SHEX chunk data: version token, length token, instructions.
std::vector<uint32_t> EncodeProgram(const Shader& Source);

// Decodes a SHEX chunk into Target's type, version and program. Rejects any encoding that would
// not re-encode to the same dwords, so the disassembly is always exact.
void DecodeProgram(const uint32_t* Data, size_t Count, Shader& Target);

} // namespace QRVNativeInternal::Dxbc
