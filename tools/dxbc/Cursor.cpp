/*
 * Scans one line of assembly text from left to right. The token readers skip leading white space,
 * and on success leave the position just after what they matched. On a mismatch the Accept
 * functions return false, having passed over white space at most, while the others throw a
 * DxbcError with file and line. The cursor keeps a view of the text and a reference to the file
 * name, so both must outlive it.
 */
#include "Cursor.h"

#include <cctype>
#include <charconv>

namespace QRVNativeInternal::Dxbc {
namespace {

bool IsWordChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) || C == '_' || C == '$'; }

} // namespace

void Cursor::Error(const std::string& Message) const
{
    throw DxbcError(Line, File + ":" + std::to_string(Line) + ": error: " + Message);
}

void Cursor::Fail(const std::string& Expected) const
{
    // Works on a copy of the view, so the position stays put. The quoted text is cut to 24
    // characters to keep the message short.
    std::string_view Found = Text.substr(Position);
    while (!Found.empty() && std::isspace(static_cast<unsigned char>(Found.front())))
        Found.remove_prefix(1);
    if (Found.size() > 24)
        Found = Found.substr(0, 24);
    Error("expected " + Expected + (Found.empty() ? ", found the end of the line" : ", found '" + std::string(Found) + "'"));
}

void Cursor::SkipSpace()
{
    while (Position < Text.size() && std::isspace(static_cast<unsigned char>(Text[Position])))
        ++Position;
}

bool Cursor::AtEnd()
{
    SkipSpace();
    return Position >= Text.size();
}

char Cursor::Peek()
{
    SkipSpace();
    // The end of the line reads as NUL, so Accept needs no bounds check of its own for ordinary
    // characters.
    return Position < Text.size() ? Text[Position] : '\0';
}

bool Cursor::Accept(char C)
{
    if (Peek() != C)
        return false;
    ++Position;
    return true;
}

void Cursor::Expect(char C)
{
    if (!Accept(C))
        Fail(std::string("'") + C + "'");
}

bool Cursor::AcceptWord(std::string_view W)
{
    SkipSpace();
    if (Text.substr(Position, W.size()) != W)
        return false;
    size_t End = Position + W.size();
    // Without this test "none" would match the start of a longer word such as "nonexistent".
    if (End < Text.size() && IsWordChar(Text[End]))
        return false;
    Position = End;
    return true;
}

std::string Cursor::Word(const char* What)
{
    SkipSpace();
    size_t Start = Position;
    // A leading digit skips the loop, which leaves Position at Start and leads to the failure
    // below.
    if (Position < Text.size() && !std::isdigit(static_cast<unsigned char>(Text[Position])))
        while (Position < Text.size() && IsWordChar(Text[Position]))
            ++Position;
    if (Position == Start)
        Fail(What);
    return std::string(Text.substr(Start, Position - Start));
}

uint32_t Cursor::Unsigned(const char* What)
{
    SkipSpace();
    const char* Begin = Text.data() + Position;
    const char* End = Text.data() + Text.size();
    int Base = 10;
    // At least one character must follow the prefix. A bare "0x" is read as decimal 0 followed by
    // 'x', which the check after the conversion rejects.
    if (End - Begin > 2 && Begin[0] == '0' && (Begin[1] == 'x' || Begin[1] == 'X')) {
        Base = 16;
        Begin += 2;
    }
    uint32_t Value = 0;
    auto Result = std::from_chars(Begin, End, Value, Base);
    // Rejects values beyond 32 bits as well as numbers that run into a word, such as "12ab".
    // Position has not moved past the number yet, so the message quotes it from its start.
    if (Result.ec != std::errc() || (Result.ptr < End && IsWordChar(*Result.ptr)))
        Fail(What);
    Position = size_t(Result.ptr - Text.data());
    return Value;
}

uint32_t Cursor::Signed32(const char* What)
{
    if (!Accept('-'))
        return Unsigned(What);
    uint32_t Magnitude = Unsigned(What);
    // The limit lets -2147483648 through, with magnitude 0x80000000. The subtraction wraps, so -1
    // gives 0xffffffff. Values without a sign may use all 32 bits.
    if (Magnitude > 0x80000000u)
        Fail(std::string(What) + " within 32 bits");
    return 0u - Magnitude;
}

std::string Cursor::Quoted(const char* What)
{
    if (!Accept('"'))
        Fail(What);
    // There is no escape character: the text ends at the next quote.
    size_t End = Text.find('"', Position);
    if (End == std::string_view::npos)
        Fail("a closing '\"'");
    std::string S(Text.substr(Position, End - Position));
    Position = End + 1;
    return S;
}

std::string Cursor::Mnemonic()
{
    SkipSpace();
    size_t Start = Position;
    // White space ends the name only outside parentheses, so "a(b, c) d" yields "a(b, c)". Printed
    // names need this, since a stride is written after a comma and a space.
    int Depth = 0;
    while (Position < Text.size()) {
        char C = Text[Position];
        if (Depth == 0 && std::isspace(static_cast<unsigned char>(C)))
            break;
        if (C == '(')
            ++Depth;
        else if (C == ')' && --Depth < 0)
            Fail("an instruction name");
        ++Position;
    }
    if (Depth != 0)
        Fail("')'");
    if (Position == Start)
        Fail("an instruction name");
    return std::string(Text.substr(Start, Position - Start));
}

} // namespace QRVNativeInternal::Dxbc
