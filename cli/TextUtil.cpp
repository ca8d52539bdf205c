/*
 * Converts text between UTF-8, the UTF-16 fields of the library's records, document bytes and
 * escaped XML. Utf16IntoRecord and EscapeXml share one strict decoder and refuse malformed input,
 * while ValidUtf8 replaces the bad bytes and carries on. Record fields and UTF-16 documents both
 * pass through Utf8FromUnits, which turns unpaired surrogates into U+FFFD. No function keeps state
 * between calls.
 */
#include "TextUtil.h"

#include <cstdio>
#include <vector>

namespace QorvaneCli {

namespace {

// Decodes one UTF-8 sequence at text[i]; false on malformed input.
bool DecodeUtf8(std::string_view text, size_t& i, uint32_t& codePoint) {
    // The caller must ensure that i is inside the text. i moves on only on success, so after a
    // failure it still points at the offending sequence.
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra;
    // The smallest code point that needs this many bytes, used to refuse overlong forms: C0 AF
    // would decode to 0x2F, which is below 0x80.
    uint32_t minimum;
    if (lead < 0x80) {
        codePoint = lead;
        ++i;
        return true;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1, minimum = 0x80, codePoint = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2, minimum = 0x800, codePoint = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3, minimum = 0x10000, codePoint = lead & 0x07;
    } else {
        return false;
    }
    // The last continuation byte must lie inside the text. A three-byte lead at index 5 of 7 bytes
    // fails, since 5 + 2 reaches the end.
    if (i + static_cast<size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((c & 0xC0) != 0x80) return false;
        // Each continuation byte adds six bits: C3 A9 gives (3 << 6) | 0x29 = 0xE9.
        codePoint = (codePoint << 6) | (c & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    i += static_cast<size_t>(extra) + 1;
    return true;
}

}  // namespace

// Does not check the code point, so callers must pass a valid one. U+20AC takes the three-byte
// branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

static std::string Utf8FromUnits(const std::vector<uint16_t>& units) {
    std::string out;
    for (size_t i = 0; i < units.size(); ++i) {
        uint32_t cp = units[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            // The extra step of i then skips the low half.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;  // a lone surrogate
        }
        AppendUtf8(out, cp);
    }
    return out;
}

// Stops at the first zero or at the capacity, so a field filled to the end without a terminator is
// not read past.
std::string Utf8FromRecord(const QRV_WCHAR* text, size_t capacity) {
    std::vector<uint16_t> units;
    for (size_t i = 0; i < capacity && text[i] != 0; ++i) units.push_back(static_cast<uint16_t>(text[i]));
    return Utf8FromUnits(units);
}

bool Utf16IntoRecord(std::string_view text, QRV_WCHAR* field, size_t capacity) {
    // The units are gathered first and copied only when all of them fit, so the field ends up with
    // the whole text or empty, never a part. The capacity must be at least 1, since failures write
    // field[0].
    std::vector<uint16_t> units;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp;
        // An embedded zero is refused because it would end the field early for whoever reads it.
        if (!DecodeUtf8(text, i, cp) || cp == 0) {
            field[0] = 0;
            return false;
        }
        if (cp >= 0x10000) {
            // The reverse of the pairing above: 0x1F600 less 0x10000 is 0xF600, whose upper bits
            // give D83D and lower ten bits DE00.
            units.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(cp));
        }
    }
    // One unit is kept for the terminator, so a field of 128 takes at most 127 units, and a
    // character outside the basic plane uses two of them.
    if (units.size() + 1 > capacity) {
        field[0] = 0;
        return false;
    }
    for (size_t i = 0; i < units.size(); ++i) field[i] = static_cast<QRV_WCHAR>(units[i]);
    field[units.size()] = 0;
    return true;
}

std::string DocumentAsUtf8(std::string_view bytes) {
    // A byte-order mark decides first. Without one, a document that begins with "<" shows its byte
    // order by the side on which the zero byte lies.
    bool bigEndian;
    size_t start = 0;
    if (bytes.size() >= 2 && bytes[0] == '\xFF' && bytes[1] == '\xFE') {
        bigEndian = false, start = 2;
    } else if (bytes.size() >= 2 && bytes[0] == '\xFE' && bytes[1] == '\xFF') {
        bigEndian = true, start = 2;
    } else if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '\0') {
        bigEndian = false;
    } else if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] == '<') {
        bigEndian = true;
    } else {
        // Everything else is returned byte for byte, with no check that it is valid UTF-8.
        return std::string(bytes);
    }
    std::vector<uint16_t> units;
    // An odd byte at the end cannot form a unit and is dropped.
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<uint16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    return Utf8FromUnits(units);
}

bool EscapeXml(std::string_view text, std::string& out) {
    for (size_t i = 0; i < text.size();) {
        // Remembers where the character began, so that one needing no escape is copied as its
        // original bytes. Output is appended to `out`, which keeps what was written so far when
        // the function returns false.
        const size_t at = i;
        uint32_t cp;
        if (!DecodeUtf8(text, i, cp)) return false;
        switch (cp) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            // Kept as references so that the reader's line-end normalisation leaves them alone.
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default:
                // XML 1.0 does not allow these characters even as references, so the whole text is
                // refused.
                if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF) return false;
                out.append(text.substr(at, i - at));
        }
    }
    return true;
}

// Folds only the ASCII letters, independent of the locale. Other bytes must match exactly.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

std::string Hex32(uint32_t value) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%08x", value);
    return buffer;
}

}  // namespace QorvaneCli

namespace QorvaneCli {

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the length. 0 marks a byte that cannot start a sequence,
        // such as a stray continuation byte.
        const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool valid = length > 0 && i + length <= text.size();
        uint32_t code = length == 1 ? c : length == 2 ? (c & 0x1F) : length == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(text[i + k]);
            valid = (next >> 6) == 2;
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8 either.
        static constexpr uint32_t smallest[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (valid && (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)) valid = false;
        if (!valid) {
            // The bytes of U+FFFD. Only one input byte is skipped, so a good character right after
            // a broken lead survives: E2 followed by "A" gives U+FFFD and then "A".
            out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace QorvaneCli
