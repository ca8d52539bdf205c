// A strict JSON reader for the command's own JSON, with bounds on depth and size.
#include "read/JsonReader.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <unordered_set>

namespace QorvaneCli {

const JsonValue* JsonValue::Find(std::string_view name) const {
    if (Type != Kind::Object) return nullptr;
    for (const JsonMember& member : Members)
        if (member.Name == name) return &member.Value;
    return nullptr;
}

std::string JsonError::Text() const {
    return "line " + std::to_string(Line) + ", column " + std::to_string(Column) + ": " + Message;
}

namespace {

class Parser {
public:
    Parser(std::string_view text, const JsonLimits& limits) : Text(text), Limits(limits) {}

    bool Document(JsonValue& value) {
        if (Text.size() > Limits.MaxBytes)
            return Fail("the document is larger than " + std::to_string(Limits.MaxBytes) + " bytes");
        if (Text.substr(0, 3) == "\xEF\xBB\xBF") At = 3;
        SkipSpace();
        if (At == Text.size()) return Fail("the document holds no value");
        if (!Value(value, 0)) return false;
        SkipSpace();
        if (At != Text.size()) return Fail("text after the value");
        return true;
    }

    JsonError Error;

private:
    bool Value(JsonValue& value, size_t depth) {
        if (++Values > Limits.MaxValues) return Fail("more than " + std::to_string(Limits.MaxValues) + " values");
        if (At == Text.size()) return Fail("unexpected end of the document");
        switch (Text[At]) {
            case '{': return Object(value, depth + 1);
            case '[': return Array(value, depth + 1);
            case '"':
                value.Type = JsonValue::Kind::String;
                return String(value.Text);
            case 't': return Word("true", value, JsonValue::Kind::Boolean, true);
            case 'f': return Word("false", value, JsonValue::Kind::Boolean, false);
            case 'n': return Word("null", value, JsonValue::Kind::Null, false);
            default:
                if (Text[At] == '-' || IsDigit(Text[At])) return Number(value);
                return Unexpected();
        }
    }

    bool Object(JsonValue& value, size_t depth) {
        if (depth > Limits.MaxDepth) return Fail("nested deeper than " + std::to_string(Limits.MaxDepth) + " levels");
        value.Type = JsonValue::Kind::Object;
        ++At;
        SkipSpace();
        if (Peek('}')) return ++At, true;
        std::unordered_set<std::string> names;
        for (;;) {
            if (!Peek('"')) return Fail("expected a member name in double quotes");
            const size_t nameAt = At;
            JsonMember member;
            if (!String(member.Name)) return false;
            if (!names.insert(member.Name).second) {
                At = nameAt;
                return Fail("the member name \"" + Printable(member.Name) + "\" appears twice");
            }
            SkipSpace();
            if (!Peek(':')) return Fail("expected ':' after the member name");
            ++At;
            SkipSpace();
            if (!Value(member.Value, depth)) return false;
            value.Members.push_back(std::move(member));
            SkipSpace();
            if (Peek('}')) return ++At, true;
            if (!Peek(',')) return At == Text.size() ? Fail("unexpected end of the document") : Fail("expected ',' or '}' after a member");
            ++At;
            SkipSpace();
        }
    }

    bool Array(JsonValue& value, size_t depth) {
        if (depth > Limits.MaxDepth) return Fail("nested deeper than " + std::to_string(Limits.MaxDepth) + " levels");
        value.Type = JsonValue::Kind::Array;
        ++At;
        SkipSpace();
        if (Peek(']')) return ++At, true;
        for (;;) {
            value.Items.emplace_back();
            if (!Value(value.Items.back(), depth)) return false;
            SkipSpace();
            if (Peek(']')) return ++At, true;
            if (!Peek(',')) return At == Text.size() ? Fail("unexpected end of the document") : Fail("expected ',' or ']' after an element");
            ++At;
            SkipSpace();
        }
    }

    bool Word(std::string_view word, JsonValue& value, JsonValue::Kind kind, bool truth) {
        if (Text.substr(At, word.size()) != word) return Unexpected();
        At += word.size();
        value.Type = kind;
        value.Boolean = truth;
        return true;
    }

