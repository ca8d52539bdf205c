// JSON input through nlohmann-json's SAX parser, into the command's small tree, with bounds on
// size, depth and values, duplicate member names refused, and faults placed by line and column.
#include "read/JsonReader.h"

#include <cstdio>
#include <iterator>
#include <string>
#include <unordered_set>

#include <nlohmann/json.hpp>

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

using Sax = nlohmann::json_sax<nlohmann::json>;

// The input as nlohmann-json reads it, one byte at a time, noting how far it has read: the SAX
// events carry no position, and a fault the tree finds (depth, a name twice) needs one.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = const char&;

    CountingIterator(const char* at, size_t* read) : At(at), Read(read) {}
    reference operator*() const { return *At; }
    CountingIterator& operator++() {
        ++At;
        ++*Read;
        return *this;
    }
    bool operator==(const CountingIterator& other) const { return At == other.At; }
    bool operator!=(const CountingIterator& other) const { return At != other.At; }

private:
    const char* At;
    size_t* Read;
};

// Builds the tree from nlohmann-json's events; stops at the first bound passed or name repeated.
class TreeBuilder : public Sax {
public:
    TreeBuilder(JsonValue& root, const JsonLimits& limits, const size_t& read) : Root(root), Limits(limits), Read(read) {}

    bool null() override { return Add(JsonValue{}) != nullptr; }
    bool boolean(bool value) override {
        JsonValue item;
        item.Type = JsonValue::Kind::Boolean;
        item.Boolean = value;
        return Add(std::move(item)) != nullptr;
    }
    bool number_integer(number_integer_t value) override {
        // An integer's digits are its value's, but for the sign of "-0".
        const size_t end = NumberEnd();
        if (value == 0 && end >= 2 && Text[end - 2] == '-') return Number(-0.0, "-0");
        return Number(static_cast<double>(value), std::to_string(value));
    }
    bool number_unsigned(number_unsigned_t value) override { return Number(static_cast<double>(value), std::to_string(value)); }
    bool number_float(number_float_t value, const string_t& text) override { return Number(value, text); }
    bool string(string_t& text) override {
        JsonValue item;
        item.Type = JsonValue::Kind::String;
        item.Text = std::move(text);
        return Add(std::move(item)) != nullptr;
    }
    bool binary(binary_t&) override { return false; }  // JSON text has none
    bool start_object(std::size_t) override { return Open(JsonValue::Kind::Object); }
    bool key(string_t& name) override {
        if (!Names.back().insert(name).second) {
            // The fault is the name's opening quote: the first one before its closing quote
            // that no backslash escapes.
            size_t at = Read - 1;
            while (at > 0) {
                --at;
                size_t backslashes = 0;
                while (at >= backslashes + 1 && Text[at - backslashes - 1] == '\\') ++backslashes;
                if (Text[at] == '"' && backslashes % 2 == 0) break;
            }
            return Refuse(at, "the member name \"" + Printable(name) + "\" appears twice");
        }
        PendingName = std::move(name);
        LastEnd = Read;
        return true;
    }
    bool end_object() override { return Close(); }
    bool start_array(std::size_t) override { return Open(JsonValue::Kind::Array); }
    bool end_array() override { return Close(); }
    bool parse_error(std::size_t position, const std::string& token, const nlohmann::detail::exception& fault) override {
        NlohmannFault = fault.what();
        NlohmannToken = token;
        NlohmannId = fault.id;
        NlohmannPosition = position;
        return false;
    }

    std::string_view Text;
    // Set when the tree stopped the parse.
    bool Refused = false;
    size_t RefusedAt = 0;
    std::string RefusedMessage;
    // Where the last whole token the tree took ends.
    size_t LastEnd = 0;
    // Set when nlohmann-json found the fault.
    std::string NlohmannFault, NlohmannToken;
    int NlohmannId = 0;
    size_t NlohmannPosition = 0;

private:
    bool Number(double value, std::string text) {
        JsonValue item;
        item.Type = JsonValue::Kind::Number;
        item.Number = value;
        item.Text = std::move(text);
        return Add(std::move(item)) != nullptr;
    }

