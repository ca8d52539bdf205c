// The SM5 instructions and declarations the assembler knows, and the name tables of their fields.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace QRVNativeInternal::Dxbc {

enum class OpcodeKind : uint8_t { Alu, Resource, Declaration };

// Where an instruction is counted in the STAT chunk.
enum class StatClass : uint8_t {
    None, Float, Int, Uint, Mov, Movc, Conversion, StaticFlow, TextureNormal, TextureLoad, TextureStore, Declaration
};

struct OpcodeInfo {
    uint32_t Opcode;
    const char* Name;
    OpcodeKind Kind;
    uint8_t Destinations;
    uint8_t Sources;
    uint8_t Extra; // raw payload dwords of a declaration
    StatClass Stat;
};

const OpcodeInfo* FindOpcode(uint32_t Opcode);
const OpcodeInfo* FindOpcode(std::string_view Name);

namespace Op {
inline constexpr uint32_t DclResource = 0x58, DclConstantBuffer = 0x59, DclSampler = 0x5a, DclInput = 0x5f,
                          DclInputSgv = 0x60, DclInputPs = 0x62, DclOutput = 0x65, DclOutputSiv = 0x67,
                          DclTemps = 0x68, DclGlobalFlags = 0x6a, DclThreadGroup = 0x9b, DclUavTyped = 0x9c,
                          DclUavStructured = 0x9e, Resinfo = 0x3d, Sincos = 0x4d;
}

// Operand register types.
namespace Reg {
inline constexpr uint32_t Temp = 0, Input = 1, Output = 2, Immediate32 = 4, Sampler = 6, Resource = 7,
                          ConstantBuffer = 8, Null = 0xd, Uav = 0x1e, ThreadId = 0x20, ThreadGroupId = 0x21,
                          ThreadIdInGroup = 0x22;
}

// A small bidirectional table of names and numbers; Name returns nullptr for unknown values.
struct NameTable {
    const std::pair<uint32_t, const char*>* Entries;
    size_t Count;
    const char* Name(uint32_t Value) const;
    bool Find(std::string_view Text, uint32_t& Value) const;
};

extern const NameTable SystemValueNames;    // signature D3D_NAME values
extern const NameTable ComponentTypeNames;  // signature component types
extern const NameTable DimensionNames;      // SHEX resource dimension
extern const NameTable ReturnTypeNames;     // SHEX per-component return type
extern const NameTable InterpolationNames;  // dcl_input_ps modes
extern const NameTable TokenNameNames;      // the name token of _sgv/_siv declarations
extern const NameTable BindingTypeNames;    // RDEF D3D_SHADER_INPUT_TYPE
extern const NameTable RdefReturnTypeNames; // RDEF D3D_RESOURCE_RETURN_TYPE
extern const NameTable RdefDimensionNames;  // RDEF D3D_SRV_DIMENSION
extern const NameTable BufferTypeNames;     // RDEF D3D_CBUFFER_TYPE

} // namespace QRVNativeInternal::Dxbc
