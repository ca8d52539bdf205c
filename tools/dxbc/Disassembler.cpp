// Shader → assembly text that the assembler turns back into the same bytes.
#include "Dxbc.h"

#include "Chunks.h"
#include "Container.h"
#include "Opcodes.h"
#include "Syntax.h"

#include <cstdio>
#include <sstream>

namespace QRVNativeInternal::Dxbc {
namespace {

// The longest result, 0xffffffff, takes 11 bytes with its terminator and fits the buffer.
std::string Hex(uint32_t V)
{
    char Buffer[16];
    std::snprintf(Buffer, sizeof Buffer, "0x%x", V);
    return Buffer;
}

// The line is 0 because a Shader being printed has no source line to point at.
[[noreturn]] void Unsupported(const std::string& What) { throw DxbcError(0, "cannot print " + What); }

// A value without a name is an error and not a printed number, so the text does not quietly
// contain something the assembler has no word for.
std::string Named(const NameTable& Table, uint32_t Value, const char* What)
{
    const char* Name = Table.Name(Value);
    if (!Name)
        Unsupported(std::string(What) + " " + std::to_string(Value));
    return Name;
}

// Unpacks four 4-bit codes, the lowest first: 0x4321 prints the names of 1, 2, 3 and 4 in that
// order. Higher bits are ignored, so callers may pass a shifted token without masking it.
std::string ReturnTypes(uint32_t Token)
{
    std::string S = "(";
    for (int I = 0; I < 4; ++I) {
        S += Named(ReturnTypeNames, (Token >> (4 * I)) & 0xf, "return type");
        S += I < 3 ? "," : ")";
    }
    return S;
}

std::string OperandText(const Operand& O)
{
    std::string S;
    if (O.Type == Reg::Immediate32) {
        S = "l(";
        // A one-component immediate prints a single value; any other component count prints all
        // four.
        int N = O.Components == 1 ? 1 : 4;
        for (int I = 0; I < N; ++I)
            S += (I ? ", " : "") + ImmediateText(O.Immediate[size_t(I)]);
        S += ")";
    } else {
        const char* Name = RegisterName(O.Type);
        if (!Name)
            Unsupported("register type " + std::to_string(O.Type));
        S = Name;
        // The first index follows the register name directly and the second goes in brackets, so
        // indices 0 and 4 print as "0[4]". With no dimensions the name stands alone.
        if (O.IndexDimension >= 1)
            S += std::to_string(O.Index[0]);
        if (O.IndexDimension == 2)
            S += "[" + std::to_string(O.Index[1]) + "]";
        // Only a Components value of 2 gets a suffix: a mask, a full swizzle or one selected
        // component. A swizzle holds 2 bits per component from the low end, so 0xe4 prints as xyzw
        // and 0x1b as wzyx.
        if (O.Components == 2) {
            S += ".";
            if (O.Selection == 0)
                S += MaskText(O.Mask);
            else if (O.Selection == 1)
                for (int I = 0; I < 4; ++I)
                    S.push_back("xyzw"[(O.Swizzle >> (2 * I)) & 3]);
            else
                S.push_back("xyzw"[O.Select & 3]);
        }
    }
    // The bars go on before the sign, so an operand with both modifier bits prints as -|x| and not
    // |-x|.
    if (O.Modifier & 2)
        S = "|" + S + "|";
    if (O.Modifier & 1)
        S = "-" + S;
    return S;
}

// Puts a space before the first operand and returns an empty string when there are none, so
// callers can append the result straight after a name.
std::string OperandList(const Instruction& I, size_t First = 0)
{
    std::string S;
    for (size_t K = First; K < I.Operands.size(); ++K)
        S += (K > First ? ", " : " ") + OperandText(I.Operands[K]);
    return S;
}

// The cases with controls to show print them by name, and those without refuse a nonzero value,
// since a setting left out of the text could not be restored by the assembler.
std::string DeclarationText(const Instruction& I, const OpcodeInfo& Info)
{
    const std::string Name = Info.Name;
    switch (I.Opcode) {
    case Op::DclGlobalFlags: {
        std::string S;
        // Flags print from the lowest bit upward, with " | " between them: Controls of 5 gives the
        // names of bits 0 and 2. A set bit without a name is an error.
        for (uint32_t Bit = 0; Bit < 13; ++Bit)
            if (I.Controls & (1u << Bit)) {
                const char* Flag = GlobalFlagName(Bit);
                if (!Flag)
                    Unsupported("global flag bit " + std::to_string(Bit));
                S += (S.empty() ? " " : " | ") + std::string(Flag);
            }
        return Name + S;
    }
    case Op::DclConstantBuffer:
        // The operand is written by hand because OperandText would add a component suffix when
        // Components is 2, which this form leaves out.
        if (I.Controls > 1)
            Unsupported("constant buffer flags");
        return Name + " cb" + std::to_string(I.Operands[0].Index[0]) + "[" + std::to_string(I.Operands[0].Index[1]) +
               "], " + (I.Controls ? "dynamicIndexed" : "immediateIndexed");
    case Op::DclSampler: {
        static const char* Modes[] = {"mode_default", "mode_comparison", "mode_mono"};
        // This check also keeps the index within the three entries of Modes.
        if (I.Controls > 2)
            Unsupported("sampler mode");
        return Name + OperandList(I) + ", " + Modes[I.Controls];
    }
    case Op::DclResource:
    case Op::DclUavTyped:
        // The controls carry the dimension alone here, and Extra[0] holds the four return types.
        if (I.Controls > 0x1f)
            Unsupported("resource declaration flags");
        return Name + "_" + Named(DimensionNames, I.Controls, "resource dimension") + " " + ReturnTypes(I.Extra[0]) +
               OperandList(I);
    case Op::DclUavStructured:
        if (I.Controls != 0)
            Unsupported("structured UAV flags");
        return Name + OperandList(I) + ", " + std::to_string(I.Extra[0]);
    case Op::DclInputPs:
        return Name + " " + Named(InterpolationNames, I.Controls, "interpolation mode") + OperandList(I);
    case Op::DclInputSgv:
    case Op::DclOutputSiv:
        if (I.Controls != 0)
            Unsupported("declaration controls");
        return Name + OperandList(I) + ", " + Named(TokenNameNames, I.Extra[0], "system value name");
    case Op::DclTemps:
        return Name + " " + std::to_string(I.Extra[0]);
    case Op::DclThreadGroup:
        return Name + " " + std::to_string(I.Extra[0]) + ", " + std::to_string(I.Extra[1]) + ", " +
               std::to_string(I.Extra[2]);
    default:
        if (I.Controls != 0)
            Unsupported("declaration controls");
        return Name + OperandList(I);
    }
}

// Each control bit that gets printed is cleared from the local copy, so whatever remains nonzero
// has no spelling and is refused.
std::string MnemonicText(const Instruction& I, const OpcodeInfo& Info)
{
    std::string Base = Info.Name;
    uint32_t Controls = I.Controls;
    std::string Suffix;
    // Bit 2 means saturate only for the Alu kind; on other instructions it stays set and is
    // handled by the checks below.
    if (Info.Kind == OpcodeKind::Alu && (Controls & 4)) {
        Suffix = "_sat";
        Controls &= ~4u;
    }
    if (I.Opcode == Op::Resinfo) {
        static const char* Types[] = {"", "_rcpFloat", "_uint"};
        // Types has three entries, so the value 3 must be refused before indexing. The value 0 is
        // valid and prints no suffix.
        if ((Controls & 3) == 3)
            Unsupported("resinfo return type");
        Suffix = Types[Controls & 3];
        Controls &= ~3u;
    }
    if (Controls != 0)
        Unsupported("controls " + Hex(I.Controls) + " of " + Base);

    std::string Offsets, Dimension, Types;
    // The low 6 bits give the token type. The conditions accept types 1, 2 and 3 at most once each
    // and in rising order, with type 3 only after type 2, because the printed name has one fixed
    // order and could not show another. The mask tests refuse bits outside the printed fields.
    for (uint32_t Ext : I.Extended) {
        const uint32_t Type = Ext & 0x3f;
        if (Type == 1 && Offsets.empty() && Dimension.empty() && (Ext & ~0x1ffe01u) == 0) {
            // Reads the low 4 bits as two's complement, giving -8 to 7: 0xf becomes 7 - 8 = -1.
            // Higher bits drop out, so the shifts need no mask.
            auto Signed = [](uint32_t V) { return int(V & 7) - int(V & 8); };
            Offsets = "(" + std::to_string(Signed(Ext >> 9)) + "," + std::to_string(Signed(Ext >> 13)) + "," +
                      std::to_string(Signed(Ext >> 17)) + ")";
        } else if (Type == 2 && Dimension.empty() && Types.empty() && (Ext & ~0x7fffc2u) == 0) {
            // The dimension takes bits 6 to 10 and the stride the 12 bits from 11 to 22, which
            // together with the type bit make up the mask above.
            const uint32_t Stride = (Ext >> 11) & 0xfff;
            Dimension = "(" + Named(DimensionNames, (Ext >> 6) & 0x1f, "resource dimension");
            // A stride of zero is left out, so its absence in the text stands for zero.
            if (Stride != 0)
                Dimension += ", stride=" + std::to_string(Stride);
            Dimension += ")";
        } else if (Type == 3 && Types.empty() && !Dimension.empty() && (Ext & ~0x3fffc3u) == 0) {
            // The four 4-bit codes fill bits 6 to 21, and the shift brings them to the bottom,
            // where ReturnTypes expects them.
            Types = ReturnTypes(Ext >> 6);
        } else {
            Unsupported("extended opcode token " + Hex(Ext) + " of " + Base);
        }
    }
    if (!Types.empty() && Dimension.empty())
        Unsupported("return type without resource dimension");
    std::string S = Base;
    if (!Offsets.empty())
        S += "_aoffimmi";
    if (!Dimension.empty())
        S += "_indexable";
    // The markers come first, then the parenthesised groups in the same order, and the suffix
    // last. A stride puts a space inside a group, which Cursor::Mnemonic keeps as part of the
    // name.
    return S + Offsets + Dimension + Types + Suffix;
}

// Writes the used mask even where the assembler could derive it, so a mask that differs from the
// derived one survives.
void PrintElement(std::ostringstream& Out, const char* Directive, const SignatureElement& E, char Prefix)
{
    Out << Directive << " " << E.Name << " " << E.SemanticIndex << " ";
    if (E.Register == 0xffffffff)
        Out << "none";
    else
        Out << Prefix << E.Register;
    Out << " " << MaskText(E.Mask) << " " << Named(ComponentTypeNames, E.ComponentType, "component type") << " "
        << Named(SystemValueNames, E.SystemValue, "system value") << " " << MaskText(E.ReadWriteMask) << "\n";
}

// Has to agree with the prefix that ParseDirective expects for each binding type.
char BindingPrefix(uint32_t Type)
{
    switch (Type) {
    case 0: return 'b';
    case 3: return 's';
    case 4:
    case 6: return 'u';
    default: return 't';
    }
}

// Writes each option out even when it equals the parser's default, so the text does not depend on
// those defaults.
void PrintReflection(std::ostringstream& Out, const Reflection& R)
{
    Out << ".rdef creator \"" << R.Creator << "\" flags " << Hex(R.Flags) << "\n";
    for (const ResourceBinding& B : R.Bindings)
        Out << ".binding " << B.Name << " " << Named(BindingTypeNames, B.Type, "binding type") << " "
            << BindingPrefix(B.Type) << B.BindPoint << " return=" << Named(RdefReturnTypeNames, B.ReturnType, "return type")
            << " dimension=" << Named(RdefDimensionNames, B.Dimension, "dimension")
            << " samples=" << int32_t(B.Samples) << " count=" << B.BindCount << " flags=" << Hex(B.Flags) << "\n";
    // Variables are printed right below their buffer, because .variable attaches to the latest
    // .cbuffer.
    for (const ConstantBuffer& B : R.Buffers) {
        Out << ".cbuffer " << B.Name << " size=" << B.Size << " type=" << Named(BufferTypeNames, B.Type, "buffer type")
            << " flags=" << Hex(B.Flags) << "\n";
        for (const ConstantVariable& V : B.Variables)
            Out << ".variable " << V.Name << " offset=" << V.Offset << " size=" << V.Size << " type=" << V.TypeName
                << " flags=" << Hex(V.Flags) << "\n";
    }
}

// Writes a summary for the human reader as a comment line, which carries no data back to the
// assembler. Fields that are zero or lie beyond the end of a short vector are skipped.
void PrintStatistics(std::ostringstream& Out, const std::vector<uint32_t>& Stat)
{
    static const std::pair<int, const char*> Fields[] = {
        {0, "instructions"}, {1, "temps"}, {3, "input/output declarations"}, {4, "float"}, {5, "int"}, {6, "uint"},
        {7, "static flow"}, {14, "texture sample"}, {15, "texture load"}, {19, "mov"}, {20, "movc"},
        {21, "conversion"}, {36, "texture store"}};
    Out << "// statistics:";
    for (const auto& [Index, Name] : Fields)
        if (size_t(Index) < Stat.size() && Stat[size_t(Index)] != 0)
            Out << " " << Name << " " << Stat[size_t(Index)] << ";";
    Out << "\n";
}

} // namespace

std::string PrintShader(const Shader& S)
{
    std::ostringstream Out;
    // Indexed by the numeric value of the shader type, so the order must match that enumeration.
    static const char* Stages[] = {"ps", "vs", "gs", "hs", "ds", "cs"};
    Out << Stages[uint32_t(S.Type)] << "_" << S.Major << "_" << S.Minor << "\n";
    for (const SignatureElement& E : S.Inputs)
        PrintElement(Out, ".input", E, 'v');
    for (const SignatureElement& E : S.Outputs)
        PrintElement(Out, ".output", E, 'o');
    // The .rdef line comes out before its bindings and buffers, as ParseDirective demands.
    if (S.Rdef)
        PrintReflection(Out, *S.Rdef);
    if (S.FeatureFlags)
        Out << ".sfi0 " << Hex(uint32_t(*S.FeatureFlags)) << "\n";
    // The .sfi0 directive reads a 32-bit number, so higher flags cannot be expressed. Throwing
    // here discards the text built so far.
    if (S.FeatureFlags && (*S.FeatureFlags >> 32) != 0)
        Unsupported("SFI0 flags above bit 31");
    // Raw words are listed in full because they could not be recounted from the program. Otherwise
    // a plain .stat is enough, and the numbers appear only in the summary.
    if (S.RawStatistics) {
        PrintStatistics(Out, *S.RawStatistics);
        Out << ".stat raw";
        for (size_t I = 0; I < S.RawStatistics->size(); ++I)
            Out << (I ? ", " : " ") << (*S.RawStatistics)[I];
        Out << "\n";
    } else if (S.HasStatistics) {
        PrintStatistics(Out, ComputeStatistics(S));
        Out << ".stat\n";
    }
    // Declarations have formats of their own, while other instructions share one pattern of name
    // and operand list. An opcode missing from the table stops the printing.
    for (const Instruction& I : S.Program) {
        const OpcodeInfo* Info = FindOpcode(I.Opcode);
        if (!Info)
            Unsupported("opcode " + std::to_string(I.Opcode));
        if (Info->Kind == OpcodeKind::Declaration)
            Out << DeclarationText(I, *Info) << "\n";
        else
            Out << MnemonicText(I, *Info) << OperandList(I) << "\n";
    }
    return Out.str();
}

std::string Disassemble(const uint8_t* Data, size_t Size)
{
    const Shader S = ReadContainer(Data, Size);
    std::string Text = PrintShader(S);
    // The printed form must reproduce the input exactly; anything else is a gap in the syntax.
    std::vector<uint8_t> Again;
    try {
        Again = Assemble(Text, "<disassembly>");
    } catch (const DxbcError& E) {
        throw DxbcError(0, std::string("disassembly does not reassemble: ") + E.what());
    }
    // Some differences leave the Shader unchanged, such as the order of chunks in the input, and
    // show up only in this comparison of bytes.
    if (Again != std::vector<uint8_t>(Data, Data + Size))
        throw DxbcError(0, "disassembly does not reproduce the container byte for byte");
    return Text;
}

} // namespace QRVNativeInternal::Dxbc
