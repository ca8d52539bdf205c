// vkd3d's DXBC front end (which also verifies the checksum) must accept every shader, and the
// SPIR-V it makes must pass spirv-val.
#include "Requirement.h"
#include "ShaderCatalogue.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

using namespace QRVNativeInternal;

namespace {

// Relies on the shell's command -v, which exits with 0 only when the name resolves; its output is
// discarded.
bool OnPath(const char* Tool)
{
    return std::system((std::string("command -v ") + Tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Returns the command's exit code, or -1 when the pipe can't be opened or the process didn't exit
// normally. Output is replaced on each call and includes stderr, so it can serve as the failure
// message.
int RunCommand(const std::string& Command, std::string& Output)
{
    Output.clear();
    FILE* Pipe = popen((Command + " 2>&1").c_str(), "r");
    if (!Pipe)
        return -1;
    char Buffer[512];
    while (fgets(Buffer, sizeof Buffer, Pipe))
        Output += Buffer;
    const int Status = pclose(Pipe);
    return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

} // namespace

TEST(ShaderValidation, Vkd3dCompilerAndSpirvValAcceptEveryShader)
{
    QRV_REQUIRE(OnPath("vkd3d-compiler") && OnPath("spirv-val"), "vkd3d-compiler and spirv-val (packages vkd3d-compiler, spirv-tools)");
    // The process id keeps test processes running at the same time out of each other's files.
    const std::filesystem::path Dir = std::filesystem::temp_directory_path() /
                                      ("qrv-shader-validation-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Dir);
    for (const NamedShader& S : ShaderCatalogue()) {
        SCOPED_TRACE(S.Name);
        const std::string Blob = (Dir / (std::string(S.Name) + ".dxbc")).string();
        const std::string Spirv = (Dir / (std::string(S.Name) + ".spv")).string();
        {
            // The enclosing scope closes the stream, so the blob is fully written before the
            // compiler opens it.
            std::ofstream Out(Blob, std::ios::binary);
            Out.write(static_cast<const char*>(S.Bytecode.Data), std::streamsize(S.Bytecode.Size));
        }
        std::string Output;
        // Fatal, because spirv-val needs the module written here. The output is then searched for
        // "err:" as well, so a logged error fails the test even with exit code 0.
        ASSERT_EQ(RunCommand("vkd3d-compiler -x dxbc-tpf -b spirv-binary -o '" + Spirv + "' '" + Blob + "'", Output), 0) << Output;
        EXPECT_EQ(Output.find("err:"), std::string::npos) << Output;
        EXPECT_EQ(RunCommand("spirv-val '" + Spirv + "'", Output), 0) << Output;
    }
    std::filesystem::remove_all(Dir);
}
