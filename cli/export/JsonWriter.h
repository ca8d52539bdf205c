// A small JSON writer, indented (two spaces a level) or compact: the comparison's JSON uses it,
// and so can any of the command's JSON outputs.
#pragma once

#include <string>
#include <string_view>

namespace QorvaneCli {

class JsonWriter {
public:
    explicit JsonWriter(bool indented = true) : Indented(indented) {}

    std::string Out;

    void Open(char bracket);   // '{' or '['
    void Close(char bracket);  // '}' or ']'
    void Key(std::string_view name);
    void Text(std::string_view text);  // invalid UTF-8 becomes U+FFFD
    void Number(double value);         // what JSON cannot carry (NaN, infinite) becomes null
    // A number as another program printed it; null unless it is a JSON number.
    void NumberText(std::string_view text);
    void Integer(long long value);
    void Boolean(bool value);
    void Null();

    static bool IsJsonNumber(std::string_view text);

private:
    void Item();
    void Newline();
    void String(std::string_view raw);

    bool Indented;
    int Depth = 0;
    bool First = true, AfterKey = false;
};

}  // namespace QorvaneCli
