// Damaged containers are reported, never crash or hang the tool.
#include "Container.h"
#include "Checksum.h"
#include "Dxbc.h"

#include <gtest/gtest.h>

#include <random>

using namespace QRVNativeInternal::Dxbc;

namespace {

// Uses every chunk kind so that all decoders see the damage.
const char* FullSource = R"(vs_5_0
.input POSITION 0 v0 xyz float none
.input SV_InstanceID 0 v1 x uint instance_id
.output SV_POSITION 0 o0 xyzw float position
.rdef creator "test" flags 0x100
.binding m uav_rwstructured u0 return=mixed dimension=buffer samples=64 flags=0
.binding C cbuffer b0
.cbuffer C size=64
.variable vm offset=0 size=64 type=float4x4
.cbuffer m size=64 type=resource_bind_info
.variable $Element offset=0 size=64 type=float4x4
.sfi0 0x4
.stat
dcl_globalFlags refactoringAllowed
dcl_constantbuffer cb0[4], immediateIndexed
dcl_uav_structured u0, 64
dcl_input v0.xyz
dcl_input_sgv v1.x, instance_id
dcl_output_siv o0.xyzw, position
dcl_temps 1
ld_structured_indexable(structured_buffer, stride=64)(mixed,mixed,mixed,mixed) r0.xyzw, v1.x, l(0), u0.xyzw
mad_sat o0.xyzw, -|r0.xyzw|, cb0[0].xyzw, l(0.5, -1.0, 0x7f800000, -2)
ret
)";

} // namespace

// Assembling, disassembling and assembling again has to reach the same bytes, so the printed text
// must carry everything the container holds.
TEST(Container, FullSourceRoundTripsAndChecks)
{
    const std::vector<uint8_t> Bytes = Assemble(FullSource, "full.asm");
    const std::vector<ChunkInfo> Chunks = CheckContainer(Bytes.data(), Bytes.size());
    std::string Tags;
    for (const ChunkInfo& C : Chunks)
        Tags += C.Tag + " ";
    // The chunks have a fixed order of their own: the source gives .input before .rdef, yet RDEF
    // comes first.
    EXPECT_EQ(Tags, "RDEF ISGN OSGN SHEX SFI0 STAT ");
    const std::string Text = Disassemble(Bytes.data(), Bytes.size());
    EXPECT_EQ(Assemble(Text, "again.asm"), Bytes);
    // A literal without a decimal point is stored as integer bits, so -2 comes back as 0xfffffffe,
    // while 0.5 and -1.0 return as floats. The bits of infinity stay in hexadecimal.
    EXPECT_NE(Text.find("mad_sat o0.xyzw, -|r0.xyzw|, cb0[0].xyzw, l(0.5, -1.0, 0x7f800000, 0xfffffffe)"),
              std::string::npos)
        << Text;
}

TEST(Container, EveryTruncationIsRejected)
{
    const std::vector<uint8_t> Bytes = Assemble(FullSource, "full.asm");
    // Stops one short of the full size, which is the only valid length, and starts at 0 so that an
    // empty input is covered too.
    for (size_t Size = 0; Size < Bytes.size(); ++Size) {
        EXPECT_THROW(CheckContainer(Bytes.data(), Size), DxbcError) << Size;
        EXPECT_THROW(Disassemble(Bytes.data(), Size), DxbcError) << Size;
    }
}

TEST(Container, EveryFlippedBitIsCaughtByTheChecksumOrHeader)
{
    const std::vector<uint8_t> Bytes = Assemble(FullSource, "full.asm");
    for (size_t Bit = 0; Bit < Bytes.size() * 8; ++Bit) {
        std::vector<uint8_t> Damaged = Bytes;
        // Bit 10, for example, is mask 0x04 in byte 1. The fresh copy in each round keeps the
        // damage to exactly one bit.
        Damaged[Bit / 8] ^= uint8_t(1u << (Bit % 8));
        EXPECT_THROW(CheckContainer(Damaged.data(), Damaged.size()), DxbcError) << Bit;
    }
}

// With the checksum recomputed, damage reaches the chunk decoders, which must refuse cleanly.
TEST(Container, DecodersSurviveRandomDamageBehindAValidChecksum)
{
    const std::vector<uint8_t> Bytes = Assemble(FullSource, "full.asm");
    // The fixed seed makes each run damage the same bytes, so a failing round can be repeated.
    std::mt19937 Random(1234);
    for (int Round = 0; Round < 3000; ++Round) {
        std::vector<uint8_t> Damaged = Bytes;
        // Rounds write one to four bytes in turn. Offsets begin at 32, past the container header,
        // so its size and chunk count stay intact and the damage lands in what follows.
        for (int K = 0; K < 1 + Round % 4; ++K)
            Damaged[32 + Random() % (Damaged.size() - 32)] = uint8_t(Random());
        // Has to follow the damage and precede Disassemble; with the old checksum the input would
        // be refused before a chunk decoder saw it.
        const Checksum Sum = ComputeChecksum(Damaged.data(), Damaged.size());
        std::copy(Sum.begin(), Sum.end(), Damaged.begin() + 4);
        try {
            const std::string Text = Disassemble(Damaged.data(), Damaged.size());
            // Damage that still decodes must be shown faithfully in the text. A DxbcError from
            // either direction is an accepted outcome.
            EXPECT_EQ(Assemble(Text, "damaged.asm"), Damaged);
        } catch (const DxbcError&) {
        }
    }
}
