// A position in one source line, with errors that name file, line and what was expected.
#pragma once

#include "Shader.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace QRVNativeInternal::Dxbc {

class Cursor {
public:
    Cursor(std::string_view Text, int Line, const std::string& File) : Text(Text), Line(Line), File(File) {}

    [[noreturn]] void Fail(const std::string& Expected) const;
    [[noreturn]] void Error(const std::string& Message) const;

    void SkipSpace();
    bool AtEnd();
    bool Accept(char C);
    void Expect(char C);
    bool AcceptWord(std::string_view W); // whole word only
    std::string Word(const char* What);  // letters, digits, '_' and '$', not starting with a digit
    uint32_t Unsigned(const char* What); // decimal or 0x hex
    uint32_t Signed32(const char* What); // like Unsigned, with an optional '-', as two's complement
    std::string Quoted(const char* What);
    std::string Mnemonic();              // up to whitespace, keeping parenthesised groups whole
    char Peek();
    void Advance(size_t Count) { Position = std::min(Text.size(), Position + Count); }
    int LineNumber() const { return Line; }
    std::string_view Rest() const { return Text.substr(Position); }
    void Expected(const std::string& What) const { Fail(What); }

private:
    std::string_view Text;
    size_t Position = 0;
    int Line;
    const std::string& File;
};

} // namespace QRVNativeInternal::Dxbc
