/*
 * Converts a shader program between Instruction lists and the dword stream of the SHEX chunk.
 * Encoding appends tokens and fills in lengths afterwards; decoding walks the stream with a
 * Reader, and the opcode table says how many operands and payload dwords to expect. Each decoded
 * instruction is encoded again and compared with its source, so the two directions must change
 * together. Unsupported forms raise DxbcError instead of being dropped.
 */
#include "Tokens.h"

#include "Opcodes.h"

#include <cstdio>

namespace QRVNativeInternal::Dxbc {
namespace {

std::string Hex(uint32_t V)
{
    char Buffer[16];
    std::snprintf(Buffer, sizeof Buffer, "0x%08x", V);
    return Buffer;
}

// Appends the operand token, then an optional modifier token, immediate values and indices, in the
// order DecodeOperand reads them. The destination r1.xyz has 2 as component code, mask 7 and one
// index, which gives 0x00100072 followed by 1.
void EncodeOperand(const Operand& O, std::vector<uint32_t>& Out)
{
    uint32_t Token = O.Components & 3;
    if (O.Components == 2) {
        Token |= (O.Selection & 3) << 2;
        // Mask, swizzle and select share the bits from 4 upward, and Selection decides which one
        // is stored. The other two fields are ignored.
        uint32_t Field = O.Selection == 0 ? O.Mask : O.Selection == 1 ? O.Swizzle : O.Select;
        Token |= (Field & 0xff) << 4;
    }
    Token |= (O.Type & 0xff) << 12;
    Token |= (O.IndexDimension & 3) << 20;
    // Bit 31 announces the modifier token that follows. A plain negation writes 1 | 1 << 6 = 0x41
    // there.
    if (O.Modifier != 0)
        Token |= 1u << 31;
    Out.push_back(Token);
    if (O.Modifier != 0)
        Out.push_back(1u | (O.Modifier << 6));
    if (O.Type == Reg::Immediate32) {
        int Count = O.Components == 1 ? 1 : 4;
        for (int I = 0; I < Count; ++I)
            Out.push_back(O.Immediate[size_t(I)]);
    }
    for (uint32_t I = 0; I < O.IndexDimension; ++I)
        Out.push_back(O.Index[I]);
}

// Forward cursor over borrowed dwords, which must outlive it. Next checks the end before each
// read, so truncated input throws instead of reading past the array.
class Reader {
public:
    Reader(const uint32_t* Data, size_t Count) : Data(Data), Count(Count) {}
    bool AtEnd() const { return Position >= Count; }
    size_t Offset() const { return Position; }
    uint32_t Next(const char* What)
    {
        if (Position >= Count)
            throw DxbcError(0, std::string("SHEX ends inside ") + What);
        return Data[Position++];
    }

private:
    const uint32_t* Data;
    size_t Count;
    size_t Position = 0;
};

Operand DecodeOperand(Reader& In)
{
    const size_t At = In.Offset();
    uint32_t Token = In.Next("an operand");
    Operand O;
    O.Components = Token & 3;
    if (O.Components == 3)
        throw DxbcError(0, "operand at dword " + std::to_string(At) + ": N-component operands are not supported");
    if (O.Components == 2) {
        O.Selection = (Token >> 2) & 3;
        uint32_t Field = (Token >> 4) & 0xff;
        if (O.Selection == 0)
            O.Mask = Field;
        else if (O.Selection == 1)
            O.Swizzle = Field;
        else if (O.Selection == 2)
            O.Select = Field;
        else
            throw DxbcError(0, "operand at dword " + std::to_string(At) + ": unknown selection mode");
    }
    O.Type = (Token >> 12) & 0xff;
    O.IndexDimension = (Token >> 20) & 3;
    // The index dimension can be 3 in its two bits, but Operand has room for two indices. Bits 22
    // to 30 must be zero, as there is no field to keep them in.
    if (O.IndexDimension > 2 || ((Token >> 22) & 0x1ff) != 0)
        throw DxbcError(0, "operand " + Hex(Token) + " at dword " + std::to_string(At) +
                               ": only immediate 1-D and 2-D indices are supported");
    if (Token >> 31) {
        uint32_t Ext = In.Next("an extended operand");
        // The low six bits must be 1, the modifier sits in bits 6 to 13, and nothing may be set
        // above. Thus 0x41, 0x81 and 0xc1 decode to 1, 2 and 3.
        if ((Ext & 0x3f) != 1 || (Ext >> 14) != 0)
            throw DxbcError(0, "extended operand " + Hex(Ext) + ": only neg/abs modifiers are supported");
        O.Modifier = (Ext >> 6) & 0xff;
        // Zero is refused because the encoder writes no extended token for it, so the token would
        // be lost.
        if (O.Modifier == 0 || O.Modifier > 3)
            throw DxbcError(0, "extended operand " + Hex(Ext) + ": unknown modifier");
    }
    if (O.Type == 5)
        throw DxbcError(0, "64-bit immediates are not supported");
    // The count comes from the component code: 1 means one value and 2 means four. Code 0 has no
    // values to read and is an error.
    if (O.Type == Reg::Immediate32) {
        int N = O.Components == 1 ? 1 : O.Components == 2 ? 4 : 0;
        if (N == 0)
            throw DxbcError(0, "immediate without components");
        for (int I = 0; I < N; ++I)
            O.Immediate[size_t(I)] = In.Next("an immediate");
    }
    for (uint32_t I = 0; I < O.IndexDimension; ++I)
        O.Index[I] = In.Next("an operand index");
    return O;
}

} // namespace

// Appends to Out, which may already hold earlier instructions. If it throws, the dwords added so
// far remain in Out.
void EncodeInstruction(const Instruction& Instr, std::vector<uint32_t>& Out)
{
    const size_t Start = Out.size();
    // Reserves the opcode token, whose length field is not known until the rest has been written.
    Out.push_back(0);
    // Each extended token except the last gets bit 31, telling the reader that another follows.
    for (size_t I = 0; I < Instr.Extended.size(); ++I)
        Out.push_back(Instr.Extended[I] | (I + 1 < Instr.Extended.size() ? 1u << 31 : 0));
    for (const Operand& O : Instr.Operands)
        EncodeOperand(O, Out);
    Out.insert(Out.end(), Instr.Extra.begin(), Instr.Extra.end());
    const size_t Length = Out.size() - Start;
    // The length field has seven bits, 24 to 30, so a larger value would spill into the extended
    // flag in bit 31.
    if (Length > 127)
        throw DxbcError(Instr.Line, "instruction longer than 127 dwords");
    // A mov with two 2-dword operands is 5 dwords long including this token, giving 0x05000036.
    Out[Start] = (Instr.Opcode & 0x7ff) | ((Instr.Controls & 0x1fff) << 11) | uint32_t(Length) << 24 |
                 (Instr.Extended.empty() ? 0 : 1u << 31);
}

// The first token packs type and version, 0x00010050 for a 5.0 vertex shader. The second is the
// total length in dwords and counts both header tokens.
std::vector<uint32_t> EncodeProgram(const Shader& Source)
{
    std::vector<uint32_t> Out;
    Out.push_back(uint32_t(Source.Type) << 16 | Source.Major << 4 | Source.Minor);
    Out.push_back(0);
    for (const Instruction& Instr : Source.Program)
        EncodeInstruction(Instr, Out);
    Out[1] = uint32_t(Out.size());
    return Out;
}

// Replaces Target's type, version and program and leaves its other members alone. An exception can
// leave Target partly updated.
void DecodeProgram(const uint32_t* Data, size_t Count, Shader& Target)
{
    if (Count < 2)
        throw DxbcError(0, "SHEX chunk shorter than its two header tokens");
    const uint32_t Version = Data[0];
    const uint32_t Type = Version >> 16;
    if (Type != 0 && Type != 1 && Type != 5)
        throw DxbcError(0, "program type " + std::to_string(Type) + " is not vs, ps or cs");
    Target.Type = ProgramType(Type);
    Target.Major = (Version >> 4) & 0xf;
    Target.Minor = Version & 0xf;
    if (Target.Major != 5 || Target.Minor != 0 || (Version & 0xff00) != 0)
        throw DxbcError(0, "only shader model 5.0 is supported, version token is " + Hex(Version));
    if (Data[1] != Count)
        throw DxbcError(0, "SHEX length token " + std::to_string(Data[1]) + " does not match the chunk's " +
                               std::to_string(Count) + " dwords");

    // The reader starts after the header, so its offsets are two less than positions in Data;
    // hence the + 2 in Where and in the comparison below.
    Reader In(Data + 2, Count - 2);
    Target.Program.clear();
    while (!In.AtEnd()) {
        const size_t Start = In.Offset();
        const uint32_t Token = In.Next("an opcode");
        Instruction Instr;
        Instr.Opcode = Token & 0x7ff;
        Instr.Controls = (Token >> 11) & 0x1fff;
        const uint32_t Length = (Token >> 24) & 0x7f;
        const std::string Where = "instruction " + Hex(Token) + " at dword " + std::to_string(Start + 2);
        const OpcodeInfo* Info = FindOpcode(Instr.Opcode);
        if (!Info)
            throw DxbcError(0, Where + ": opcode " + std::to_string(Instr.Opcode) + " is not supported");
        // A zero length is impossible, since the opcode token counts itself. The upper bound
        // ensures that the instruction ends within the chunk.
        if (Length == 0 || Start + Length > Count - 2)
            throw DxbcError(0, Where + ": bad instruction length " + std::to_string(Length));
        bool More = Token >> 31;
        while (More) {
            if (Instr.Extended.size() == 3)
                throw DxbcError(0, Where + ": more than three extended opcode tokens");
            uint32_t Ext = In.Next("an extended opcode");
            More = Ext >> 31;
            Instr.Extended.push_back(Ext & 0x7fffffff);
        }
        // Operand counts come from the table and not from the stream: sincos reads 2 + 1 = 3
        // operands, and dcl_temps none before its single payload dword.
        for (int I = 0; I < Info->Destinations + Info->Sources; ++I)
            Instr.Operands.push_back(DecodeOperand(In));
        for (int I = 0; I < Info->Extra; ++I)
            Instr.Extra.push_back(In.Next("a declaration"));
        // Consuming more or fewer dwords than declared would put the next opcode read at the wrong
        // place, so the two must agree exactly.
        if (In.Offset() - Start != Length)
            throw DxbcError(0, Where + ": operands take " + std::to_string(In.Offset() - Start) +
                                   " dwords, the length field says " + std::to_string(Length));
        // Catches set bits that Instruction has no field for. For example, selection bits on a
        // one-component operand are not kept, so they come back as zero and the dword differs.
        std::vector<uint32_t> Again;
        EncodeInstruction(Instr, Again);
        for (size_t I = 0; I < Again.size(); ++I)
            if (Again[I] != Data[2 + Start + I])
                throw DxbcError(0, Where + ": encoding is not supported (dword " + std::to_string(I) +
                                       " would change from " + Hex(Data[2 + Start + I]) + " to " + Hex(Again[I]) + ")");
        Target.Program.push_back(std::move(Instr));
    }
}

} // namespace QRVNativeInternal::Dxbc