    bool Number(JsonValue& value) {
        const size_t from = At;
        if (Peek('-')) ++At;
        const size_t integerAt = At;
        if (Peek('0')) {
            ++At;
            if (At < Text.size() && IsDigit(Text[At])) return Fail("a number must not start with 0");
        } else if (!Digits()) {
            return Fail("expected a digit");
        }
        const size_t integerDigits = At - integerAt;
        size_t fractionZeros = 0;
        bool fractionNonZero = false;
        if (Peek('.')) {
            ++At;
            const size_t fractionAt = At;
            if (!Digits()) return Fail("expected a digit after the decimal point");
            for (size_t i = fractionAt; i < At && Text[i] == '0'; ++i) ++fractionZeros;
            fractionNonZero = fractionZeros < At - fractionAt;
        }
        long long exponent = 0;
        if (Peek('e') || Peek('E')) {
            ++At;
            bool negative = false;
            if (Peek('+') || Peek('-')) negative = Text[At++] == '-';
            const size_t exponentAt = At;
            if (!Digits()) return Fail("expected a digit in the exponent");
            for (size_t i = exponentAt; i < At; ++i) exponent = std::min(exponent * 10 + (Text[i] - '0'), 100000LL);
            if (negative) exponent = -exponent;
        }
        value.Type = JsonValue::Kind::Number;
        value.Text.assign(Text.substr(from, At - from));
        const char* first = Text.data() + from;
        const char* last = Text.data() + At;
        const auto [end, status] = std::from_chars(first, last, value.Number);
        if (status == std::errc::result_out_of_range) {
            // Too small to represent reads as zero; too large is an error.
            const bool integerNonZero = !(integerDigits == 1 && Text[integerAt] == '0');
            const long long magnitude = integerNonZero ? static_cast<long long>(integerDigits) - 1 + exponent
                                                       : -static_cast<long long>(fractionZeros) - 1 + exponent;
            if ((integerNonZero || fractionNonZero) && magnitude >= 0) {
                At = from;
                return Fail("the number is too large");
            }
            value.Number = Text[from] == '-' ? -0.0 : 0.0;
        } else if (status != std::errc() || end != last) {
            At = from;
            return Fail("invalid number");
        }
        return true;
    }

    bool String(std::string& out) {
        ++At;  // the opening quote
        for (;;) {
            if (At == Text.size()) return Fail("unexpected end of the document inside a string");
            const unsigned char c = static_cast<unsigned char>(Text[At]);
            if (c == '"') return ++At, true;
            if (c < 0x20) return Fail("a control character inside a string must be escaped");
            if (c == '\\') {
                if (!Escape(out)) return false;
                continue;
            }
            if (c < 0x80) {
                out += static_cast<char>(c);
                ++At;
                continue;
            }
            const size_t length = Utf8Length(At);
            if (!length) return Fail("invalid UTF-8");
            out.append(Text.substr(At, length));
            At += length;
        }
    }

    bool Escape(std::string& out) {
        ++At;
        if (At == Text.size()) return Fail("unexpected end of the document inside a string");
        const char c = Text[At];
        const char* simple = nullptr;
        switch (c) {
            case '"': simple = "\""; break;
            case '\\': simple = "\\"; break;
            case '/': simple = "/"; break;
            case 'b': simple = "\b"; break;
            case 'f': simple = "\f"; break;
            case 'n': simple = "\n"; break;
            case 'r': simple = "\r"; break;
            case 't': simple = "\t"; break;
            case 'u': break;
            default: --At; return Fail("invalid escape in a string");
        }
        if (simple) {
            out += simple;
            ++At;
            return true;
        }
        const size_t escapeAt = At - 1;
        ++At;
        uint32_t code = 0;
        if (!Hex4(code)) return false;
        if (code >= 0xDC00 && code <= 0xDFFF) {
            At = escapeAt;
            return Fail("a low surrogate \\u escape without a high one before it");
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            uint32_t low = 0;
            if (Text.substr(At, 2) != "\\u") {
                At = escapeAt;
                return Fail("a high surrogate \\u escape without a low one after it");
            }
            At += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) {
                At = escapeAt;
                return Fail("a high surrogate \\u escape without a low one after it");
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(code, out);
        return true;
    }

    // The four hexadecimal digits of a \u escape, from At.
    bool Hex4(uint32_t& code) {
        for (int i = 0; i < 4; ++i, ++At) {
            if (At == Text.size()) return Fail("unexpected end of the document inside a string");
            const char c = Text[At];
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) return Fail("\\u needs four hexadecimal digits");
            code = code * 16 + static_cast<uint32_t>(digit);
        }
        return true;
    }

