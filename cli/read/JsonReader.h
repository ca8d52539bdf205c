// The command's own JSON read back (reports to compare, reports to render again), parsed by
// nlohmann-json (RFC 8259, strict) into a small tree that keeps each number's digits as written.
// Bad input of any kind ends in an error naming the line and column, a member name given twice
// included, and the limits below bound the work and memory any input can cost.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace QorvaneCli {

struct JsonMember;

struct JsonValue {
    enum class Kind { Null, Boolean, Number, String, Array, Object };

    Kind Type = Kind::Null;
    bool Boolean = false;
    double Number = 0;  // finite
    std::string Text;   // a string's UTF-8 content, or a number as it was written
    std::vector<JsonValue> Items;     // an array's elements
    std::vector<JsonMember> Members;  // an object's members in document order, names unique

    bool Is(Kind kind) const { return Type == kind; }
    // The member called `name` of an object; null when absent or when this is no object.
    const JsonValue* Find(std::string_view name) const;
};

struct JsonMember {
    std::string Name;
    JsonValue Value;
};

struct JsonLimits {
    size_t MaxBytes = size_t(32) << 20;
    size_t MaxDepth = 128;        // arrays and objects nested inside each other
    size_t MaxValues = 1000000;   // every value, members' and elements' included
};

struct JsonError {
    size_t Line = 0, Column = 0;  // from 1; the column counts characters, not bytes
    std::string Message;
    // "line 3, column 14: expected ',' or '}' after a member"
    std::string Text() const;
};

// False with `error` set when `text` is not one JSON value (surrounding whitespace aside; a
// UTF-8 byte order mark is skipped) or exceeds `limits`.
bool ParseJson(std::string_view text, JsonValue& value, JsonError& error, const JsonLimits& limits = {});

}  // namespace QorvaneCli
