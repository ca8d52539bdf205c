// Shader model 5 assembler and disassembler for DXBC containers.
//
// Source syntax: fxc's listing syntax for the program (vs_5_0, dcl_*, mad_sat r0.xy, -v1.xyxx, l(0.5)...),
// plus directives for what a listing only shows as comments:
//   .input  NAME INDEX vN MASK TYPE SYSVAL [USED]     signature elements, in register order
//   .output NAME INDEX oN MASK TYPE SYSVAL [USED]     (USED defaults to what the declarations imply)
//   .rdef [creator "TEXT"] [flags N]                   adds an RDEF chunk
//   .binding NAME TYPE REG [return=..] [dimension=..] [samples=N] [count=N] [flags=N]
//   .cbuffer NAME size=N [type=cbuffer|resource_bind_info] [flags=N]
//   .variable NAME offset=N size=N type=float4x4 [flags=N]
//   .sfi0 FLAGS                                        adds an SFI0 chunk
//   .stat                                              adds a STAT chunk counted from the program
// Comments start with "//".
#pragma once

#include "Shader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace QRVNativeInternal::Dxbc {

// Parses and encodes; throws DxbcError whose Line points into Source.
Shader ParseShader(const std::string& Source, const std::string& FileName);
std::vector<uint8_t> Assemble(const std::string& Source, const std::string& FileName);

std::string PrintShader(const Shader& S);
// Throws DxbcError unless the text reassembles to exactly these bytes.
std::string Disassemble(const uint8_t* Data, size_t Size);

} // namespace QRVNativeInternal::Dxbc