    JsonValue* Add(JsonValue&& item) {
        LastEnd = item.Is(JsonValue::Kind::Number) ? NumberEnd() : Read;
        if (++Values > Limits.MaxValues) {
            Refuse(Read - 1, "more than " + std::to_string(Limits.MaxValues) + " values");
            return nullptr;
        }
        if (Containers.empty()) {
            Root = std::move(item);
            return &Root;
        }
        JsonValue& parent = *Containers.back();
        if (parent.Is(JsonValue::Kind::Array)) {
            parent.Items.push_back(std::move(item));
            return &parent.Items.back();
        }
        parent.Members.push_back({std::move(PendingName), std::move(item)});
        return &parent.Members.back().Value;
    }

    // The containers being filled stay where they are: a parent gains no item while a child is open.
    bool Open(JsonValue::Kind kind) {
        if (Containers.size() >= Limits.MaxDepth)
            return Refuse(Read - 1, "nested deeper than " + std::to_string(Limits.MaxDepth) + " levels");
        JsonValue item;
        item.Type = kind;
        JsonValue* added = Add(std::move(item));
        if (!added) return false;
        Containers.push_back(added);
        if (kind == JsonValue::Kind::Object) Names.emplace_back();
        return true;
    }

    bool Close() {
        if (Containers.back()->Is(JsonValue::Kind::Object)) Names.pop_back();
        Containers.pop_back();
        LastEnd = Read;
        return true;
    }

    // nlohmann-json reads one byte past a number before it hands the number on, unless the text
    // ends there. At the end of the text the last byte is the number's, unless it is a digit
    // after a lone 0 (which ends a number by itself).
    size_t NumberEnd() const {
        if (Read < Text.size()) return Read - 1;
        const size_t n = Text.size();
        const auto digit = [&](size_t i) { return Text[i] >= '0' && Text[i] <= '9'; };
        if (n >= 2 && digit(n - 1) && Text[n - 2] == '0' && (n < 3 || Text[n - 3] == '-' || !(digit(n - 3) || Text[n - 3] == '.')))
            return n - 1;
        return digit(n - 1) ? n : n - 1;
    }

    bool Refuse(size_t at, std::string message) {
        Refused = true;
        RefusedAt = at;
        RefusedMessage = std::move(message);
        return false;
    }

    // A name for a message: control characters and quotes are shown as '?', long names cut.
    static std::string Printable(const std::string& name) {
        std::string out;
        for (char c : name.substr(0, 60)) out += static_cast<unsigned char>(c) < 0x20 || c == '"' ? '?' : c;
        return name.size() > 60 ? out + "…" : out;
    }

    JsonValue& Root;
    const JsonLimits& Limits;
    const size_t& Read;
    size_t Values = 0;
    std::vector<JsonValue*> Containers;
    std::vector<std::unordered_set<std::string>> Names;  // of each open object
    std::string PendingName;
};

// The line and column of a byte; the column counts UTF-8 lead bytes, so characters.
void Place(std::string_view text, size_t at, JsonError& error) {
    error.Line = 1;
    error.Column = 1;
    for (size_t i = 0; i < at && i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\n') {
            ++error.Line;
            error.Column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++error.Column;
        }
    }
}

std::string UnexpectedAt(std::string_view text, size_t at) {
    if (at >= text.size()) return "unexpected end of the document";
    const unsigned char c = static_cast<unsigned char>(text[at]);
    char message[48];
    if (c >= 0x21 && c < 0x7F) std::snprintf(message, sizeof message, "unexpected character '%c'", c);
    else std::snprintf(message, sizeof message, "unexpected byte 0x%02X", c);
    return message;
}

