/*
 * Converts input and output signatures between element lists and chunk bytes, and fills in
 * read/write masks that the source text left out. The byte form is an 8-byte header, an array of
 * 24-byte elements and then the name strings. DeriveReadWriteMasks works on the whole Shader and
 * needs its Program filled in; it has to run before EncodeSignature, which writes the masks as
 * they stand.
 */
#include "Bytes.h"
#include "Chunks.h"
#include "Opcodes.h"

namespace QRVNativeInternal::Dxbc {

std::vector<uint8_t> EncodeSignature(const std::vector<SignatureElement>& Elements)
{
    ByteWriter W;
    W.U32(uint32_t(Elements.size()));
    W.U32(8);
    // Equal names share one string, stored in order of first use.
    std::vector<std::pair<std::string, uint32_t>> Names;
    // Strings begin right after the elements. With two elements that is 8 + 48 = 56; if both are
    // named "TEXCOORD" they share offset 56, and the next new name goes to 56 + 9 = 65, counting
    // the terminator.
    uint32_t NextName = uint32_t(8 + 24 * Elements.size());
    std::vector<uint32_t> NameOffsets;
    for (const SignatureElement& E : Elements) {
        uint32_t Offset = 0;
        bool Found = false;
        for (const auto& [Name, At] : Names)
            if (Name == E.Name) {
                Offset = At;
                Found = true;
            }
        if (!Found) {
            Offset = NextName;
            Names.emplace_back(E.Name, Offset);
            NextName += uint32_t(E.Name.size() + 1);
        }
        NameOffsets.push_back(Offset);
    }
    for (size_t I = 0; I < Elements.size(); ++I) {
        const SignatureElement& E = Elements[I];
        W.U32(NameOffsets[I]);
        W.U32(E.SemanticIndex);
        W.U32(E.SystemValue);
        W.U32(E.ComponentType);
        W.U32(E.Register);
        // Byte 0 holds the mask and byte 1 the read/write mask; the upper two bytes stay zero,
        // which the decoder insists on.
        W.U32(uint32_t(E.Mask) | uint32_t(E.ReadWriteMask) << 8);
    }
    // Must follow the order of Names, because the offsets above were computed from it.
    for (const auto& Entry : Names)
        W.Text(Entry.first);
    W.PadAB();
    return W.Bytes;
}

// Tag goes into error messages to tell one signature chunk from another. ReadWriteGiven keeps its
// default of true, so decoded masks are not derived again.
std::vector<SignatureElement> DecodeSignature(const uint8_t* Data, size_t Size, const char* Tag)
{
    ByteReader R(Data, Size, Tag);
    const uint32_t Count = R.U32(0);
    if (R.U32(4) != 8)
        throw DxbcError(0, std::string(Tag) + ": element array does not start at offset 8");
    if (Count > 64)
        throw DxbcError(0, std::string(Tag) + ": " + std::to_string(Count) + " elements is more than a signature holds");
    std::vector<SignatureElement> Elements;
    for (uint32_t I = 0; I < Count; ++I) {
        const size_t At = 8 + 24 * size_t(I);
        SignatureElement E;
        E.Name = R.Text(R.U32(At));
        E.SemanticIndex = R.U32(At + 4);
        E.SystemValue = R.U32(At + 8);
        E.ComponentType = R.U32(At + 12);
        E.Register = R.U32(At + 16);
        const uint32_t Masks = R.U32(At + 20);
        E.Mask = uint8_t(Masks);
        E.ReadWriteMask = uint8_t(Masks >> 8);
        if ((Masks >> 16) != 0)
            throw DxbcError(0, std::string(Tag) + ": element " + std::to_string(I) + " has non-zero padding");
        Elements.push_back(std::move(E));
    }
    return Elements;
}

void DeriveReadWriteMasks(Shader& Target)
{
    // Joins the masks of all declarations of one register, since a register may be declared in
    // parts: .xy and .z give 3 | 4 = 7. The Selection test matters because Mask has meaning in
    // mask mode alone.
    auto DeclaredMask = [&](uint32_t RegisterType, uint32_t Register) {
        uint32_t Mask = 0;
        for (const Instruction& I : Target.Program) {
            const OpcodeInfo* Info = FindOpcode(I.Opcode);
            if (!Info || Info->Kind != OpcodeKind::Declaration || I.Operands.empty())
                continue;
            const Operand& O = I.Operands[0];
            if (O.Type == RegisterType && O.IndexDimension == 1 && O.Index[0] == Register && O.Selection == 0)
                Mask |= O.Mask;
        }
        return Mask;
    };
    for (SignatureElement& E : Target.Inputs)
        if (!E.ReadWriteGiven)
            E.ReadWriteMask = uint8_t(DeclaredMask(Reg::Input, E.Register) & E.Mask);
    // Outputs store the inverse, the components that are not written. A declared mask of 7 within
    // an element mask of 7 gives ~7 & 0xf = 8; for an input the same masks would give 7.
    for (SignatureElement& E : Target.Outputs)
        if (!E.ReadWriteGiven)
            E.ReadWriteMask = uint8_t(~(DeclaredMask(Reg::Output, E.Register) & E.Mask) & 0xf);
}

} // namespace QRVNativeInternal::Dxbc
