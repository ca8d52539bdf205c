/*
 * Answers lookups between numbers and text for instructions and for the fields stored with them.
 * One array of OpcodeInfo rows gives each instruction its operand counts, payload size and
 * statistics class, and both FindOpcode overloads scan it, so a row added there becomes visible by
 * number and by name together. The smaller pair arrays stay private to this unit and are exposed
 * as NameTable views, which hold a pointer and a count but own nothing. An unlisted number gives
 * nullptr, an unlisted text gives nullptr or false, and reporting that is left to the caller.
 */
#include "Opcodes.h"

#include <iterator>

namespace QRVNativeInternal::Dxbc {
namespace {

using K = OpcodeKind;
using S = StatClass;

// Only what our shaders and the reference blobs use.
constexpr OpcodeInfo Opcodes[] = {
    {0x00, "add", K::Alu, 1, 2, 0, S::Float},
    {0x01, "and", K::Alu, 1, 2, 0, S::Uint},
    {0x0e, "div", K::Alu, 1, 2, 0, S::Float},
    {0x0f, "dp2", K::Alu, 1, 2, 0, S::Float},
    {0x10, "dp3", K::Alu, 1, 2, 0, S::Float},
    {0x11, "dp4", K::Alu, 1, 2, 0, S::Float},
    {0x1d, "ge", K::Alu, 1, 2, 0, S::Float},
    {0x20, "ieq", K::Alu, 1, 2, 0, S::Int},
    {0x31, "lt", K::Alu, 1, 2, 0, S::Float},
    {0x32, "mad", K::Alu, 1, 3, 0, S::Float},
    {0x33, "min", K::Alu, 1, 2, 0, S::Float},
    {0x34, "max", K::Alu, 1, 2, 0, S::Float},
    {0x36, "mov", K::Alu, 1, 1, 0, S::Mov},
    {0x37, "movc", K::Alu, 1, 3, 0, S::Movc},
    {0x38, "mul", K::Alu, 1, 2, 0, S::Float},
    {0x3e, "ret", K::Alu, 0, 0, 0, S::StaticFlow},
    {0x44, "rsq", K::Alu, 1, 1, 0, S::Float},
    {0x4b, "sqrt", K::Alu, 1, 1, 0, S::Float},
    {0x4d, "sincos", K::Alu, 2, 1, 0, S::Float},
    {0x56, "utof", K::Alu, 1, 1, 0, S::Conversion},
    {0x3d, "resinfo", K::Resource, 1, 2, 0, S::None},
    {0x45, "sample", K::Resource, 1, 3, 0, S::TextureNormal},
    {0x48, "sample_l", K::Resource, 1, 4, 0, S::TextureNormal},
    {0xa4, "store_uav_typed", K::Resource, 1, 2, 0, S::TextureStore},
    {0xa7, "ld_structured", K::Resource, 1, 3, 0, S::TextureLoad},
    {0x6a, "dcl_globalFlags", K::Declaration, 0, 0, 0, S::None},
    {0x59, "dcl_constantbuffer", K::Declaration, 0, 1, 0, S::None},
    {0x5a, "dcl_sampler", K::Declaration, 0, 1, 0, S::None},
    {0x58, "dcl_resource", K::Declaration, 0, 1, 1, S::None},
    {0x9c, "dcl_uav_typed", K::Declaration, 0, 1, 1, S::None},
    {0x9e, "dcl_uav_structured", K::Declaration, 0, 1, 1, S::None},
    {0x5f, "dcl_input", K::Declaration, 0, 1, 0, S::Declaration},
    {0x60, "dcl_input_sgv", K::Declaration, 0, 1, 1, S::Declaration},
    {0x62, "dcl_input_ps", K::Declaration, 0, 1, 0, S::Declaration},
    {0x65, "dcl_output", K::Declaration, 0, 1, 0, S::Declaration},
    {0x67, "dcl_output_siv", K::Declaration, 0, 1, 1, S::Declaration},
    {0x68, "dcl_temps", K::Declaration, 0, 0, 1, S::None},
    {0x9b, "dcl_thread_group", K::Declaration, 0, 0, 3, S::None},
};

// N is deduced from the array reference, so the count follows the initialiser when a row is added.
// The view keeps the array's address, so the array must outlive it; the namespace-scope constants
// below do.
template <size_t N> constexpr NameTable MakeTable(const std::pair<uint32_t, const char*> (&Entries)[N])
{
    return NameTable{Entries, N};
}

// Numbers may have gaps: 4 and 5 are absent here, so Name(4) returns nullptr while Name(6) returns
// "vertex_id".
constexpr std::pair<uint32_t, const char*> SystemValues[] = {
    {0, "none"},          {1, "position"},      {2, "clip_distance"}, {3, "cull_distance"},
    {6, "vertex_id"},     {7, "primitive_id"},  {8, "instance_id"},   {9, "is_front_face"},
    {10, "sample_index"},
};
constexpr std::pair<uint32_t, const char*> ComponentTypes[] = {
    {0, "unknown"}, {1, "uint"}, {2, "int"}, {3, "float"}};
// Kept apart from RdefDimensions because the two encodings differ: texture2d is 3 here and 4
// there.
constexpr std::pair<uint32_t, const char*> Dimensions[] = {
    {1, "buffer"}, {3, "texture2d"}, {12, "structured_buffer"}};
constexpr std::pair<uint32_t, const char*> ReturnTypes[] = {
    {1, "unorm"}, {2, "snorm"}, {3, "sint"}, {4, "uint"}, {5, "float"}, {6, "mixed"}};
constexpr std::pair<uint32_t, const char*> Interpolations[] = {
    {1, "constant"}, {2, "linear"}, {3, "linear centroid"}, {4, "linear noperspective"}};
constexpr std::pair<uint32_t, const char*> TokenNames[] = {
    {0, "undefined"}, {1, "position"}, {6, "vertex_id"}, {8, "instance_id"}};
constexpr std::pair<uint32_t, const char*> BindingTypes[] = {
    {0, "cbuffer"}, {2, "texture"}, {3, "sampler"}, {4, "uav_rwtyped"}, {6, "uav_rwstructured"}};
constexpr std::pair<uint32_t, const char*> RdefReturnTypes[] = {
    {0, "none"}, {1, "unorm"}, {2, "snorm"}, {3, "sint"}, {4, "uint"}, {5, "float"}, {6, "mixed"}};
constexpr std::pair<uint32_t, const char*> RdefDimensions[] = {
    {0, "unknown"}, {1, "buffer"}, {4, "texture2d"}};
constexpr std::pair<uint32_t, const char*> BufferTypes[] = {{0, "cbuffer"}, {3, "resource_bind_info"}};

} // namespace

const NameTable SystemValueNames = MakeTable(SystemValues);
const NameTable ComponentTypeNames = MakeTable(ComponentTypes);
const NameTable DimensionNames = MakeTable(Dimensions);
const NameTable ReturnTypeNames = MakeTable(ReturnTypes);
const NameTable InterpolationNames = MakeTable(Interpolations);
const NameTable TokenNameNames = MakeTable(TokenNames);
const NameTable BindingTypeNames = MakeTable(BindingTypes);
const NameTable RdefReturnTypeNames = MakeTable(RdefReturnTypes);
const NameTable RdefDimensionNames = MakeTable(RdefDimensions);
const NameTable BufferTypeNames = MakeTable(BufferTypes);

// Returns a string literal that the caller must not free. Compares numbers rather than indexing,
// since tables such as Dimensions are sparse.
const char* NameTable::Name(uint32_t Value) const
{
    for (size_t I = 0; I < Count; ++I)
        if (Entries[I].first == Value)
            return Entries[I].second;
    return nullptr;
}

// Exact, case-sensitive match. Value is written on success alone, so a caller's default survives a
// failed search. The bool is needed because 0 is a real entry in several tables, such as
// "cbuffer".
bool NameTable::Find(std::string_view Text, uint32_t& Value) const
{
    for (size_t I = 0; I < Count; ++I)
        if (Text == Entries[I].second) {
            Value = Entries[I].first;
            return true;
        }
    return false;
}

// The pointer refers to the static table. Decoding relies on the row's counts: dcl_resource has 0
// destinations, 1 source and 1 extra dword, so one operand and then one raw dword are read.
const OpcodeInfo* FindOpcode(uint32_t Opcode)
{
    // A linear scan lets rows stand in any order; 0x3d comes after 0x56 in the table.
    for (const OpcodeInfo& Info : Opcodes)
        if (Info.Opcode == Opcode)
            return &Info;
    return nullptr;
}

const OpcodeInfo* FindOpcode(std::string_view Name)
{
    for (const OpcodeInfo& Info : Opcodes)
        if (Name == Info.Name)
            return &Info;
    return nullptr;
}

} // namespace QRVNativeInternal::Dxbc