bool Has(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// Whether the backslash at `at` starts an escape: no backslash escapes it.
bool StartsEscape(std::string_view text, size_t at) {
    size_t before = 0;
    while (before < at && text[at - before - 1] == '\\') ++before;
    return text[at] == '\\' && before % 2 == 0;
}

// The code of the \u escape at `at`, or -1.
long EscapeCode(std::string_view text, size_t at) {
    if (text.substr(at, 2) != "\\u" || text.size() < at + 6 || !StartsEscape(text, at)) return -1;
    unsigned code = 0;
    return std::sscanf(std::string(text.substr(at + 2, 4)).c_str(), "%4x", &code) == 1 ? static_cast<long>(code) : -1;
}

// The first byte of the unpaired surrogate's escape, where nlohmann-json stopped at `at`: the
// escape there, or for a high surrogate the one just before the escape that failed to pair.
size_t SurrogateEscape(std::string_view text, size_t at) {
    size_t last = text.rfind("\\u", at);
    while (last != std::string_view::npos && last > 0 && EscapeCode(text, last) < 0) last = text.rfind("\\u", last - 1);
    if (last == std::string_view::npos) return at;
    if (last >= 6 && EscapeCode(text, last - 6) >= 0xD800 && EscapeCode(text, last - 6) <= 0xDBFF) return last - 6;
    return last;
}

// A fault inside a string or a number, in this command's words, placed where it begins; empty
// for any other fault. `at` is the byte nlohmann-json stopped at.
std::string TokenFault(std::string_view text, const std::string& what, size_t& at) {
    if (Has(what, "must be followed by U+DC00")) {
        at = SurrogateEscape(text, at);
        return "a high surrogate \\u escape without a low one after it";
    }
    if (Has(what, "ill-formed UTF-8")) {
        // Back to the lead byte of a sequence that broke off before it was whole.
        size_t lead = at;
        while (lead > 0 && (static_cast<unsigned char>(text[lead - 1]) & 0xC0) == 0x80) --lead;
        if (lead > 0) {
            const unsigned char first = static_cast<unsigned char>(text[lead - 1]);
            const size_t length = first >= 0xF0 ? 4 : first >= 0xE0 ? 3 : first >= 0xC0 ? 2 : 1;
            if (length > 1 && at - (lead - 1) < length) at = lead - 1;
        }
        return "invalid UTF-8";
    }
    if (Has(what, "invalid string") && at >= text.size()) return "unexpected end of the document inside a string";
    if (Has(what, "missing closing quote")) return "unexpected end of the document inside a string";
    if (Has(what, "control character")) return "a control character inside a string must be escaped";
    if (Has(what, "forbidden character after backslash")) {
        at = at > 0 ? at - 1 : at;
        return "invalid escape in a string";
    }
    if (Has(what, "must be followed by 4 hex digits")) return "\\u needs four hexadecimal digits";
    if (Has(what, "must follow U+D800")) {
        at = SurrogateEscape(text, at);
        return "a low surrogate \\u escape without a high one before it";
    }
    if (Has(what, "expected digit after '-'")) return "expected a digit";
    if (Has(what, "expected digit after '.'")) return "expected a digit after the decimal point";
    if (Has(what, "digit after exponent")) return "expected a digit in the exponent";
    return {};
}

// Where an object's next member name begins: after its '{', or after the ',' that follows a member.
size_t NameStart(std::string_view text, size_t lastEnd) {
    size_t at = std::min(text.find_first_not_of(" \t\r\n", lastEnd), text.size() - 1);
    if (lastEnd > 0 && text[lastEnd - 1] != '{' && text[at] == ',')
        at = std::min(text.find_first_not_of(" \t\r\n", at + 1), text.size() - 1);
    return at;
}

// nlohmann-json's fault in this command's words, placed where the fault begins, as the words
// and places were before it read our JSON. nlohmann-json counts the bytes it has read, the one
// it stopped at included; the end of its message says what the parser wanted there.
void Translate(std::string_view text, const TreeBuilder& tree, JsonError& error) {
    const std::string& what = tree.NlohmannFault;
    const size_t wanted = what.rfind("; expected ");
    const std::string expected = wanted == std::string::npos ? std::string() : what.substr(wanted + 11);
    size_t at = std::min(tree.NlohmannPosition == 0 ? 0 : tree.NlohmannPosition - 1, text.size());
    // nlohmann-json takes a NUL byte between tokens for the end of the text.
    const bool ended = Has(what, "unexpected end of input") && at >= text.size();
    const auto next = [&](size_t from) { return std::min(text.find_first_not_of(" \t\r\n", from), text.size()); };
    const auto digit = [&](size_t i) { return i < text.size() && text[i] >= '0' && text[i] <= '9'; };
    std::string message;
    if (tree.NlohmannId == 406) {  // out of range: the number it read last
        at = tree.NlohmannPosition >= tree.NlohmannToken.size() ? tree.NlohmannPosition - tree.NlohmannToken.size() : 0;
        message = "the number is too large";
    } else if (ended && expected == "string literal") {
        message = "expected a member name in double quotes";
    } else if (ended && expected == "':'") {
        message = "expected ':' after the member name";
    } else if (ended) {
        const bool blank = next(text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0) == text.size();
        message = blank ? "the document holds no value" : "unexpected end of the document";
    } else if (expected == "']'" || expected == "'}'" || expected == "':'" || expected == "end of input") {
        // After a whole value or name only a separator, a bracket or the end may follow: the
        // fault is the first byte of whatever stands there, token or not.
        at = next(tree.LastEnd);
        const bool loneZero = at == tree.LastEnd && digit(at) && at > 0 && text[at - 1] == '0' &&
                              (at < 2 || text[at - 2] == '-' || !(digit(at - 2) || text[at - 2] == '.'));
        message = loneZero              ? "a number must not start with 0"
                  : expected == "']'"   ? "expected ',' or ']' after an element"
                  : expected == "'}'"   ? "expected ',' or '}' after a member"
                  : expected == "':'"   ? "expected ':' after the member name"
                                        : "text after the value";
    } else if (const size_t name = NameStart(text, tree.LastEnd); expected == "string literal" && text[name] != '"') {
        // A name must follow '{' or ',': anything but a string is the fault, at its first byte.
        at = name;
        message = "expected a member name in double quotes";
    } else if (message = TokenFault(text, what, at); message.empty()) {
        // A value was wanted: a byte that starts none, placed at the start of a word that broke
        // off (nlohmann-json reads true, false and null until they do).
        for (const std::string_view word : {"true", "false", "null"})
            for (size_t length = word.size() - 1; length > 0; --length)
                if (at >= length && text.substr(at - length, length) == word.substr(0, length)) {
                    at -= length;
                    break;
                }
        message = UnexpectedAt(text, at);
    }
    Place(text, at, error);
    error.Message = message;
}

}  // namespace

bool ParseJson(std::string_view text, JsonValue& value, JsonError& error, const JsonLimits& limits) {
    value = JsonValue{};
    error = JsonError{};
    if (text.size() > limits.MaxBytes) {
        error.Line = error.Column = 1;
        error.Message = "the document is larger than " + std::to_string(limits.MaxBytes) + " bytes";
        return false;
    }
    size_t read = 0;
    TreeBuilder tree(value, limits, read);
    tree.Text = text;
    const CountingIterator begin(text.data(), &read), end(text.data() + text.size(), &read);
    const bool parsed = nlohmann::json::sax_parse(begin, end, &tree);
    // nlohmann-json takes a NUL byte between tokens for the end of the text.
    if (const size_t nul = text.find('\0'); parsed && nul != std::string_view::npos) {
        value = JsonValue{};
        Place(text, nul, error);
        error.Message = "text after the value";
        return false;
    }
    if (parsed) return true;
    value = JsonValue{};
    if (tree.Refused) {
        Place(text, tree.RefusedAt, error);
        error.Message = tree.RefusedMessage;
    } else {
        Translate(text, tree, error);
    }
    return false;
}

}  // namespace QorvaneCli
