// In-memory form of one shader container: what the assembler builds from text and the
// disassembler reads back from bytes. Every field maps to stored bits, so the round trip is exact.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace QRVNativeInternal::Dxbc {

// A problem in an input, with the source line when there is one (0 for binary input).
class DxbcError : public std::runtime_error {
public:
    DxbcError(int Line, const std::string& Message) : std::runtime_error(Message), Line(Line) {}
    int Line;
};

enum class ProgramType : uint32_t { Pixel = 0, Vertex = 1, Compute = 5 };

struct SignatureElement {
    std::string Name;
    uint32_t SemanticIndex = 0;
    uint32_t SystemValue = 0;   // D3D_NAME
    uint32_t ComponentType = 0; // 1 uint, 2 sint, 3 float
    uint32_t Register = 0;
    uint8_t Mask = 0;
    uint8_t ReadWriteMask = 0;
    bool ReadWriteGiven = true; // false: derive it from the program's declarations
    int Line = 0;
};

// Operand token fields; only immediate-32 indices exist in the forms we support.
struct Operand {
    uint32_t Type = 0;
    uint32_t Components = 0; // token code: 0 none, 1 scalar, 2 four
    uint32_t Selection = 0;  // 0 mask, 1 swizzle, 2 select-1
    uint32_t Mask = 0;       // mask mode, bits x..w
    uint32_t Swizzle = 0xe4; // swizzle mode, 2 bits per lane
    uint32_t Select = 0;     // select-1 mode
    uint32_t IndexDimension = 0;
    std::array<uint32_t, 2> Index{};
    uint32_t Modifier = 0; // 0 none, 1 neg, 2 abs, 3 neg-abs
    std::array<uint32_t, 4> Immediate{};
};

struct Instruction {
    uint32_t Opcode = 0;
    uint32_t Controls = 0; // opcode token bits [23:11], shifted down
    std::vector<uint32_t> Extended; // extended opcode tokens without their chain bit
    std::vector<Operand> Operands;
    std::vector<uint32_t> Extra; // declaration payload dwords after the operands
    int Line = 0;
};

struct ResourceBinding {
    std::string Name;
    uint32_t Type = 0; // D3D_SHADER_INPUT_TYPE
    uint32_t ReturnType = 0;
    uint32_t Dimension = 0;
    uint32_t Samples = 0;
    uint32_t BindPoint = 0;
    uint32_t BindCount = 1;
    uint32_t Flags = 0;
};

struct ConstantVariable {
    std::string Name;
    uint32_t Offset = 0;
    uint32_t Size = 0;
    uint32_t Flags = 0;
    std::string TypeName; // one of the types Reflection.cpp knows
};

struct ConstantBuffer {
    std::string Name;
    uint32_t Size = 0;
    uint32_t Flags = 0;
    uint32_t Type = 0; // D3D_CBUFFER_TYPE
    std::vector<ConstantVariable> Variables;
};

struct Reflection {
    std::string Creator;
    uint32_t Flags = 0;
    std::vector<ResourceBinding> Bindings;
    std::vector<ConstantBuffer> Buffers;
};

struct Shader {
    ProgramType Type = ProgramType::Pixel;
    uint32_t Major = 5;
    uint32_t Minor = 0;
    std::vector<SignatureElement> Inputs;
    std::vector<SignatureElement> Outputs;
    std::vector<Instruction> Program;
    std::optional<Reflection> Rdef;
    std::optional<uint64_t> FeatureFlags;                // SFI0
    bool HasStatistics = false;                          // STAT computed from the program
    std::optional<std::vector<uint32_t>> RawStatistics;  // STAT stored verbatim
};

} // namespace QRVNativeInternal::Dxbc