    static void AppendUtf8(uint32_t code, std::string& out) {
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }

    // The length of the well-formed UTF-8 sequence at `at` (no overlong forms, no surrogates,
    // nothing above U+10FFFF), 0 when there is none.
    size_t Utf8Length(size_t at) const {
        const auto byte = [&](size_t i) { return at + i < Text.size() ? static_cast<unsigned char>(Text[at + i]) : 0u; };
        const unsigned lead = byte(0);
        const auto tail = [&](size_t i, unsigned low = 0x80, unsigned high = 0xBF) {
            return byte(i) >= low && byte(i) <= high;
        };
        if (lead >= 0xC2 && lead <= 0xDF) return tail(1) ? 2 : 0;
        if (lead == 0xE0) return tail(1, 0xA0) && tail(2) ? 3 : 0;
        if (lead == 0xED) return tail(1, 0x80, 0x9F) && tail(2) ? 3 : 0;
        if (lead >= 0xE1 && lead <= 0xEF) return tail(1) && tail(2) ? 3 : 0;
        if (lead == 0xF0) return tail(1, 0x90) && tail(2) && tail(3) ? 4 : 0;
        if (lead >= 0xF1 && lead <= 0xF3) return tail(1) && tail(2) && tail(3) ? 4 : 0;
        if (lead == 0xF4) return tail(1, 0x80, 0x8F) && tail(2) && tail(3) ? 4 : 0;
        return 0;
    }

    bool Digits() {
        const size_t from = At;
        while (At < Text.size() && IsDigit(Text[At])) ++At;
        return At > from;
    }

    static bool IsDigit(char c) { return c >= '0' && c <= '9'; }
    bool Peek(char c) const { return At < Text.size() && Text[At] == c; }

    void SkipSpace() {
        while (At < Text.size() && (Text[At] == ' ' || Text[At] == '\t' || Text[At] == '\n' || Text[At] == '\r')) ++At;
    }

    bool Unexpected() {
        if (At == Text.size()) return Fail("unexpected end of the document");
        const unsigned char c = static_cast<unsigned char>(Text[At]);
        char text[48];
        if (c >= 0x21 && c < 0x7F) std::snprintf(text, sizeof text, "unexpected character '%c'", c);
        else std::snprintf(text, sizeof text, "unexpected byte 0x%02X", c);
        return Fail(text);
    }

    // A name for a message: control characters and quotes are shown as '?', long names cut.
    static std::string Printable(const std::string& name) {
        std::string out;
        for (char c : name.substr(0, 60)) out += static_cast<unsigned char>(c) < 0x20 || c == '"' ? '?' : c;
        return name.size() > 60 ? out + "…" : out;
    }

    // The error at the current position; the column counts UTF-8 lead bytes.
    bool Fail(const std::string& message) {
        Error.Line = 1;
        Error.Column = 1;
        for (size_t i = 0; i < At && i < Text.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(Text[i]);
            if (c == '\n') {
                ++Error.Line;
                Error.Column = 1;
            } else if ((c & 0xC0) != 0x80) {
                ++Error.Column;
            }
        }
        Error.Message = message;
        return false;
    }

    std::string_view Text;
    const JsonLimits& Limits;
    size_t At = 0;
    size_t Values = 0;
};

}  // namespace

bool ParseJson(std::string_view text, JsonValue& value, JsonError& error, const JsonLimits& limits) {
    value = JsonValue{};
    Parser parser(text, limits);
    if (parser.Document(value)) return true;
    value = JsonValue{};
    error = parser.Error;
    return false;
}

}  // namespace QorvaneCli
