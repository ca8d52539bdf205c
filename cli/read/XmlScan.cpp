// A small, forgiving tokenizer for the XML the command reads itself.
#include "read/XmlScan.h"

#include <algorithm>
#include <cstdint>

#include "text/TextUtil.h"

namespace QorvaneCli {

namespace {

// Splits XML text into start tags, end tags and text, without checking that tags match.
// XmlScanner::Next advances Position, passes over comments, processing instructions and
// declarations, and leaves tags to ReadTag. Text and attribute values go through DecodeXmlText,
// while CDATA is taken as it stands. Next returns false both at the end of the text and at markup
// it cannot read.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Defined by what ends a name, so colons and the bytes of non-ASCII letters count as part of it.
bool IsNameChar(char c) {
    return !IsSpace(c) && c != '>' && c != '/' && c != '=' && c != '<' && c != '"' && c != '\'';
}

// Cuts at the last colon, so "svg:path" becomes "path" and prefixes play no part in comparisons.
std::string LocalName(std::string_view name) {
    const size_t colon = name.rfind(':');
    return std::string(colon == std::string_view::npos ? name : name.substr(colon + 1));
}

bool ParseCharacterReference(std::string_view body, uint32_t& codePoint) {
    // body is what stands between "&#" and ";".
    int base = 10;
    if (!body.empty() && (body[0] == 'x' || body[0] == 'X')) {
        base = 16;
        body.remove_prefix(1);
    }
    // Eight digits are the limit that keeps the sum within 32 bits: FFFFFFFF just fits. A lone "x"
    // leaves nothing behind and is refused.
    if (body.empty() || body.size() > 8) return false;
    uint32_t value = 0;
    for (char c : body) {
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return false;
        // For "x41" this gives 4, then 4 * 16 + 1 = 65, the letter A.
        value = value * static_cast<uint32_t>(base) + static_cast<uint32_t>(digit);
    }
    // Refuses zero, the surrogate range and values past the end of Unicode, none of which can
    // stand as a character.
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    codePoint = value;
    return true;
}

}  // namespace

// The first of several attributes with the same local name wins; null means absent. The pointer
// leads into this token and is good only until its attributes change.
const std::string* XmlToken::Attribute(std::string_view name) const {
    for (const auto& [key, value] : Attributes)
        if (key == name) return &value;
    return nullptr;
}

// Decodes in one pass and never looks at its own output again, so "&amp;lt;" yields "&lt;" and not
// "<".
std::string DecodeXmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const size_t amp = text.find('&', i);
        if (amp == std::string_view::npos) {
            out.append(text.substr(i));
            break;
        }
        out.append(text.substr(i, amp - i));
        const size_t semi = text.find(';', amp);
        // The longest reference understood, "&#x" with eight digits, has its semicolon 11 places
        // after the ampersand. With none within 12, the ampersand is plain text and scanning goes
        // on right behind it.
        if (semi == std::string_view::npos || semi - amp > 12) {
            out.push_back('&');
            i = amp + 1;
            continue;
        }
        const std::string_view name = text.substr(amp + 1, semi - amp - 1);
        uint32_t codePoint = 0;
        if (name == "lt") out.push_back('<');
        else if (name == "gt") out.push_back('>');
        else if (name == "amp") out.push_back('&');
        else if (name == "quot") out.push_back('"');
        else if (name == "apos") out.push_back('\'');
        else if (!name.empty() && name[0] == '#' && ParseCharacterReference(name.substr(1), codePoint))
            AppendUtf8(out, codePoint);
        else {
            // An unknown or invalid reference is kept as written, so "&nbsp;" comes out unchanged.
            out.append(text.substr(amp, semi - amp + 1));
        }
        i = semi + 1;
    }
    return out;
}

XmlScanner::XmlScanner(std::string_view text) : Text(text) {
    if (Text.substr(0, 3) == "\xEF\xBB\xBF") Position = 3;
}

// Leaves Position where it was when the terminator is missing.
bool XmlScanner::SkipPast(std::string_view terminator) {
    const size_t end = Text.find(terminator, Position);
    if (end == std::string_view::npos) return false;
    Position = end + terminator.size();
    return true;
}

