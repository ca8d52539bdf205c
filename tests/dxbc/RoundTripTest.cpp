// Disassembling compiler-made blobs and assembling the text again must give the same bytes.
#include "Container.h"
#include "Dxbc.h"
#include "RealBlobs.h"
#include "Requirement.h"

#include <gtest/gtest.h>

using namespace QRVNativeInternal::Dxbc;
using namespace QRVNativeInternal::Testing;

TEST(RealBlobRoundTrip, AllFiveDemoBlobsReassembleByteIdentical)
{
    const std::vector<RealBlob> Blobs = DemoBlobs();
    QRV_REQUIRE(Blobs.size() == 5, "the five shaders of vkd3d-triangle and vkd3d-gears (package vkd3d-demos)");
    for (const RealBlob& Blob : Blobs) {
        // Puts the program and offset into each failure message. The ASSERT steps end the test
        // because later steps need their results; a mere difference in bytes is recorded and the
        // next blob still runs.
        SCOPED_TRACE(Blob.Label);
        // The stored checksum is the compiler's, so this checks our hash against it.
        ASSERT_NO_THROW(CheckContainer(Blob.Bytes.data(), Blob.Bytes.size()));
        std::string Text;
        // Reading and printing are called separately here, where the other tests go through
        // Disassemble.
        ASSERT_NO_THROW(Text = PrintShader(ReadContainer(Blob.Bytes.data(), Blob.Bytes.size())));
        std::vector<uint8_t> Again;
        ASSERT_NO_THROW(Again = Assemble(Text, Blob.Label + ".asm")) << Text;
        EXPECT_EQ(Again, Blob.Bytes) << Text;
    }
}

TEST(RealBlobRoundTrip, ListingShowsSignaturesAndProgram)
{
    // Blobs come in order of file offset, so Blobs[0] is the first one in the program, a pixel
    // shader.
    const std::vector<RealBlob> Blobs = ExtractBlobs("/usr/bin/vkd3d-triangle");
    QRV_REQUIRE(!Blobs.empty(), "/usr/bin/vkd3d-triangle (package vkd3d-demos)");
    const std::string Text = Disassemble(Blobs[0].Bytes.data(), Blobs[0].Bytes.size());
    // The last column of an .input line is the mask of components the program reads: "-" for
    // SV_POSITION, which no instruction touches, and xyzw for COLOR, which the mov reads through
    // v1.
    EXPECT_EQ(Text, "ps_5_0\n"
                    ".input SV_POSITION 0 v0 xyzw float position -\n"
                    ".input COLOR 0 v1 xyzw float none xyzw\n"
                    ".output SV_TARGET 0 o0 xyzw float none -\n"
                    "dcl_globalFlags refactoringAllowed\n"
                    "dcl_input_ps linear v1.xyzw\n"
                    "dcl_output o0.xyzw\n"
                    "mov o0.xyzw, v1.xyzw\n"
                    "ret\n");
}
