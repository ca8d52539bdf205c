// Writing JSON text, indented or compact, for the report and the comparison.
#include "export/JsonWriter.h"

#include <cmath>
#include <cstdio>

#include "text/TextUtil.h"

namespace QorvaneCli {

// Item() runs first because the bracket is itself a value of the outer level; only then does First
// start afresh for the new one. Indented, Open('{'), Key("a"), Integer(1), Close('}') give a
// brace, a line with two spaces and "a": 1, and a closing brace on its own line.
void JsonWriter::Open(char bracket) {
    Item();
    Out += bracket;
    ++Depth;
    First = true;
}

// Depth drops first so that the bracket lines up with its opening line. An empty container keeps
// First true and prints as [] or {}. First needs no stack: the outer level now holds at least this
// value.
void JsonWriter::Close(char bracket) {
    --Depth;
    if (!First) Newline();
    Out += bracket;
    First = false;
}

void JsonWriter::Key(std::string_view name) {
    Item();
    String(name);
    Out += Indented ? ": " : ":";
    // Makes the next Item() write neither comma nor line break, so the value stays on its key's
    // line.
    AfterKey = true;
}

void JsonWriter::Text(std::string_view text) {
    Item();
    String(text);
}

void JsonWriter::Number(double value) {
    Item();
    if (!std::isfinite(value)) {
        Out += "null";
        return;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    Out += text;
}

void JsonWriter::NumberText(std::string_view text) {
    Item();
    if (IsJsonNumber(text)) Out += text;
    else Out += "null";
}

void JsonWriter::Integer(long long value) {
    Item();
    Out += std::to_string(value);
}

void JsonWriter::Boolean(bool value) {
    Item();
    Out += value ? "true" : "false";
}

void JsonWriter::Null() {
    Item();
    Out += "null";
}

bool JsonWriter::IsJsonNumber(std::string_view text) {
    size_t i = 0;
    const auto digits = [&] {
        const size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9') ++i;
        return i > from;
    };
    if (i < text.size() && text[i] == '-') ++i;
    // A leading 0 stands alone: "0.5" goes on to the fraction, while "007" stops at i = 1 and
    // fails the final length test.
    if (i < text.size() && text[i] == '0') ++i;
    else if (!digits()) return false;
    if (i < text.size() && text[i] == '.') {
        ++i;
        if (!digits()) return false;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
        if (!digits()) return false;
    }
    return i == text.size();
}

// Before every value: the comma after the one before, and the line break of indented output;
// nothing right after a key.
void JsonWriter::Item() {
    if (AfterKey) {
        AfterKey = false;
        return;
    }
    if (!First) Out += ',';
    if (Depth > 0) Newline();
    First = false;
}

void JsonWriter::Newline() {
    if (!Indented) return;
    Out += '\n';
    Out.append(static_cast<size_t>(Depth) * 2, ' ');
}

void JsonWriter::String(std::string_view raw) {
    Out += '"';
    // Unsigned, because bytes of 0x80 and above could be negative as char and would then pass the
    // test for control characters below.
    for (unsigned char c : ValidUtf8(raw)) {
        switch (c) {
            case '"': Out += "\\\""; break;
            case '\\': Out += "\\\\"; break;
            case '\n': Out += "\\n"; break;
            case '\r': Out += "\\r"; break;
            case '\t': Out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char escape[8];
                    std::snprintf(escape, sizeof escape, "\\u%04x", c);
                    Out += escape;
                } else {
                    Out += static_cast<char>(c);  // UTF-8 passes as it is
                }
        }
    }
    Out += '"';
}

}  // namespace QorvaneCli