bool XmlScanner::SkipDoctype() {
    // An internal subset may hold '>' inside brackets and quotes.
    int depth = 0;
    char quote = 0;
    for (; Position < Text.size(); ++Position) {
        const char c = Text[Position];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '[') {
            ++depth;
        } else if (c == ']') {
            // A stray ']' must not take the depth below zero, or the closing '>' would no longer
            // be seen at depth 0.
            if (depth > 0) --depth;
        } else if (c == '>' && depth == 0) {
            ++Position;
            return true;
        }
    }
    return false;
}

bool XmlScanner::Next(XmlToken& token) {
    while (Position < Text.size()) {
        if (Text[Position] != '<') {
            // Without a further '<' find returns npos, which min turns into the end of the text.
            const size_t end = std::min(Text.find('<', Position), Text.size());
            const std::string_view raw = Text.substr(Position, end - Position);
            Position = end;
            bool blank = true;
            for (char c : raw)
                if (!IsSpace(c)) blank = false;
            // White space between tags gives no token. The test is on the raw text, so a space
            // written as "&#32;" is still returned.
            if (blank) continue;
            token = XmlToken{};
            token.Text = DecodeXmlText(raw);
            return true;
        }
        const std::string_view rest = Text.substr(Position);
        // Comments and CDATA have to be tested before the general "<!", which would match them too
        // and treat them as a doctype.
        if (rest.substr(0, 4) == "<!--") {
            if (!SkipPast("-->")) return false;
        } else if (rest.substr(0, 9) == "<![CDATA[") {
            const size_t start = Position + 9;
            const size_t end = Text.find("]]>", start);
            if (end == std::string_view::npos) return false;
            Position = end + 3;
            token = XmlToken{};
            token.Text = std::string(Text.substr(start, end - start));
            // An empty section is passed over, but one of white space only is returned, unlike
            // blank text outside CDATA.
            if (!token.Text.empty()) return true;
        } else if (rest.substr(0, 2) == "<?") {
            if (!SkipPast("?>")) return false;
        } else if (rest.substr(0, 2) == "<!") {
            if (!SkipDoctype()) return false;
        } else {
            return ReadTag(token);
        }
    }
    return false;
}

// Works on a local index and moves Position only when the tag is complete, so after a failure the
// next call meets the same tag and fails again.
bool XmlScanner::ReadTag(XmlToken& token) {
    token = XmlToken{};
    size_t i = Position + 1;
    token.Type = XmlToken::Kind::Start;
    if (i < Text.size() && Text[i] == '/') {
        token.Type = XmlToken::Kind::End;
        ++i;
    }
    const size_t nameStart = i;
    while (i < Text.size() && IsNameChar(Text[i])) ++i;
    if (i == nameStart) return false;
    token.Name = LocalName(Text.substr(nameStart, i - nameStart));

    for (;;) {
        while (i < Text.size() && IsSpace(Text[i])) ++i;
        if (i >= Text.size()) return false;
        if (Text[i] == '>') {
            Position = i + 1;
            return true;
        }
        if (Text[i] == '/' && i + 1 < Text.size() && Text[i + 1] == '>') {
            token.SelfClosing = true;
            Position = i + 2;
            return true;
        }
        // An end tag may hold nothing but white space after its name.
        if (token.Type == XmlToken::Kind::End) return false;
        const size_t keyStart = i;
        while (i < Text.size() && IsNameChar(Text[i])) ++i;
        if (i == keyStart) return false;
        const std::string key = LocalName(Text.substr(keyStart, i - keyStart));
        while (i < Text.size() && IsSpace(Text[i])) ++i;
        if (i >= Text.size() || Text[i] != '=') return false;
        ++i;
        while (i < Text.size() && IsSpace(Text[i])) ++i;
        if (i >= Text.size() || (Text[i] != '"' && Text[i] != '\'')) return false;
        const char quote = Text[i++];
        // The value runs to the same kind of quote that opened it, so '>' and the other quote may
        // stand inside.
        const size_t valueEnd = Text.find(quote, i);
        if (valueEnd == std::string_view::npos) return false;
        token.Attributes.emplace_back(key, DecodeXmlText(Text.substr(i, valueEnd - i)));
        i = valueEnd + 1;
    }
}

}  // namespace QorvaneCli
