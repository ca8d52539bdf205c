// UTF-8 encoding and decoding, header-only so that the command-line program shares them with the
// library without linking it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace QRVNativeInternal {

// The length of `text` without a last character that was cut short (a lead byte with fewer
// continuation bytes after it than it announces), as a fixed field cut to its size leaves it.
inline size_t WithoutCutCharacter(std::string_view text) {
    size_t lead = text.size();
    size_t continuations = 0;
    while (lead > 0 && continuations < 3 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) {
        --lead;
        ++continuations;
    }
    if (lead == 0) return text.size();
    const auto first = static_cast<unsigned char>(text[lead - 1]);
    const size_t announced = first >= 0xF0 ? 3 : first >= 0xE0 ? 2 : first >= 0xC0 ? 1 : 0;
    return announced > continuations ? lead - 1 : text.size();
}

// Appends one code point (at most U+10FFFF) in UTF-8.
inline void AppendUtf8(std::string& out, uint32_t codePoint) {
    const uint32_t cp = codePoint;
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

// Decodes one UTF-8 sequence at text[i] and moves i past it; false (i unchanged) on a malformed
// sequence: a stray or cut continuation, an overlong form, a surrogate, or beyond U+10FFFF.
inline bool DecodeUtf8(std::string_view text, size_t& i, uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra;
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
    if (i + static_cast<size_t>(extra) >= text.size()) return false;
    for (int k = 1; k <= extra; ++k) {
        const auto c = static_cast<unsigned char>(text[i + static_cast<size_t>(k)]);
        if ((c & 0xC0) != 0x80) return false;
        codePoint = (codePoint << 6) | (c & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) return false;
    i += static_cast<size_t>(extra) + 1;
    return true;
}

// Appends UTF-16 code units as UTF-8; a lone surrogate, which has no UTF-8 form, becomes U+FFFD.
template <typename Unit>
void AppendUtf8FromUtf16(std::string& out, const Unit* units, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        uint32_t cp = static_cast<uint16_t>(units[i]);
        const uint32_t next = i + 1 < count ? static_cast<uint16_t>(units[i + 1]) : 0;
        if (cp >= 0xD800 && cp <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (next - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD;
        }
        AppendUtf8(out, cp);
    }
}

}  // namespace QRVNativeInternal
