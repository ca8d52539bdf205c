// Text helpers: UTF-8 and UTF-16 record fields, XML escaping, hexadecimal and LUID texts.
#include "text/TextUtil.h"

#include <cstdio>
#include <vector>

namespace QorvaneCli {

namespace {

// Converts text between UTF-8 strings and the UTF-16 forms used by records and documents, and
// writes values as XML, hexadecimal and LUID text. Both UTF-16 readers collect 16-bit units in a
// vector and end in the same conversion here. Input that does not decode is handled in two ways:
// Utf16IntoRecord and EscapeXml fail, while ValidUtf8 puts in U+FFFD and goes on. The functions
// share no state.
std::string Utf8FromUnits(const std::vector<uint16_t>& units) {
    std::string out;
    QRVNativeInternal::AppendUtf8FromUtf16(out, units.data(), units.size());
    return out;
}

}  // namespace

std::string Utf8FromRecord(const QRV_WCHAR* text, size_t capacity) {
    std::vector<uint16_t> units;
    // Capacity is tested before the unit is read, so a field filled to its end without a NUL is
    // not read past.
    for (size_t i = 0; i < capacity && text[i] != 0; ++i) units.push_back(static_cast<uint16_t>(text[i]));
    return Utf8FromUnits(units);
}

bool Utf16IntoRecord(std::string_view text, QRV_WCHAR* field, size_t capacity) {
    std::vector<uint16_t> units;
    for (size_t i = 0; i < text.size();) {
        uint32_t cp;
        // U+0000 is refused because a reader of the field would take it for the terminator and
        // lose the rest.
        if (!DecodeUtf8(text, i, cp) || cp == 0) {
            field[0] = 0;
            return false;
        }
        // Code points above U+FFFF need a surrogate pair: U+1F600 less 0x10000 is 0xF600, which
        // gives 0xD83D and 0xDE00.
        if (cp >= 0x10000) {
            units.push_back(static_cast<uint16_t>(0xD800 + ((cp - 0x10000) >> 10)));
            units.push_back(static_cast<uint16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF)));
        } else {
            units.push_back(static_cast<uint16_t>(cp));
        }
    }
    // One unit is kept for the NUL, so a capacity of 4 holds at most three units, and a surrogate
    // pair counts as two.
    if (units.size() + 1 > capacity) {
        field[0] = 0;
        return false;
    }
    for (size_t i = 0; i < units.size(); ++i) field[i] = static_cast<QRV_WCHAR>(units[i]);
    field[units.size()] = 0;
    return true;
}

std::string DocumentAsUtf8(std::string_view bytes) {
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
        return std::string(bytes);
    }
    std::vector<uint16_t> units;
    // An odd last byte has no partner and is dropped.
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        const auto a = static_cast<unsigned char>(bytes[i]);
        const auto b = static_cast<unsigned char>(bytes[i + 1]);
        units.push_back(static_cast<uint16_t>(bigEndian ? (a << 8) | b : (b << 8) | a));
    }
    return Utf8FromUnits(units);
}

bool EscapeXml(std::string_view text, std::string& out) {
    for (size_t i = 0; i < text.size();) {
        // DecodeUtf8 moves i past the character; its start is kept so that the default case can
        // copy the original bytes.
        const size_t at = i;
        uint32_t cp;
        // On failure out keeps what was appended so far, so the caller must discard it.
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
                if (cp < 0x20 || cp == 0xFFFE || cp == 0xFFFF) return false;
                out.append(text.substr(at, i - at));
        }
    }
    return true;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    // Only A to Z are folded; bytes of non-ASCII characters must match exactly.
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

std::string LuidText(const QRVLuid& luid) {
    char buffer[32];
    // Only the low half is padded: high 0 and low 0x1234 give "0x0:0x00001234".
    std::snprintf(buffer, sizeof buffer, "0x%x:0x%08x", static_cast<uint32_t>(luid.HighPart), luid.LowPart);
    return buffer;
}

}  // namespace QorvaneCli

namespace QorvaneCli {

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The lead byte's top bits give the length, 0xE2 >> 4 being 14 and so three bytes; a stray
        // continuation byte gives 0.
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
        // The bytes C0 AF decode to 0x2F, below the two-byte minimum of 0x80, and are refused as
        // overlong.
        if (valid && (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)) valid = false;
        if (!valid) {
            out += "\xEF\xBF\xBD";
            // Only one byte is skipped, so a good character right after a broken lead byte
            // survives: E2 41 becomes U+FFFD and "A".
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace QorvaneCli
