// The embedded shaders: well-formed containers, built from the committed sources, with the chunk
// set, bindings and thread-group size the users rely on.
#include "Container.h"
#include "Dxbc.h"
#include "ShaderCatalogue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Dxbc;

namespace {

// Checks the embedded shader table against expectations written here and against the committed
// assembly sources, without using a GPU. One test pins the names and their order. The other two
// copy each blob into a vector, so that it can be compared whole and passed on as pointer and
// size. Of these, one ties the blob to its source and its own listing byte for byte, and the other
// parses it and compares bindings, stage, thread-group size and first output name with the tables
// here.
std::vector<uint8_t> Bytes(const ShaderBytecode& B)
{
    const auto* P = static_cast<const uint8_t*>(B.Data);
    return std::vector<uint8_t>(P, P + B.Size);
}

std::string ReadSource(const std::string& Name)
{
    // A file that cannot be opened gives an empty string, not an error, so a wrong source
    // directory only shows up in the caller's comparison.
    std::ifstream In(std::string(QRV_SHADER_SOURCE_DIR) + "/" + Name + ".asm");
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

// name:type:register for every RDEF binding, as each user's root signature expects them.
const std::map<std::string, std::string> ExpectedBindings = {
    {"BlitFilterPS", "linearSampler:3:0 txSource:2:0"},
    {"BlurHorizontalCS", "linearClamp:3:0 g_texIn:2:0 g_texOut:4:0"},
    {"BlurVerticalCS", "linearClamp:3:0 g_texIn:2:0 g_texOut:4:0"},
    {"MsaaTexturedPS", "linearClamp:3:0 g_tex0:2:0"},
    {"ShadowCasterVS", "m:6:0 GlobalConstantBuffer:0:0"},
    {"TextureFetchPS", "linearClamp:3:0 pointClamp:3:1 linearWrap:3:2 aniso:3:3 g_tex0:2:0 g_tex1:2:1 g_tex2:2:2 "
                       "g_tex3:2:3 g_tex4:2:4 g_tex5:2:5 g_tex6:2:6 g_tex7:2:7"},
};

} // namespace

TEST(ShaderCatalogue, HoldsTheNineteenInOrder)
{
    std::string Names;
    for (const NamedShader& S : ShaderCatalogue())
        Names += std::string(S.Name) + " ";
    EXPECT_EQ(Names, "SpriteVS SmileyPS RippleVS RipplePS BundleTriangleVS BundleColorPS BlitVS BlitFilterPS "
                     "BlurHorizontalCS BlurVerticalCS MsaaQuadVS MsaaTexturedPS FillVS FillColorPS ShadowCasterVS "
                     "TextureFetchVS TextureFetchPS VertexDeformVS VertexColorPS ");
    // Compares pointers, not contents: the accessor and entry 1 of the table must refer to the
    // same storage.
    EXPECT_EQ(Shaders::SmileyPS().Data, ShaderCatalogue()[1].Bytecode.Data);
}

TEST(ShaderCatalogue, EveryBlobIsAValidContainerBuiltFromItsSource)
{
    for (const NamedShader& S : ShaderCatalogue()) {
        SCOPED_TRACE(S.Name);
        const std::vector<uint8_t> Blob = Bytes(S.Bytecode);
        std::vector<ChunkInfo> Chunks;
        // Chunks is declared outside because the macro runs its statement in a scope of its own. A
        // throw ends the test, so the later checks only see blobs that passed.
        ASSERT_NO_THROW(Chunks = CheckContainer(Blob.data(), Blob.size()));
        std::string Tags;
        for (const ChunkInfo& C : Chunks)
            Tags += C.Tag + " ";
        // The tags are compared in file order, each followed by a space, hence the trailing space
        // in both strings. Only ShadowCasterVS carries SFI0.
        EXPECT_EQ(Tags, std::string(S.Name) == "ShadowCasterVS" ? "RDEF ISGN OSGN SHEX SFI0 STAT "
                                                                : "RDEF ISGN OSGN SHEX STAT ");
        EXPECT_EQ(Assemble(ReadSource(S.Name), std::string(S.Name) + ".asm"), Blob) << "embedded blob is stale";
        // The listing of any of them reassembles to the same bytes.
        std::string Text;
        ASSERT_NO_THROW(Text = Disassemble(Blob.data(), Blob.size()));
        EXPECT_EQ(Assemble(Text, "listing.asm"), Blob);
    }
}

TEST(ShaderCatalogue, BindingsAndThreadGroupsAreThoseTheUsersExpect)
{
    for (const NamedShader& S : ShaderCatalogue()) {
        SCOPED_TRACE(S.Name);
        const std::vector<uint8_t> Blob = Bytes(S.Bytecode);
        const Shader Parsed = ReadContainer(Blob.data(), Blob.size());
        ASSERT_TRUE(Parsed.Rdef.has_value());
        std::string Bindings;
        for (const ResourceBinding& B : Parsed.Rdef->Bindings)
            Bindings += (Bindings.empty() ? "" : " ") + B.Name + ":" + std::to_string(B.Type) + ":" +
                        std::to_string(B.BindPoint);
        // A shader without a table entry, such as FillVS, must have no bindings at all. The
        // strings follow RDEF order, so reordered bindings fail too.
        auto Expected = ExpectedBindings.find(S.Name);
        EXPECT_EQ(Bindings, Expected == ExpectedBindings.end() ? "" : Expected->second);

        const std::string Name = S.Name;
        const std::string Stage = Name.substr(Name.size() - 2);
        // The last two letters of the name choose the expected value: VS 1, PS 0, otherwise 5 for
        // the CS pair.
        EXPECT_EQ(uint32_t(Parsed.Type), Stage == "VS" ? 1u : Stage == "PS" ? 0u : 5u);
        if (Stage == "CS") {
            bool Found = false;
            for (const Instruction& I : Parsed.Program)
                if (I.Opcode == 0x9b) {
                    Found = true;
                    EXPECT_EQ(I.Extra, (std::vector<uint32_t>{8, 8, 1}));
                }
            // Without Found, a program lacking the 0x9b instruction would pass, because the loop
            // would compare nothing.
            EXPECT_TRUE(Found);
        }
        if (Stage == "PS") {
            // The comparison is case-sensitive, and at(0) throws when a pixel shader declares no
            // outputs.
            EXPECT_EQ(Parsed.Outputs.at(0).Name, Name == "BundleColorPS" ? "SV_Target" : "SV_TARGET");
        }
    }
}
