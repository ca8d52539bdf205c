// Test-only shaders built from blocks of the real shader sources.
#include "GpuHarness.h"

#include "Dxbc.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace QRVNativeInternal::Testing {

// An assembly error is recorded as a non-fatal failure together with the source, and the empty
// result lets the calling test stop on its own assertion.
std::vector<uint8_t> AssembleProbe(const std::string& Source)
{
    try {
        return Dxbc::Assemble(Source, "probe.asm");
    } catch (const Dxbc::DxbcError& E) {
        ADD_FAILURE() << E.what() << "\n" << Source;
        return {};
    }
}

std::string ReadShaderSource(const std::string& Name)
{
    // A file that can't be opened yields an empty string, in which ExtractBlock then finds no
    // markers.
    std::ifstream In(std::string(QRV_SHADER_SOURCE_DIR) + "/" + Name + ".asm");
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

std::string ExtractBlock(const std::string& Source, const std::string& Tag)
{
    const size_t Begin = Source.find("// begin " + Tag);
    const size_t End = Source.find("// end " + Tag);
    if (Begin == std::string::npos || End == std::string::npos || End < Begin)
        return {};
    // Starts after the newline ending the begin marker's line, so neither marker is returned.
    const size_t First = Source.find('\n', Begin) + 1;
    return Source.substr(First, End - First);
}

} // namespace QRVNativeInternal::Testing
