// Assembly text → Shader → container bytes.
#include "Dxbc.h"

#include "Chunks.h"
#include "Container.h"
#include "Cursor.h"
#include "Directives.h"
#include "Opcodes.h"
#include "Syntax.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace QRVNativeInternal::Dxbc {
namespace {

// Tells ParseOperand where an operand stands: sources take modifiers and swizzles, while
// destinations and declarations take a write mask and cannot be immediates.
enum class Role { Destination, Source, Declaration };

// Returns the IEEE bit pattern of the number, so 1.0 gives 0x3f800000. The whole text must be
// consumed, so "1.0x" fails. ERANGE counts only when the result is infinite: a value too large is
// refused, one too small is accepted as strtof rounds it, and a written "inf" passes.
uint32_t ParseFloatBits(Cursor& C, const std::string& Text)
{
    errno = 0;
    char* End = nullptr;
    float F = std::strtof(Text.c_str(), &End);
    if (End != Text.c_str() + Text.size() || (errno == ERANGE && std::isinf(F)))
        C.Fail("a number");
    uint32_t Bits;
    std::memcpy(&Bits, &F, 4);
    return Bits;
}

// The spelling decides the type: "1" is read as an integer and "1.0" as a float, which give
// different bits. The token is only measured at first, and the cursor moves past it in the branch
// that reads it.
uint32_t ParseImmediate(Cursor& C)
{
    C.SkipSpace();
    std::string Text;
    std::string_view Rest = C.Rest();
    size_t N = 0;
    while (N < Rest.size() && (std::isalnum(static_cast<unsigned char>(Rest[N])) || std::strchr("+-.", Rest[N])))
        ++N;
    Text = std::string(Rest.substr(0, N));
    if (Text.empty())
        C.Fail("an immediate value");
    // Hex has to be recognised before the float test, because digits such as e, f and a in 0x3e
    // would otherwise make the value look like a float.
    const bool Hex = Text.size() > 2 && (Text.compare(0, 2, "0x") == 0 || Text.compare(0, 3, "-0x") == 0);
    if (!Hex && Text.find_first_of(".eEinfa") != std::string::npos) {
        uint32_t Bits = ParseFloatBits(C, Text);
        C.Advance(N);
        return Bits;
    }
    return C.Signed32("an integer immediate");
}

// Reads the parts in a fixed order: sign, opening bar, register name, indices, components, closing
// bar. The modifiers are bits, 1 for negation and 2 for absolute value, so -|r1.x| gives 3.
Operand ParseOperand(Cursor& C, Role R)
{
    Operand O;
    if (C.Accept('-')) {
        if (R != Role::Source)
            C.Error("only source operands take a '-' modifier");
        O.Modifier |= 1;
    }
    const bool Abs = C.Accept('|');
    if (Abs) {
        if (R != Role::Source)
            C.Error("only source operands take an absolute-value modifier");
        O.Modifier |= 2;
    }
    C.SkipSpace();
    // Register names: a letter prefix, then the index digits.
    std::string_view Rest = C.Rest();
    size_t Letters = 0;
    while (Letters < Rest.size() && std::isalpha(static_cast<unsigned char>(Rest[Letters])))
        ++Letters;
    const std::string Prefix(Rest.substr(0, Letters));
    if (!RegisterTypeFromName(Prefix, O.Type))
        C.Fail("a register (r#, v#, o#, cb#[#], t#, s#, u#, l(...), vThreadID, null)");
    C.Advance(Letters);

    // An immediate holds one value or four. The loop stops before a fifth value is stored, and two
    // or three values are refused after the closing parenthesis. No component letters are read in
    // this branch.
    if (O.Type == Reg::Immediate32) {
        C.Expect('(');
        int Count = 0;
        do {
            if (Count == 4)
                C.Fail("')' after at most four values");
            O.Immediate[size_t(Count++)] = ParseImmediate(C);
        } while (C.Accept(','));
        C.Expect(')');
        if (Count != 1 && Count != 4)
            C.Error("an immediate takes one or four values");
        O.Components = Count == 1 ? 1 : 2;
        if (R == Role::Destination || R == Role::Declaration)
            C.Error("an immediate cannot be written");
    } else {
        // The first index is the register number. A constant buffer adds a second one in brackets,
        // so cb1[3] gives the indices 1 and 3.
        if (!RegisterHasNoIndex(O.Type)) {
            O.IndexDimension = 1;
            O.Index[0] = C.Unsigned("a register number");
        }
        if (O.Type == Reg::ConstantBuffer) {
            O.IndexDimension = 2;
            C.Expect('[');
            O.Index[1] = C.Unsigned("a constant-buffer element index");
            C.Expect(']');
        }
        if (C.Peek() == '.') {
            C.Accept('.');
            const std::string Letters = C.Word("component letters");
            if (O.Type == Reg::Null || O.Type == Reg::Sampler)
                C.Error("this register takes no components");
            O.Components = 2;
            // A source either rearranges four components or picks one, while any other role names
            // the components in a mask. This is why .xy is valid on a destination but refused on a
            // source.
            if (R == Role::Source) {
                if (Letters.size() == 4) {
                    O.Selection = 1;
                    O.Swizzle = 0;
                    for (int I = 0; I < 4; ++I) {
                        const char* P = std::strchr("xyzw", Letters[size_t(I)]);
                        if (!P)
                            C.Error("'" + Letters + "' is not a swizzle");
                        // Two bits per position, with the first letter lowest: xyzw gives 0xe4 and
                        // wzyx gives 0x1b.
                        O.Swizzle |= uint32_t(P - "xyzw") << (2 * I);
                    }
                } else if (Letters.size() == 1 && std::strchr("xyzw", Letters[0])) {
                    O.Selection = 2;
                    O.Select = uint32_t(std::strchr("xyzw", Letters[0]) - "xyzw");
                } else {
                    C.Error("a source takes a 1- or 4-letter swizzle, not '." + Letters + "'");
                }
            } else if (!ParseMask(Letters, O.Mask)) {
                C.Error("'" + Letters + "' is not a write mask (letters of xyzw in order)");
            }
        }
    }
    if (Abs)
        C.Expect('|');
    return O;
}

// A mnemonic taken apart: the base name for the opcode lookup, the suffix flags, the text inside
// each parenthesised group in written order, and what follows the last group.
struct ParsedMnemonic {
    std::string Base;
    bool Saturate = false, Indexable = false, Offsets = false;
    std::vector<std::string> Groups;
    std::string Trailing;
};

// For example, sample_aoffimmi_indexable(1,0,0)(texture2d) gives the base "sample", both flags and
// two groups. Every opening parenthesis in M must have its closing one, since the position of the
// closing one is used unchecked.
ParsedMnemonic SplitMnemonic(const std::string& M)
{
    ParsedMnemonic P;
    size_t Paren = M.find('(');
    std::string Ident = M.substr(0, Paren);
    size_t Pos = Paren;
    while (Pos != std::string::npos && Pos < M.size() && M[Pos] == '(') {
        size_t Close = M.find(')', Pos);
        P.Groups.push_back(M.substr(Pos + 1, Close - Pos - 1));
        Pos = Close + 1;
    }
    if (Pos != std::string::npos && Pos < M.size())
        P.Trailing = M.substr(Pos);
    auto Take = [&](const char* Suffix) {
        size_t At = Ident.find(Suffix);
        if (At == std::string::npos)
            return false;
        Ident.erase(At, std::strlen(Suffix));
        return true;
    };
    // The _sat suffix counts only at the end of the name in front of the groups. The other two
    // suffixes are cut out wherever they stand, so their order does not matter.
    if (Ident.size() > 4 && Ident.compare(Ident.size() - 4, 4, "_sat") == 0) {
        P.Saturate = true;
        Ident.resize(Ident.size() - 4);
    }
    P.Indexable = Take("_indexable");
    P.Offsets = Take("_aoffimmi");
    P.Base = Ident;
    return P;
}

// Splits at commas and trims spaces from each item. Empty items are kept, so "a,,b" gives three
// items and an empty text gives one; callers can therefore read item 0 without a size check.
std::vector<std::string> SplitList(const std::string& Text)
{
    std::vector<std::string> Items;
    size_t Start = 0;
    while (true) {
        size_t Comma = Text.find(',', Start);
        std::string Item = Text.substr(Start, Comma == std::string::npos ? std::string::npos : Comma - Start);
        Item.erase(0, Item.find_first_not_of(' '));
        Item.erase(Item.find_last_not_of(' ') + 1);
        Items.push_back(Item);
        if (Comma == std::string::npos)
            return Items;
        Start = Comma + 1;
    }
}

// Packs four type codes at four bits each, x lowest: if a name maps to 5, four of them give
// 0x5555. Callers place the result themselves, unshifted for declarations and shifted by 6 for
// instructions.
uint32_t ReturnTypeToken(Cursor& C, const std::string& Group)
{
    std::vector<std::string> Types = SplitList(Group);
    if (Types.size() != 4)
        C.Fail("four return types such as (float,float,float,float)");
    uint32_t Token = 0;
    for (size_t I = 0; I < 4; ++I) {
        uint32_t V;
        if (!ReturnTypeNames.Find(Types[I], V))
            C.Error("unknown return type '" + Types[I] + "'");
        Token |= V << (4 * I);
    }
    return Token;
}

// V is set only when the name is found, so the return relies on Error not coming back.
uint32_t Lookup(Cursor& C, const NameTable& Table, const std::string& Text, const char* What)
{
    uint32_t V;
    if (!Table.Find(Text, V))
        C.Error("unknown " + std::string(What) + " '" + Text + "'");
    return V;
}

// The opcode table gives the operand counts. Destinations come first in the text, so the position
// alone decides the role of each operand.
void ParseOperands(Cursor& C, Instruction& I, const OpcodeInfo& Info)
{
    for (int K = 0; K < Info.Destinations + Info.Sources; ++K) {
        if (K > 0)
            C.Expect(',');
        I.Operands.push_back(ParseOperand(C, K < Info.Destinations ? Role::Destination : Role::Source));
    }
}

// Typed resources and UAVs are handled first because their dimension is part of the mnemonic, so
// the full word is not the name to look up. Other declarations are looked up whole and then read
// according to their opcode.
Instruction ParseDeclaration(Cursor& C, const std::string& Mnemonic)
{
    Instruction I;
    // The lookup result is used without a null check, so Require may be given only names that the
    // opcode table holds.
    auto Require = [&](const char* Name) {
        const OpcodeInfo* Info = FindOpcode(std::string_view(Name));
        I.Opcode = Info->Opcode;
    };
    auto Decl = [&]() { I.Operands.push_back(ParseOperand(C, Role::Declaration)); };
    const std::string ResourcePrefix = "dcl_resource_", UavPrefix = "dcl_uav_typed_";
    if (Mnemonic.rfind(ResourcePrefix, 0) == 0 || Mnemonic.rfind(UavPrefix, 0) == 0) {
        const bool Uav = Mnemonic.rfind(UavPrefix, 0) == 0;
        Require(Uav ? "dcl_uav_typed" : "dcl_resource");
        I.Controls = Lookup(C, DimensionNames, Mnemonic.substr((Uav ? UavPrefix : ResourcePrefix).size()), "resource dimension");
        C.SkipSpace();
        // The check ensures that the text read next begins with a parenthesis. The substr below
        // then drops the first and last character to leave the bare list.
        if (C.Peek() != '(')
            C.Fail("return types such as (float,float,float,float)");
        std::string Group = C.Mnemonic();
        I.Extra.push_back(ReturnTypeToken(C, Group.substr(1, Group.size() - 2)));
        Decl();
        return I;
    }
    const OpcodeInfo* Info = FindOpcode(std::string_view(Mnemonic));
    if (!Info || Info->Kind != OpcodeKind::Declaration)
        C.Error("unknown declaration '" + Mnemonic + "'");
    I.Opcode = Info->Opcode;
    switch (I.Opcode) {
    case Op::DclGlobalFlags:
        // A flag's bit is its position in the name table, and the search ends at the first null
        // name. Flags joined by '|' accumulate, so names at positions 0 and 3 give 9.
        do {
            const std::string Flag = C.Word("a global flag");
            uint32_t Bit = 0;
            while (GlobalFlagName(Bit) && Flag != GlobalFlagName(Bit))
                ++Bit;
            if (!GlobalFlagName(Bit))
                C.Error("unknown global flag '" + Flag + "'");
            I.Controls |= 1u << Bit;
        } while (C.Accept('|'));
        break;
    case Op::DclConstantBuffer: {
        Operand O = ParseOperand(C, Role::Declaration);
        // Here the bracketed number is the size of the buffer and not an element. Written
        // component letters are refused because the full xyzw swizzle, 0xe4, is filled in below.
        if (O.Type != Reg::ConstantBuffer || O.Components != 0)
            C.Error("dcl_constantbuffer takes cb#[size]");
        O.Components = 2;
        O.Selection = 1;
        O.Swizzle = 0xe4;
        I.Operands.push_back(O);
        C.Expect(',');
        if (C.AcceptWord("dynamicIndexed"))
            I.Controls = 1;
        else if (!C.AcceptWord("immediateIndexed"))
            C.Fail("immediateIndexed or dynamicIndexed");
        break;
    }
    case Op::DclSampler: {
        Decl();
        C.Expect(',');
        const std::string Mode = C.Word("a sampler mode");
        if (Mode == "mode_default")
            I.Controls = 0;
        else if (Mode == "mode_comparison")
            I.Controls = 1;
        else if (Mode == "mode_mono")
            I.Controls = 2;
        else
            C.Error("unknown sampler mode '" + Mode + "'");
        break;
    }
    case Op::DclUavStructured:
        Decl();
        C.Expect(',');
        I.Extra.push_back(C.Unsigned("a structure stride in bytes"));
        break;
    case Op::DclInputPs: {
        std::string Mode;
        // An interpolation mode can be several words, so words are joined by single spaces until
        // the register's 'v'. "linear noperspective v1.xy" is looked up as "linear noperspective".
        // A mode word starting with 'v' would end the loop too early.
        while (C.Peek() != 'v') {
            Mode += (Mode.empty() ? "" : " ") + C.Word("an interpolation mode");
        }
        I.Controls = Lookup(C, InterpolationNames, Mode, "interpolation mode");
        Decl();
        break;
    }
    case Op::DclInputSgv:
    case Op::DclOutputSiv:
        Decl();
        C.Expect(',');
        I.Extra.push_back(Lookup(C, TokenNameNames, C.Word("a system value name"), "system value name"));
        break;
    case Op::DclTemps:
        I.Extra.push_back(C.Unsigned("a temp register count"));
        break;
    case Op::DclThreadGroup:
        for (int K = 0; K < 3; ++K) {
            if (K)
                C.Expect(',');
            I.Extra.push_back(C.Unsigned("a thread-group size"));
        }
        break;
    default:
        Decl();
        break;
    }
    return I;
}

// Reads one instruction line up to its last operand; the caller checks that nothing follows.
// Declarations branch off before SplitMnemonic because their names and parentheses follow other
// rules.
Instruction ParseInstruction(Cursor& C)
{
    const std::string Mnemonic = C.Mnemonic();
    if (Mnemonic.rfind("dcl_", 0) == 0)
        return ParseDeclaration(C, Mnemonic);

    const ParsedMnemonic P = SplitMnemonic(Mnemonic);
    const OpcodeInfo* Info = FindOpcode(std::string_view(P.Base));
    if (!Info || Info->Kind == OpcodeKind::Declaration)
        C.Error("unknown instruction '" + Mnemonic + "'");
    Instruction I;
    I.Opcode = Info->Opcode;
    if (P.Saturate) {
        if (Info->Kind != OpcodeKind::Alu)
            C.Error("'_sat' applies to arithmetic instructions only");
        I.Controls |= 4;
    }
    // Groups are taken in a fixed order: offsets, then resource dimension, then return types. Each
    // is consumed once, and the check after these steps refuses any that are left over, such as a
    // group on a mnemonic without a matching suffix.
    size_t Group = 0;
    auto NextGroup = [&](const char* What) -> const std::string& {
        if (Group >= P.Groups.size())
            C.Error(std::string("'") + Mnemonic + "' lacks " + What);
        return P.Groups[Group++];
    };
    if (P.Offsets) {
        std::vector<std::string> V = SplitList(NextGroup("the (u,v,w) offsets"));
        if (V.size() != 3)
            C.Error("_aoffimmi takes three offsets (u,v,w)");
        // The low bits hold the token kind, and the offsets follow as 4-bit two's complement
        // values at bits 9, 13 and 17. (1,-1,0) gives 0x1e201. The range -8..7 is what four bits
        // can hold.
        uint32_t Token = 1;
        for (size_t K = 0; K < 3; ++K) {
            char* End = nullptr;
            long Offset = std::strtol(V[K].c_str(), &End, 10);
            if (V[K].empty() || *End != '\0' || Offset < -8 || Offset > 7)
                C.Error("texel offset '" + V[K] + "' is not an integer in -8..7");
            Token |= (uint32_t(Offset) & 0xf) << (9 + 4 * K);
        }
        I.Extended.push_back(Token);
    }
    if (P.Indexable) {
        std::vector<std::string> V = SplitList(NextGroup("the resource dimension"));
        // The dimension goes in from bit 6 and the stride from bit 11. A dimension code of 3 with
        // stride=16 gives 0x80c2. The limit of 4095 keeps the stride within 12 bits.
        uint32_t Token = 2 | Lookup(C, DimensionNames, V[0], "resource dimension") << 6;
        if (V.size() == 2) {
            char* End = nullptr;
            const unsigned long Stride = V[1].rfind("stride=", 0) == 0 ? std::strtoul(V[1].c_str() + 7, &End, 10) : 0;
            // End stays null when the "stride=" prefix is absent, so the first test also catches a
            // second item of another kind. The next tests refuse an empty number and trailing
            // characters.
            if (!End || End == V[1].c_str() + 7 || *End != '\0' || Stride == 0 || Stride > 0xfff)
                C.Error("expected stride=N (1..4095) after the resource dimension");
            Token |= uint32_t(Stride) << 11;
        } else if (V.size() != 1) {
            C.Error("the resource dimension group takes a dimension and an optional stride");
        }
        I.Extended.push_back(Token);
        // The return types are optional. Their token comes after the dimension token, so the order
        // of the pushes fixes the order of the extended tokens.
        if (Group < P.Groups.size())
            I.Extended.push_back(3 | ReturnTypeToken(C, P.Groups[Group++]) << 6);
    }
    if (Group != P.Groups.size())
        C.Error("unexpected parenthesised group in '" + Mnemonic + "'");
    if (!P.Trailing.empty()) {
        // Text after the last group is accepted for resinfo alone, where it selects how the result
        // is returned. Without it these control bits stay clear.
        if (I.Opcode != Op::Resinfo || (P.Trailing != "_uint" && P.Trailing != "_rcpFloat"))
            C.Error("unexpected suffix '" + P.Trailing + "'");
        I.Controls |= P.Trailing == "_uint" ? 2 : 1;
    }
    ParseOperands(C, I, *Info);
    return I;
}

// Catches register slips that would otherwise only show as wrong pictures.
void CheckRegisters(const Shader& S, const std::vector<int>& Lines, const std::string& File)
{
    // Stays 0 without dcl_temps, so the use of any r register is then an error. With dcl_temps 3,
    // r0 to r2 are accepted and r3 is refused.
    uint32_t Temps = 0;
    std::vector<std::pair<uint32_t, uint32_t>> Declared;
    for (const Instruction& I : S.Program) {
        if (I.Opcode == Op::DclTemps)
            Temps = I.Extra[0];
        const OpcodeInfo* Info = FindOpcode(I.Opcode);
        // Declarations are gathered in a pass of their own, so a register may be declared after
        // its first use. Type and first index identify it; for a constant buffer that is the slot,
        // and the element index is not compared with the declared size.
        if (Info->Kind == OpcodeKind::Declaration && !I.Operands.empty() && I.Operands[0].IndexDimension >= 1)
            Declared.emplace_back(I.Operands[0].Type, I.Operands[0].Index[0]);
    }
    for (size_t K = 0; K < S.Program.size(); ++K) {
        const Instruction& I = S.Program[K];
        const OpcodeInfo* Info = FindOpcode(I.Opcode);
        if (Info->Kind == OpcodeKind::Declaration)
            continue;
        // An empty cursor that serves only to give the error its file and line. Lines must run
        // parallel to S.Program, one entry per instruction.
        Cursor C("", Lines[K], File);
        for (const Operand& O : I.Operands) {
            if (O.Type == Reg::Temp && O.Index[0] >= Temps)
                C.Error("r" + std::to_string(O.Index[0]) + " used but dcl_temps declares " + std::to_string(Temps));
            if (O.Type == Reg::Input || O.Type == Reg::Output || O.Type == Reg::Resource || O.Type == Reg::Sampler ||
                O.Type == Reg::Uav || O.Type == Reg::ConstantBuffer)
                if (std::find_if(Declared.begin(), Declared.end(), [&](const auto& D) {
                        return D.first == O.Type && D.second == O.Index[0];
                    }) == Declared.end())
                    C.Error(std::string(RegisterName(O.Type)) + std::to_string(O.Index[0]) + " is used but not declared");
        }
    }
}

} // namespace

