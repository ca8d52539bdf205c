// STAT: the compiler's instruction statistics, counted from the program the way fxc counts them
// (instructions exclude declarations, "dcl" counts input and output declarations, ret is static flow).
#include "Chunks.h"
#include "Opcodes.h"

namespace QRVNativeInternal::Dxbc {

// Makes one pass over the program and returns a fixed 37 dwords. Unknown opcodes are skipped
// entirely.
std::vector<uint32_t> ComputeStatistics(const Shader& Source)
{
    // The values are dword positions in the result. Positions without a name here, such as 2, stay
    // zero.
    enum Field {
        InstructionCount = 0, TempRegisters = 1, DclCount = 3, FloatCount = 4, IntCount = 5, UintCount = 6,
        StaticFlow = 7, TextureNormal = 14, TextureLoad = 15, MovCount = 19, MovcCount = 20, ConversionCount = 21,
        TextureStore = 36, FieldCount = 37
    };
    std::vector<uint32_t> Stat(FieldCount, 0);
    for (const Instruction& I : Source.Program) {
        const OpcodeInfo* Info = FindOpcode(I.Opcode);
        if (!Info)
            continue;
        if (Info->Kind != OpcodeKind::Declaration)
            ++Stat[InstructionCount];
        // Assigned, not added: the payload is already the register count, and a later dcl_temps
        // would replace an earlier one.
        if (I.Opcode == Op::DclTemps && !I.Extra.empty())
            Stat[TempRegisters] = I.Extra[0];
        // This count is separate from InstructionCount: a sample raises both that and
        // TextureNormal, resinfo raises InstructionCount alone, and dcl_input raises DclCount
        // alone. dcl_temps has class None and raises no counter.
        switch (Info->Stat) {
        case StatClass::Float: ++Stat[FloatCount]; break;
        case StatClass::Int: ++Stat[IntCount]; break;
        case StatClass::Uint: ++Stat[UintCount]; break;
        case StatClass::Mov: ++Stat[MovCount]; break;
        case StatClass::Movc: ++Stat[MovcCount]; break;
        case StatClass::Conversion: ++Stat[ConversionCount]; break;
        case StatClass::StaticFlow: ++Stat[StaticFlow]; break;
        case StatClass::TextureNormal: ++Stat[TextureNormal]; break;
        case StatClass::TextureLoad: ++Stat[TextureLoad]; break;
        case StatClass::TextureStore: ++Stat[TextureStore]; break;
        case StatClass::Declaration: ++Stat[DclCount]; break;
        case StatClass::None: break;
        }
    }
    return Stat;
}

} // namespace QRVNativeInternal::Dxbc
