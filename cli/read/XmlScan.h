// A small, forgiving tokenizer for the two XML shapes this command reads itself: the profile
// names of a configuration document and the report the library writes. It never fails hard:
// on anything it does not understand it stops, and the library remains the judge of validity.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace QorvaneCli {

struct XmlToken {
    enum class Kind { Start, End, Text };
    Kind Type = Kind::Text;
    std::string Name;  // local name, prefix removed; empty for text
    std::vector<std::pair<std::string, std::string>> Attributes;  // values with references decoded
    bool SelfClosing = false;
    std::string Text;  // decoded character data of a text token

    const std::string* Attribute(std::string_view name) const;
};

class XmlScanner {
public:
    // The text must outlive the scanner.
    explicit XmlScanner(std::string_view text);

    // The next start tag, end tag or non-empty text run; false at the end or where the text
    // stops looking like XML. Comments, processing instructions and DOCTYPEs are skipped.
    bool Next(XmlToken& token);

private:
    bool ReadTag(XmlToken& token);
    bool SkipPast(std::string_view terminator);
    bool SkipDoctype();

    std::string_view Text;
    size_t Position = 0;
};

// Replaces the five predefined entities and numeric character references; unknown references stay.
std::string DecodeXmlText(std::string_view text);

}  // namespace QorvaneCli
