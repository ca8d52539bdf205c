// Text helpers: UTF-8 and the UTF-16 fields of the library's records, XML escaping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <qorvane/qorvane.h>

#include "base/Utf8.h"

namespace QorvaneCli {

using QRVNativeInternal::AppendUtf8;
using QRVNativeInternal::DecodeUtf8;

// A NUL-terminated UTF-16 field of a record, read up to its capacity.
std::string Utf8FromRecord(const QRV_WCHAR* text, size_t capacity);
template <size_t N>
std::string Utf8FromRecord(const QRV_WCHAR (&text)[N]) {
    return Utf8FromRecord(text, N);
}

// Writes text into a fixed UTF-16 field with its NUL; false when it is not valid UTF-8 or
// does not fit (the field is then left empty).
bool Utf16IntoRecord(std::string_view text, QRV_WCHAR* field, size_t capacity);
template <size_t N>
bool Utf16IntoRecord(std::string_view text, QRV_WCHAR (&field)[N]) {
    return Utf16IntoRecord(text, field, N);
}

// A document for scanning: UTF-16 (with or without byte-order mark) becomes UTF-8,
// anything else is returned as it is.
std::string DocumentAsUtf8(std::string_view bytes);

// Character data or attribute text for an XML document; false for characters XML 1.0
// cannot carry (control characters, invalid UTF-8).
bool EscapeXml(std::string_view text, std::string& out);

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// "0x" and eight lower-case hexadecimal digits.
std::string Hex32(uint32_t value);

// An adapter LUID as "HIGH:LOW", the way --exclude takes it back.
std::string LuidText(const QRVLuid& luid);

}  // namespace QorvaneCli

namespace QorvaneCli {

// The text with every byte that does not belong to a well-formed UTF-8 sequence replaced by
// U+FFFD, for outputs that must be valid UTF-8 whatever a saved report held.
std::string ValidUtf8(std::string_view text);

}  // namespace QorvaneCli