// The first line with content must be the version; later lines are directives or instructions. The
// register check and the mask derivation need the whole program, so they run after the loop.
Shader ParseShader(const std::string& Source, const std::string& FileName)
{
    Shader S;
    bool HaveVersion = false;
    std::vector<int> Lines;
    size_t Start = 0;
    int LineNumber = 0;
    while (Start < Source.size()) {
        size_t End = Source.find('\n', Start);
        if (End == std::string::npos)
            End = Source.size();
        // Counted before blank and comment lines are skipped, so error messages match the line
        // numbers in the source.
        ++LineNumber;
        std::string_view Line(Source.data() + Start, End - Start);
        Start = End + 1;
        if (size_t Comment = Line.find("//"); Comment != std::string_view::npos)
            Line = Line.substr(0, Comment);
        // A NUL would confuse the C string functions used later: strchr in ParseImmediate, for
        // one, would match it with the end of its character list. Comments are already cut off
        // here, so a NUL inside one is ignored.
        if (Line.find('\0') != std::string_view::npos)
            Cursor(Line, LineNumber, FileName).Error("NUL byte in source");
        Cursor C(Line, LineNumber, FileName);
        if (C.AtEnd())
            continue;
        if (!HaveVersion) {
            const std::string Version = C.Word("a shader version (vs_5_0, ps_5_0, cs_5_0)");
            if (Version == "vs_5_0")
                S.Type = ProgramType::Vertex;
            else if (Version == "ps_5_0")
                S.Type = ProgramType::Pixel;
            else if (Version == "cs_5_0")
                S.Type = ProgramType::Compute;
            else
                C.Fail("a shader version (vs_5_0, ps_5_0, cs_5_0)");
            if (!C.AtEnd())
                C.Fail("the end of the line");
            HaveVersion = true;
            continue;
        }
        if (C.Peek() == '.') {
            ParseDirective(C, S);
            continue;
        }
        Instruction I = ParseInstruction(C);
        if (!C.AtEnd())
            C.Fail("',' or the end of the line");
        I.Line = LineNumber;
        // Pushed together with the instruction, as CheckRegisters finds the line by the
        // instruction's index.
        Lines.push_back(LineNumber);
        S.Program.push_back(std::move(I));
    }
    if (!HaveVersion)
        Cursor("", std::max(LineNumber, 1), FileName).Error("no shader version line (vs_5_0, ps_5_0, cs_5_0)");
    CheckRegisters(S, Lines, FileName);
    DeriveReadWriteMasks(S);
    return S;
}

std::vector<uint8_t> Assemble(const std::string& Source, const std::string& FileName)
{
    return BuildContainer(ParseShader(Source, FileName));
}

} // namespace QRVNativeInternal::Dxbc
