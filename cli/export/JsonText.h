// JSON outputs through nlohmann-json: the tree the outputs build, their numbers, their text.
#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace QorvaneCli {

// Members keep the order they are added in, which is the order the schemas document.
using Json = nlohmann::ordered_json;

// A string member: invalid UTF-8 becomes U+FFFD.
Json JsonString(std::string_view text);

// A number the report printed, written with exactly its digits ("2500000000.0", "0.000012"), so
// that a saved report reads back as it was; null when the text is no JSON number.
Json JsonNumberText(std::string_view text);

// A computed number, written as "%.17g" writes it; null for what JSON cannot carry (NaN, infinite).
Json JsonNumber(double value);

// The document as text: two spaces a level, or on one line.
std::string JsonDocumentText(const Json& document, bool indented);

}  // namespace QorvaneCli
