// One line of the identity text: its label, its value and a line feed, held to the 2048-code-unit
// line buffer of the text's format (2047 characters and the terminator).
#pragma once

#include <cstddef>
#include <string_view>

#include "base/Text.h"

namespace QRVNativeInternal {

constexpr size_t kIdentityLineCapacity = 2048;

// Appends label + value + "\n". A longer line loses the end of its value, never its line feed and
// never half of a surrogate pair.
void AppendIdentityLine(WideText& text, std::u16string_view label, std::u16string_view value = {});

}  // namespace QRVNativeInternal
