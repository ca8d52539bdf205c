// Wide (UTF-16) text helpers: conversions at the edges, the C runtime's number readers with their
// exact semantics, and copying into the fixed NUL-terminated arrays of the records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <qorvane/qorvane.h>

#include "base/Utf8.h"

namespace QRVNativeInternal {

using WideText = std::u16string;

std::string ToUtf8(std::u16string_view text);
WideText FromUtf8(std::string_view text);
// Text made only of ASCII characters, for literals.
WideText FromAscii(std::string_view text);
// std::regex does not take char16_t; patterns run on this form.
std::wstring ToWString(std::u16string_view text);
WideText FromWString(std::wstring_view text);

// _wcsicmp rules: compares after lower-casing each code unit.
bool EqualsIgnoreCase(std::u16string_view a, std::u16string_view b);

// _wtof: the leading decimal number (after white space), 0 when there is none.
double ReadLeadingDouble(std::u16string_view text);
// _wtoi: leading white space, an optional sign, decimal digits; 0 without digits. Saturates.
int32_t ReadLeadingInt(std::u16string_view text);
// wcstol with base 0; none when no number starts the text or it leaves the 32-bit range.
std::optional<int32_t> ReadLong(std::u16string_view text);

// Copies into a fixed array of `capacity` code units, cutting to capacity - 1 and terminating.
void CopyToFixed(QRV_WCHAR* destination, size_t capacity, std::u16string_view text);
template <size_t N>
void CopyToFixed(QRV_WCHAR (&destination)[N], std::u16string_view text) {
    CopyToFixed(destination, N, text);
}
// Reads a fixed array up to its NUL (or its end, when there is none).
WideText FromFixed(const QRV_WCHAR* source, size_t capacity);
template <size_t N>
WideText FromFixed(const QRV_WCHAR (&source)[N]) {
    return FromFixed(source, N);
}

}  // namespace QRVNativeInternal
