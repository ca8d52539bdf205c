/*
 * Converts text between UTF-16, UTF-8 and wchar_t, reads numbers from the front of a text, and
 * fills or reads fixed arrays. The conversions work code point by code point, joining or splitting
 * surrogate pairs where the two forms differ. The three number readers share one scheme: skip
 * white space, take a sign, then consume digits until the first character that does not fit, so
 * trailing text is ignored. Nothing here keeps state, but case folding above ASCII follows the C
 * library's current locale.
 */
#include "base/Text.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cwctype>

namespace QRVNativeInternal {

namespace {

// The range from tab to carriage return also covers line feed, vertical tab and form feed; Unicode
// spaces such as U+00A0 do not count.
bool IsSpace(char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); }
bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Letters run on from 10 to 35. The 99 is above every base ReadLong uses, so its one comparison
// with the base also stops at punctuation.
int DigitValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return 99;
}

char16_t LowerCase(char16_t c) {
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    return static_cast<char16_t>(std::towlower(static_cast<wint_t>(c)));
}

}  // namespace

std::string ToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    AppendUtf8FromUtf16(out, text.data(), text.size());
    return out;
}

// Reserving one unit per byte is enough: a four-byte sequence yields two units and every shorter
// one yields one.
WideText FromUtf8(std::string_view text) {
    WideText out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        uint32_t cp = 0;
        if (!DecodeUtf8(text, i, cp)) {
            out.push_back(u'\xFFFD');  // one replacement per byte that starts no valid sequence
            ++i;
        } else if (cp >= 0x10000) {
            cp -= 0x10000;
            // U+1F600 leaves 0xF600 after the subtraction: the upper ten bits give 0xD83D, the
            // lower ten 0xDE00.
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

// Widens each char by itself; where char is signed, a byte above 0x7F would become a unit such as
// 0xFFE9, hence the ASCII rule.
WideText FromAscii(std::string_view text) { return WideText(text.begin(), text.end()); }

std::wstring ToWString(std::u16string_view text) {
    if constexpr (sizeof(wchar_t) == 2) {
        return std::wstring(text.begin(), text.end());
    } else {
        std::wstring out;
        out.reserve(text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            uint32_t cp = text[i];
            if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                text[i + 1] <= 0xDFFF) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
                ++i;
            }
            // A lone surrogate passes through unchanged, unlike in ToUtf8, which replaces it.
            out.push_back(static_cast<wchar_t>(cp));
        }
        return out;
    }
}

WideText FromWString(std::wstring_view text) {
    WideText out;
    out.reserve(text.size());
    for (wchar_t w : text) {
        auto cp = static_cast<uint32_t>(w);
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerCase(a[i]) != LowerCase(b[i])) return false;
    return true;
}

// Collects the accepted characters as ASCII for std::from_chars, whose decimal point is a full
// stop in any locale. A plus sign is dropped because from_chars does not accept one.
double ReadLeadingDouble(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    std::string number;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        if (text[i] == u'-') number.push_back('-');
        ++i;
    }
    size_t digits = 0;
    while (i < text.size() && IsDigit(text[i])) number.push_back(static_cast<char>(text[i++])), ++digits;
    if (i < text.size() && text[i] == u'.') {
        number.push_back('.');
        ++i;
        while (i < text.size() && IsDigit(text[i])) number.push_back(static_cast<char>(text[i++])), ++digits;
    }
    // Digits on both sides of the point count, so ".5" and "5." are numbers while "-" and "." give
    // 0.
    if (digits == 0) return 0.0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        size_t j = i + 1;
        std::string exponent = "e";
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-')) exponent.push_back(static_cast<char>(text[j++]));
        size_t expDigits = 0;
        while (j < text.size() && IsDigit(text[j])) exponent.push_back(static_cast<char>(text[j++])), ++expDigits;
        // The exponent joins only when it has digits: "2.5em" reads as 2.5.
        if (expDigits > 0) number += exponent;
    }
    double value = 0.0;
    const char* first = number.data();
    if (*first == '-') ++first;
    auto [ptr, ec] = std::from_chars(first, number.data() + number.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // strtod's answer: HUGE_VAL for overflow, 0 for underflow
        value = (number.find('e') != std::string::npos && number.find("e-") != std::string::npos)
                    ? 0.0
                    : HUGE_VAL;
    }
    (void)ptr;
    return number[0] == '-' ? -value : value;
}

int32_t ReadLeadingInt(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int64_t value = 0;
    while (i < text.size() && IsDigit(text[i])) {
        value = value * 10 + (text[i++] - u'0');
        // Holding the value at 2147483648 keeps long digit runs from overflowing, yet still lets
        // "-2147483648" reach INT32_MIN; without the minus it ends as INT32_MAX.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) value = static_cast<int64_t>(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(value);
}

std::optional<int32_t> ReadLong(std::u16string_view text) {
    size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    int base = 10;
    if (i < text.size() && text[i] == u'0') {
        // The prefix counts only with a hexadecimal digit behind it: "0x1F" gives 31, but "0x" is
        // read as octal and gives 0.
        if (i + 2 < text.size() && (text[i + 1] == u'x' || text[i + 1] == u'X') && DigitValue(text[i + 2]) < 16) {
            base = 16;
            i += 2;
        } else {
            // The zero stays unread, so it satisfies the digit check below: "010" gives 8, and
            // "08" stops at the 8 and gives 0.
            base = 8;
        }
    }
    if (i >= text.size() || DigitValue(text[i]) >= base) return std::nullopt;
    int64_t value = 0;
    while (i < text.size() && DigitValue(text[i]) < base) {
        value = value * base + DigitValue(text[i++]);
        // Unlike ReadLeadingInt, this refuses a value out of range; 2147483648 itself must pass
        // here because a minus sign may still make it valid.
        if (value > static_cast<int64_t>(INT32_MAX) + 1) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > INT32_MAX || value < INT32_MIN) return std::nullopt;
    return static_cast<int32_t>(value);
}

void CopyToFixed(QRV_WCHAR* destination, size_t capacity, std::u16string_view text) {
    // Without room for the terminator nothing is written, and capacity - 1 below cannot wrap
    // around.
    if (capacity == 0) return;
    size_t n = text.size() < capacity - 1 ? text.size() : capacity - 1;
    // Never leave half of a surrogate pair at the cut.
    if (n < text.size() && n > 0 && text[n - 1] >= 0xD800 && text[n - 1] <= 0xDBFF) --n;
    for (size_t i = 0; i < n; ++i) destination[i] = static_cast<QRV_WCHAR>(text[i]);
    // Clears the whole rest of the array, not just one terminator, so no earlier contents remain.
    for (size_t i = n; i < capacity; ++i) destination[i] = 0;
}

WideText FromFixed(const QRV_WCHAR* source, size_t capacity) {
    WideText out;
    for (size_t i = 0; i < capacity && source[i] != 0; ++i) out.push_back(static_cast<char16_t>(source[i]));
    return out;
}

}  // namespace QRVNativeInternal
