// Source errors name the file, the line and what was expected; derived fields match the compiler's.
#include "Dxbc.h"
#include "RealBlobs.h"
#include "Requirement.h"

#include <gtest/gtest.h>

using namespace QRVNativeInternal::Dxbc;
using namespace QRVNativeInternal::Testing;

namespace {

// One source with a single expected error: Text is assembled, Line counts from 1, and Message is
// only a fragment that must occur somewhere in the error text.
struct BadSource {
    const char* Label;
    const char* Text;
    int Line;
    const char* Message;
};

const BadSource BadSources[] = {
    {"no version", "mov r0.x, r0.x\n", 1, "expected a shader version"},
    {"empty file", "// nothing\n", 1, "no shader version line"},
    {"unknown version", "gs_5_0\n", 1, "expected a shader version"},
    {"unknown instruction", "ps_5_0\nfrobnicate r0.x\n", 2, "unknown instruction 'frobnicate'"},
    {"missing comma", "ps_5_0\ndcl_temps 1\nmov r0.x r0.y\n", 3, "expected ','"},
    {"bad swizzle length", "ps_5_0\ndcl_temps 1\nmov r0.xy, r0.xy\n", 3, "1- or 4-letter swizzle"},
    {"mask out of order", "ps_5_0\ndcl_temps 1\nmov r0.yx, r0.xxxx\n", 3, "not a write mask"},
    {"undeclared temp", "ps_5_0\ndcl_temps 1\nmov r1.x, l(1.0)\n", 3, "r1 used but dcl_temps declares 1"},
    {"undeclared input", "ps_5_0\ndcl_output o0.xyzw\nmov o0.xyzw, v1.xyzw\n", 3, "v1 is used but not declared"},
    {"immediate destination", "ps_5_0\nmov l(1.0), l(1.0)\n", 2, "cannot be written"},
    {"three immediates", "ps_5_0\ndcl_temps 1\nmov r0.xyz, l(1, 2, 3)\n", 3, "one or four values"},
    {"bad float", "ps_5_0\ndcl_temps 1\nmov r0.x, l(1.2.3)\n", 3, "expected a number"},
    {"offset out of range", "ps_5_0\ndcl_temps 1\nsample_aoffimmi_indexable(9,0,0)(texture2d)(float,float,float,float) r0.xyzw, r0.xyxx, t0.xyzw, s0\n",
     3, "-8..7"},
    {"sat on resource op", "ps_5_0\ndcl_temps 1\nsample_sat r0.xyzw, r0.xyxx, t0.xyzw, s0\n", 3, "'_sat' applies"},
    {"unknown directive", "vs_5_0\n.outputs X 0 o0 xyzw float none\n", 2, "unknown directive '.outputs'"},
    {"signature register", "vs_5_0\n.input POSITION 0 o0 xyzw float none\n", 2, "expected a register v#"},
    {"signature type", "vs_5_0\n.input POSITION 0 v0 xyzw double none\n", 2, "unknown component type 'double'"},
    {"binding register", "ps_5_0\n.rdef\n.binding s sampler t0\n", 3, "expected register s#"},
    {"binding before rdef", "ps_5_0\n.binding s sampler s0\n", 2, ".binding needs a preceding .rdef"},
    {"variable type", "vs_5_0\n.rdef\n.cbuffer C size=16\n.variable v offset=0 size=16 type=float4\n", 4,
     "unsupported variable type"},
    {"trailing junk", "ps_5_0\nret ret\n", 2, "expected ',' or the end of the line"},
    {"unknown declaration", "ps_5_0\ndcl_input_foo v0.x\n", 2, "unknown declaration 'dcl_input_foo'"},
    {"bad stride", "vs_5_0\ndcl_temps 1\nld_structured_indexable(structured_buffer, stride=x)(mixed,mixed,mixed,mixed) r0.x, l(0), l(0), u0.xxxx\n",
     3, "expected stride=N"},
    {"bad interpolation", "ps_5_0\ndcl_input_ps smooth v1.xyzw\n", 2, "unknown interpolation mode 'smooth'"},
};

} // namespace

TEST(AssemblerErrors, NameFileLineAndExpectation)
{
    for (const BadSource& Case : BadSources) {
        SCOPED_TRACE(Case.Label);
        // Only DxbcError is caught. An exception of another type leaves the loop and fails the
        // whole test, while a source that assembles is recorded as a failure and the remaining
        // rows still run.
        try {
            Assemble(Case.Text, "bad.asm");
            ADD_FAILURE() << "assembled without error";
        } catch (const DxbcError& E) {
            const std::string Message = E.what();
            EXPECT_EQ(E.Line, Case.Line);
            // Searching backwards from position 0 can match only at the very start, so this is a
            // prefix test: for "missing comma" the text must begin "bad.asm:3: error: ".
            EXPECT_EQ(Message.rfind("bad.asm:" + std::to_string(Case.Line) + ": error: ", 0), 0u) << Message;
            EXPECT_NE(Message.find(Case.Message), std::string::npos) << Message;
        }
    }
}

// Leaving out the "used" column must give the masks the compiler wrote.
TEST(AssemblerDerivation, UsedMasksMatchTheCompilersForDemoBlobs)
{
    const std::vector<RealBlob> Blobs = DemoBlobs();
    QRV_REQUIRE(Blobs.size() == 5, "the five shaders of vkd3d-demos");
    for (const RealBlob& Blob : Blobs) {
        SCOPED_TRACE(Blob.Label);
        std::string Text = Disassemble(Blob.Bytes.data(), Blob.Bytes.size());
        std::string Stripped;
        size_t Start = 0;
        // Every line, the last included, has to end in '\n'. End + 1 is then the start of the next
        // line or equals Text.size(), which ends the loop.
        while (Start < Text.size()) {
            size_t End = Text.find('\n', Start);
            std::string Line = Text.substr(Start, End - Start);
            // Cuts the last column at the final space: ".input COLOR 0 v1 xyzw float none xyzw"
            // becomes ".input COLOR 0 v1 xyzw float none". The dcl_input and dcl_output lines do
            // not begin with a dot and stay whole.
            if (Line.rfind(".input", 0) == 0 || Line.rfind(".output", 0) == 0)
                Line = Line.substr(0, Line.rfind(' '));
            Stripped += Line + "\n";
            Start = End + 1;
        }
        // Compares the whole container, so a derived mask that is wrong by one bit shows up both
        // in its signature and in the checksum.
        EXPECT_EQ(Assemble(Stripped, "stripped.asm"), Blob.Bytes) << Stripped;
    }
}
