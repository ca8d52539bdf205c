/*
 * Parses the lines that start with a dot and fill the parts of a Shader outside its instruction
 * list. ParseDirective picks a branch by name; the signature lines share ParseElement, and the
 * reflection lines share ParseOptions for their key=value tails. Order between lines matters:
 * .rdef creates the reflection that .binding and .cbuffer add to, and .variable joins the most
 * recent buffer. Errors leave by exception, and a new signature element or reflection entry is
 * appended only after its own fields have been read.
 */
#include "Directives.h"

#include "Opcodes.h"
#include "Syntax.h"

namespace QRVNativeInternal::Dxbc {
namespace {

// Text has already been consumed by the caller, so the error names it directly instead of using
// Fail, which would quote what follows it.
uint32_t Lookup(Cursor& C, const NameTable& Table, const std::string& Text, const char* What)
{
    uint32_t V;
    if (!Table.Find(Text, V))
        C.Error("unknown " + std::string(What) + " '" + Text + "'");
    return V;
}

// Reads the columns in the order in which PrintElement writes them; the two have to change
// together.
void ParseElement(Cursor& C, std::vector<SignatureElement>& Into, char Prefix)
{
    SignatureElement E;
    E.Line = C.LineNumber();
    E.Name = C.Word("a semantic name");
    E.SemanticIndex = C.Unsigned("a semantic index");
    if (C.AcceptWord("none")) {
        // All ones marks an element without a register, and PrintElement turns it back into
        // "none".
        E.Register = 0xffffffff;
    } else {
        if (!C.Accept(Prefix))
            C.Fail(std::string("a register ") + Prefix + "#");
        E.Register = C.Unsigned("a register number");
    }
    uint32_t Mask;
    if (!ParseMask(C.Word("a component mask"), Mask) || Mask == 0)
        C.Error("the component mask must be letters of xyzw in order");
    E.Mask = uint8_t(Mask);
    E.ComponentType = Lookup(C, ComponentTypeNames, C.Word("a component type (float, uint, int)"), "component type");
    E.SystemValue = Lookup(C, SystemValueNames, C.Word("a system value (none, position, ...)"), "system value");
    if (C.AtEnd()) {
        // Records that the mask was left out, so that it can be told apart from one given as
        // empty.
        E.ReadWriteGiven = false;
    } else {
        C.SkipSpace();
        // '-' is not a word character, so Word would refuse it; it is taken by hand as a
        // one-character mask. Unlike the component mask above, the used mask may be zero.
        std::string Used = C.Peek() == '-' ? (C.Accept('-'), std::string("-")) : C.Word("a used-components mask");
        if (!ParseMask(Used, Mask))
            C.Error("'" + Used + "' is not a component mask");
        E.ReadWriteMask = uint8_t(Mask);
    }
    Into.push_back(std::move(E));
}

// key=value options of the reflection directives.
template <typename Handler> void ParseOptions(Cursor& C, Handler&& Handle)
{
    // The handler must consume the value, because the next pass expects an option name at the
    // cursor. Options may come in any order, and with these handlers a repeated key overwrites the
    // earlier value.
    while (!C.AtEnd()) {
        const std::string Key = C.Word("an option name");
        C.Expect('=');
        Handle(Key);
    }
}

} // namespace

void ParseDirective(Cursor& C, Shader& S)
{
    C.Expect('.');
    const std::string Name = C.Word("a directive");
    if (Name == "input") {
        ParseElement(C, S.Inputs, 'v');
    } else if (Name == "output") {
        ParseElement(C, S.Outputs, 'o');
    } else if (Name == "rdef") {
        // A second emplace would discard the bindings and buffers gathered so far.
        if (S.Rdef)
            C.Error("a second .rdef");
        S.Rdef.emplace();
        // Both settings are optional and may come in either order.
        while (!C.AtEnd()) {
            if (C.AcceptWord("creator"))
                S.Rdef->Creator = C.Quoted("a quoted creator text");
            else if (C.AcceptWord("flags"))
                S.Rdef->Flags = C.Unsigned("compile flags");
            else
                C.Fail("creator or flags");
        }
    } else if (Name == "binding") {
        if (!S.Rdef)
            C.Error(".binding needs a preceding .rdef");
        ResourceBinding B;
        B.Name = C.Word("a binding name");
        B.Type = Lookup(C, BindingTypeNames, C.Word("a binding type"), "binding type");
        // The register letter follows from the type: 0 takes b, 3 takes s, 4 and 6 take u, the
        // rest t. BindingPrefix in the disassembler makes the same choice, and if the two
        // differed, printed bindings would not parse.
        const char Prefix = B.Type == 0 ? 'b' : B.Type == 3 ? 's' : (B.Type == 4 || B.Type == 6) ? 'u' : 't';
        if (!C.Accept(Prefix))
            C.Fail(std::string("register ") + Prefix + "# for this binding type");
        B.BindPoint = C.Unsigned("a register number");
        // Set before the options are parsed, so that an explicit option replaces the default.
        // Other types keep the initial values of ResourceBinding.
        if (B.Type == 2 || B.Type == 4) { // typed views: float4 texture2d unless told otherwise
            B.ReturnType = 5;
            B.Dimension = 4;
            B.Samples = 0xffffffff;
            B.Flags = 0xc;
        }
        // The sample count is read as signed because the disassembler prints it that way:
        // 0xffffffff is written as -1 and comes back as 0xffffffff.
        ParseOptions(C, [&](const std::string& Key) {
            if (Key == "return")
                B.ReturnType = Lookup(C, RdefReturnTypeNames, C.Word("a return type"), "return type");
            else if (Key == "dimension")
                B.Dimension = Lookup(C, RdefDimensionNames, C.Word("a dimension"), "dimension");
            else if (Key == "samples")
                B.Samples = C.Signed32("a sample count or stride");
            else if (Key == "count")
                B.BindCount = C.Unsigned("a register count");
            else if (Key == "flags")
                B.Flags = C.Unsigned("binding flags");
            else
                C.Error("unknown binding option '" + Key + "'");
        });
        S.Rdef->Bindings.push_back(std::move(B));
    } else if (Name == "cbuffer") {
        if (!S.Rdef)
            C.Error(".cbuffer needs a preceding .rdef");
        ConstantBuffer B;
        B.Name = C.Word("a buffer name");
        ParseOptions(C, [&](const std::string& Key) {
            if (Key == "size")
                B.Size = C.Unsigned("a size in bytes");
            else if (Key == "type")
                B.Type = Lookup(C, BufferTypeNames, C.Word("a buffer type"), "buffer type");
            else if (Key == "flags")
                B.Flags = C.Unsigned("buffer flags");
            else
                C.Error("unknown cbuffer option '" + Key + "'");
        });
        S.Rdef->Buffers.push_back(std::move(B));
    } else if (Name == "variable") {
        // Rdef is tested first, since looking at Buffers without a reflection would dereference an
        // empty optional.
        if (!S.Rdef || S.Rdef->Buffers.empty())
            C.Error(".variable needs a preceding .cbuffer");
        ConstantVariable V;
        V.Flags = 2; // used
        V.Name = C.Word("a variable name");
        ParseOptions(C, [&](const std::string& Key) {
            if (Key == "offset")
                V.Offset = C.Unsigned("a byte offset");
            else if (Key == "size")
                V.Size = C.Unsigned("a size in bytes");
            else if (Key == "type") {
                V.TypeName = C.Word("a variable type");
                if (V.TypeName != "float4x4")
                    C.Error("unsupported variable type '" + V.TypeName + "' (float4x4 is supported)");
            } else if (Key == "flags")
                V.Flags = C.Unsigned("variable flags");
            else
                C.Error("unknown variable option '" + Key + "'");
        });
        // An empty type name means that no type option was seen, as the option itself accepts only
        // float4x4.
        if (V.TypeName.empty())
            C.Error("a variable needs type=");
        // Attaches to the last buffer declared, so variables must follow their own .cbuffer line
        // and precede the next one.
        S.Rdef->Buffers.back().Variables.push_back(std::move(V));
    } else if (Name == "sfi0") {
        // Reads 32 bits, which leaves the upper half of the flags zero.
        S.FeatureFlags = C.Unsigned("feature flags");
    } else if (Name == "stat") {
        if (C.AcceptWord("raw")) {
            // At least one value is required, and each comma must be followed by another, so a
            // trailing comma is an error.
            std::vector<uint32_t> Words;
            do
                Words.push_back(C.Unsigned("a statistics value"));
            while (C.Accept(','));
            S.RawStatistics = std::move(Words);
        } else {
            S.HasStatistics = true;
        }
    } else {
        C.Error("unknown directive '." + Name + "'");
    }
    // Catches leftovers after directives that stop on their own, such as text behind the used mask
    // of a signature line or behind .stat.
    if (!C.AtEnd())
        C.Fail("the end of the line");
}

} // namespace QRVNativeInternal::Dxbc
