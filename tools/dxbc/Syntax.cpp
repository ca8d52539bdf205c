/*
 * Translates small syntax elements between text and their numeric form: register prefixes,
 * component masks, immediates and global flag names. The functions are stateless and read constant
 * tables, so both directions use the same spellings. Failure is reported by false or nullptr, not
 * by exceptions.
 */
#include "Syntax.h"

#include "Opcodes.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace QRVNativeInternal::Dxbc {
namespace {

constexpr std::pair<uint32_t, const char*> Registers[] = {
    {Reg::Temp, "r"},       {Reg::Input, "v"},    {Reg::Output, "o"},       {Reg::Immediate32, "l"},
    {Reg::Sampler, "s"},    {Reg::Resource, "t"}, {Reg::ConstantBuffer, "cb"}, {Reg::Null, "null"},
    {Reg::Uav, "u"},        {Reg::ThreadId, "vThreadID"}, {Reg::ThreadGroupId, "vThreadGroupID"},
    {Reg::ThreadIdInGroup, "vThreadIDInGroup"},
};

// The position in this list is the bit number, so reordering the names would change their meaning.
constexpr const char* GlobalFlags[] = {"refactoringAllowed", "enableDoublePrecisionFloatOps",
                                       "forceEarlyDepthStencil", "enableRawAndStructuredBuffers",
                                       "skipOptimization"};

} // namespace

bool RegisterTypeFromName(std::string_view Name, uint32_t& Type)
{
    for (const auto& [Value, Text] : Registers)
        if (Name == Text) {
            Type = Value;
            return true;
        }
    return false;
}

const char* RegisterName(uint32_t Type)
{
    for (const auto& [Value, Text] : Registers)
        if (Value == Type)
            return Text;
    return nullptr;
}

// Immediates are listed too, because they carry their values in place of a register number.
bool RegisterHasNoIndex(uint32_t Type)
{
    return Type == Reg::Null || Type == Reg::ThreadId || Type == Reg::ThreadGroupId || Type == Reg::ThreadIdInGroup ||
           Type == Reg::Immediate32;
}

std::string MaskText(uint32_t Mask)
{
    std::string S;
    for (int I = 0; I < 4; ++I)
        if (Mask & (1u << I))
            S.push_back("xyzw"[I]);
    return S.empty() ? "-" : S;
}

// Letters must be in x, y, z, w order without repeats, so each mask has one spelling: "xz" gives
// 5, while "zx" and "xx" fail. Empty text fails as well. Mask may hold a partial value after a
// failure.
bool ParseMask(std::string_view Text, uint32_t& Mask)
{
    Mask = 0;
    if (Text == "-")
        return true;
    int Last = -1;
    for (char C : Text) {
        const char* P = std::strchr("xyzw", C);
        // strchr also finds the terminating zero, so a zero character has to be refused
        // separately.
        if (!P || C == 0)
            return false;
        int Index = int(P - "xyzw");
        if (Index <= Last)
            return false;
        Last = Index;
        Mask |= 1u << Index;
    }
    return !Text.empty();
}

std::string ImmediateText(uint32_t Bits)
{
    const uint32_t Exponent = (Bits >> 23) & 0xff;
    // These exponents cover magnitudes from 2^-31 to just under 2^33. Negative zero is let in by
    // itself, since its exponent is 0. Infinity and NaN fall outside and end up as hex.
    if (Bits == 0x80000000u || (Exponent >= 0x60 && Exponent <= 0x9f)) {
        float F;
        std::memcpy(&F, &Bits, 4);
        char Buffer[48];
        auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, F);
        std::string S(Buffer, Result.ptr);
        // to_chars gives the shortest text that reads back to the same float, so 0x3f800000 yields
        // "1". The added ".0" keeps it apart from the integer 1.
        if (S.find_first_of(".e") == std::string::npos)
            S += ".0";
        return S;
    }
    if (Bits < 0x10000)
        return std::to_string(Bits);
    char Buffer[16];
    std::snprintf(Buffer, sizeof Buffer, "0x%08x", Bits);
    return Buffer;
}

const char* GlobalFlagName(uint32_t Bit)
{
    return Bit < std::size(GlobalFlags) ? GlobalFlags[Bit] : nullptr;
}

} // namespace QRVNativeInternal::Dxbc
