// Pieces of the assembly syntax shared by the assembler and the disassembler.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace QRVNativeInternal::Dxbc {

// Register type for an operand prefix ("r", "cb", "vThreadID"); false if unknown.
bool RegisterTypeFromName(std::string_view Name, uint32_t& Type);
const char* RegisterName(uint32_t Type);
// Registers addressed without an index (thread IDs, null).
bool RegisterHasNoIndex(uint32_t Type);

std::string MaskText(uint32_t Mask); // "xyz"; "-" for none
bool ParseMask(std::string_view Text, uint32_t& Mask);

// Immediate values are written as floats when the bits look like one, else as integers,
// and read back to the same bits.
std::string ImmediateText(uint32_t Bits);

const char* GlobalFlagName(uint32_t Bit);

} // namespace QRVNativeInternal::Dxbc
