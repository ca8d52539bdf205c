// RDEF: resource bindings and constant-buffer layouts, in the shader model 5 ("RD11") layout.
#include "Bytes.h"
#include "Chunks.h"

namespace QRVNativeInternal::Dxbc {
namespace {

// One supported variable type. The four numbers are written as consecutive 16-bit words and
// compared field by field when decoding, so a row must match the stored record exactly.
struct VariableType {
    const char* Name;
    uint16_t Class, Type, Rows, Columns;
};

// Only the types our constant buffers use.
constexpr VariableType KnownTypes[] = {
    {"float4x4", 3 /* matrix, column-major */, 3 /* float */, 4, 4},
};

// Matches the full type name and returns nullptr for a type outside KnownTypes; both the encoder
// and the decoder turn that into an error.
const VariableType* FindType(const std::string& Name)
{
    for (const VariableType& T : KnownTypes)
        if (Name == T.Name)
            return &T;
    return nullptr;
}

// Builds the version word that ties the reflection data to its program. A 5.0 pixel shader gives
// 0xffff0500, a vertex shader 0xfffe0500 and a compute shader 0x43530500.
uint32_t TargetWord(const Shader& Owner)
{
    uint32_t High = Owner.Type == ProgramType::Pixel ? 0xffff : Owner.Type == ProgramType::Vertex ? 0xfffe : 0x4353;
    return High << 16 | Owner.Major << 8 | Owner.Minor;
}

// Byte sizes of the fixed records, which must agree with the writes below: the header is 15
// dwords, a binding 8, a buffer 6 and a variable 10. A type is six 16-bit words plus six dwords,
// 36 bytes.
constexpr uint32_t HeaderSize = 60, BindingSize = 32, BufferSize = 24, VariableSize = 40, TypeSize = 36;

} // namespace

// Writes fixed records first with zero in each offset field, then patches the field once the
// target's position is known. Offsets count from the start of the chunk data. The order of
// strings, records and padding matters beyond validity, because DecodeReflection compares its
// input with this output byte for byte.
std::vector<uint8_t> EncodeReflection(const Reflection& Rdef, const Shader& Owner)
{
    ByteWriter W;
    W.U32(uint32_t(Rdef.Buffers.size()));
    W.U32(0); // buffer offset, patched
    W.U32(uint32_t(Rdef.Bindings.size()));
    // Bindings start straight after the header, so this offset is known at once and is written
    // even when there are no bindings.
    W.U32(HeaderSize);
    W.U32(TargetWord(Owner));
    W.U32(Rdef.Flags);
    W.U32(0); // creator offset, patched
    W.U32(0x31314452); // "RD11"
    for (uint32_t Size : {HeaderSize, BufferSize, BindingSize, VariableSize, TypeSize, 12u})
        W.U32(Size);
    W.U32(0); // interface slots

    // Each binding's name offset is its first dword, so the record's start is also the position to
    // patch.
    std::vector<size_t> BindingNamePatch;
    for (const ResourceBinding& B : Rdef.Bindings) {
        BindingNamePatch.push_back(W.Size());
        W.U32(0);
        W.U32(B.Type);
        W.U32(B.ReturnType);
        W.U32(B.Dimension);
        W.U32(B.Samples);
        W.U32(B.BindPoint);
        W.U32(B.BindCount);
        W.U32(B.Flags);
    }
    // Names follow the complete binding array, in binding order. Two bindings with equal names get
    // separate strings, unlike in signatures.
    for (size_t I = 0; I < Rdef.Bindings.size(); ++I) {
        W.PatchU32(BindingNamePatch[I], uint32_t(W.Size()));
        W.Text(Rdef.Bindings[I].Name);
    }
    W.PadAB();

    // Byte 4 is the second header dword. Without buffers the offset stays 0 instead of pointing at
    // whatever comes next.
    W.PatchU32(4, Rdef.Buffers.empty() ? 0 : uint32_t(W.Size()));
    std::vector<size_t> BufferPatch;
    for (const ConstantBuffer& B : Rdef.Buffers) {
        BufferPatch.push_back(W.Size());
        W.U32(0); // name
        W.U32(uint32_t(B.Variables.size()));
        W.U32(0); // variables
        W.U32(B.Size);
        W.U32(B.Flags);
        W.U32(B.Type);
    }
    // Each buffer adds its name, then its whole variable array, then the name and type of each
    // variable, before the next buffer begins.
    for (size_t I = 0; I < Rdef.Buffers.size(); ++I) {
        const ConstantBuffer& B = Rdef.Buffers[I];
        W.PatchU32(BufferPatch[I], uint32_t(W.Size()));
        W.Text(B.Name);
        W.PadAB();
        // Eight bytes into the buffer record is its third dword, the variable array offset. It is
        // taken after padding so that it points at the first record and not at the filler.
        W.PatchU32(BufferPatch[I] + 8, uint32_t(W.Size()));
        std::vector<size_t> VariablePatch;
        for (const ConstantVariable& V : B.Variables) {
            VariablePatch.push_back(W.Size());
            W.U32(0); // name
            W.U32(V.Offset);
            W.U32(V.Size);
            W.U32(V.Flags);
            W.U32(0); // type
            W.U32(0); // no default value
            W.U32(0xffffffff);
            W.U32(0);
            W.U32(0xffffffff);
            W.U32(0);
        }
        for (size_t J = 0; J < B.Variables.size(); ++J) {
            const ConstantVariable& V = B.Variables[J];
            // The type is resolved before anything is written for this variable, and an unknown
            // one ends the encoding with an exception, so no partial result is returned.
            const VariableType* T = FindType(V.TypeName);
            if (!T)
                throw DxbcError(0, "variable " + V.Name + ": unsupported type " + V.TypeName);
            W.PatchU32(VariablePatch[J], uint32_t(W.Size()));
            W.Text(V.Name);
            W.PadAB();
            // Offset 16 is the fifth dword of the variable record. The type record is written
            // again for each variable, even when two variables have the same type.
            W.PatchU32(VariablePatch[J] + 16, uint32_t(W.Size()));
            W.U16(T->Class);
            W.U16(T->Type);
            W.U16(T->Rows);
            W.U16(T->Columns);
            W.U16(0); // elements
            W.U16(0); // members
            W.U32(0); // member offset
            for (int K = 0; K < 4; ++K)
                W.U32(0);
            // The type's name follows this field directly, so its offset is the current size plus
            // the 4 bytes of the field itself.
            W.U32(uint32_t(W.Size() + 4));
            W.Text(T->Name);
            W.PadAB();
        }
    }
    // Byte 24 is the seventh header dword. The creator text comes last, after the buffers.
    W.PatchU32(24, uint32_t(W.Size()));
    W.Text(Rdef.Creator);
    W.PadAB();
    return W.Bytes;
}

// Owner must already hold the type and version of the decoded program, since the target word is
// checked against them. Any mismatch throws, so a returned Reflection encodes back to the same
// bytes.
Reflection DecodeReflection(const uint8_t* Data, size_t Size, const Shader& Owner)
{
    ByteReader R(Data, Size, "RDEF");
    Reflection Rdef;
    const uint32_t BufferCount = R.U32(0), BufferOffset = R.U32(4);
    const uint32_t BindingCount = R.U32(8), BindingOffset = R.U32(12);
    if (R.U32(16) != TargetWord(Owner))
        throw DxbcError(0, "RDEF: target does not match the program's version");
    Rdef.Flags = R.U32(20);
    Rdef.Creator = R.Text(R.U32(24));
    if (R.U32(28) != 0x31314452)
        throw DxbcError(0, "RDEF: not the shader model 5 layout (no RD11 tag)");
    // Bounds the loops and the memory they use before counts from the input are acted on; exactly
    // 256 is still accepted.
    if (BindingCount > 256 || BufferCount > 256)
        throw DxbcError(0, "RDEF: implausible binding or buffer count");
    for (uint32_t I = 0; I < BindingCount; ++I) {
        // Widening to size_t before multiplying keeps the record position from wrapping at 32 bits
        // where size_t is wider.
        const size_t At = BindingOffset + size_t(BindingSize) * I;
        ResourceBinding B;
        B.Name = R.Text(R.U32(At));
        B.Type = R.U32(At + 4);
        B.ReturnType = R.U32(At + 8);
        B.Dimension = R.U32(At + 12);
        B.Samples = R.U32(At + 16);
        B.BindPoint = R.U32(At + 20);
        B.BindCount = R.U32(At + 24);
        B.Flags = R.U32(At + 28);
        Rdef.Bindings.push_back(std::move(B));
    }
    for (uint32_t I = 0; I < BufferCount; ++I) {
        const size_t At = BufferOffset + size_t(BufferSize) * I;
        ConstantBuffer B;
        B.Name = R.Text(R.U32(At));
        const uint32_t VariableCount = R.U32(At + 4), VariableOffset = R.U32(At + 8);
        B.Size = R.U32(At + 12);
        B.Flags = R.U32(At + 16);
        B.Type = R.U32(At + 20);
        if (VariableCount > 256)
            throw DxbcError(0, "RDEF: implausible variable count");
        for (uint32_t J = 0; J < VariableCount; ++J) {
            const size_t VarAt = VariableOffset + size_t(VariableSize) * J;
            ConstantVariable V;
            V.Name = R.Text(R.U32(VarAt));
            V.Offset = R.U32(VarAt + 4);
            V.Size = R.U32(VarAt + 8);
            V.Flags = R.U32(VarAt + 12);
            const uint32_t TypeAt = R.U32(VarAt + 16);
            // Asks for the full 36-byte record up front; the name offset read next is its last
            // dword, at byte 32.
            R.Need(TypeAt, TypeSize);
            V.TypeName = R.Text(R.U32(TypeAt + 32));
            const VariableType* T = FindType(V.TypeName);
            // A matching name is not enough: class, type, rows and columns must also equal the
            // table's, because the encoder takes them from the table and not from the input. The
            // null test has to come first.
            if (!T || R.U16(TypeAt) != T->Class || R.U16(TypeAt + 2) != T->Type || R.U16(TypeAt + 4) != T->Rows ||
                R.U16(TypeAt + 6) != T->Columns)
                throw DxbcError(0, "RDEF: variable " + V.Name + " has an unsupported type " + V.TypeName);
            B.Variables.push_back(std::move(V));
        }
        Rdef.Buffers.push_back(std::move(B));
    }
    // Layout choices beyond these fields (ordering, padding, shared strings) must be ours to be reproducible.
    if (EncodeReflection(Rdef, Owner) != std::vector<uint8_t>(Data, Data + Size))
        throw DxbcError(0, "RDEF: layout differs from the one this tool writes; it cannot be reproduced");
    return Rdef;
}

} // namespace QRVNativeInternal::Dxbc
