// The JSON reader and the outputs' JSON text, both through nlohmann-json: what the reader accepts,
// what it refuses and where it says the fault is; what the outputs write, it reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "export/JsonText.h"
#include "read/JsonReader.h"

using QorvaneCli::Json;
using QorvaneCli::JsonDocumentText;
using QorvaneCli::JsonError;
using QorvaneCli::JsonLimits;
using QorvaneCli::JsonNumber;
using QorvaneCli::JsonNumberText;
using QorvaneCli::JsonString;
using QorvaneCli::JsonValue;
using QorvaneCli::ParseJson;
using Kind = QorvaneCli::JsonValue::Kind;

namespace {

// A compact picture of a tree, to compare whole values in one line.
std::string Show(const JsonValue& value) {
    // Numbers are shown by their text as written and not by their value, so 1E-2 and 0.01 differ
    // here. The n and s keep the number 1 apart from the string "1".
    switch (value.Type) {
        case Kind::Null: return "null";
        case Kind::Boolean: return value.Boolean ? "true" : "false";
        case Kind::Number: return "n(" + value.Text + ")";
        case Kind::String: return "s(" + value.Text + ")";
        case Kind::Array: {
            std::string out = "[";
            // Anything beyond the opening bracket means that an item has been written, so a comma
            // is due. This works because Show does not return an empty string.
            for (const JsonValue& item : value.Items) out += (out.size() > 1 ? "," : "") + Show(item);
            return out + "]";
        }
        case Kind::Object: {
            std::string out = "{";
            // Members are shown in the order the tree holds them, so the rows below also check
            // that the reader keeps the order of the document.
            for (const auto& member : value.Members) out += (out.size() > 1 ? "," : "") + member.Name + ":" + Show(member.Value);
            return out + "}";
        }
    }
    // Reached only if Type holds none of the listed kinds.
    return "?";
}

TEST(JsonReader, AcceptsWhatJsonAllows) {
    const struct {
        // A plain C string ends at its first zero byte, so an input with such a byte belongs in a
        // table that uses std::string, as the refused inputs do.
        const char* Input;
        const char* Tree;
    } cases[] = {
        {"null", "null"},
        {" \t\r\n true \n", "true"},
        {"false", "false"},
        {"0", "n(0)"},
        {"-0.5e+3", "n(-0.5e+3)"},
        {"1E-2", "n(1E-2)"},
        {"\"\"", "s()"},
        {"\"a\\\"b\\\\c\\/d\"", "s(a\"b\\c/d)"},
        {"\"\\u00e9\\u20AC\"", "s(é€)"},
        {"\"\\ud83d\\ude00\"", "s(😀)"},  // a surrogate pair
        {"\"é€😀\"", "s(é€😀)"},           // UTF-8 as it is
        {"\xEF\xBB\xBF{}", "{}"},          // a byte order mark is skipped
        {"[]", "[]"},
        {"[1, [2, []], {}]", "[n(1),[n(2),[]],{}]"},
        {"{\"a\": 1, \"b\": {\"c\": [null]}}", "{a:n(1),b:{c:[null]}}"},
        {"{\"Extra\": {\"x\": 1}, \"Format\": \"qorvane-report\"}", "{Extra:{x:n(1)},Format:s(qorvane-report)}"},
    };
    for (const auto& row : cases) {
        JsonValue value;
        JsonError error;
        // Ends the test at the first refused row, and the message names the input and the reader's
        // reason.
        ASSERT_TRUE(ParseJson(row.Input, value, error)) << row.Input << ": " << error.Text();
        EXPECT_EQ(Show(value), row.Tree) << row.Input;
    }
}

TEST(JsonReader, NumbersAndEscapesReadExactly) {
    JsonValue value;
    JsonError error;
    ASSERT_TRUE(ParseJson("[2500000000.0, -1.5e-3, 1e-400, 123456789012345678]", value, error)) << error.Text();
    EXPECT_EQ(value.Items[0].Number, 2500000000.0);
    EXPECT_EQ(value.Items[0].Text, "2500000000.0");  // kept as written, for values shown again
    EXPECT_EQ(value.Items[1].Number, -1.5e-3);
    EXPECT_EQ(value.Items[2].Number, 0.0);  // below the smallest double: zero
    // Too large for a double to hold exactly, since that ends at 2^53. The reader must round to
    // the same nearest value as the literal here.
    EXPECT_EQ(value.Items[3].Number, 123456789012345678.0);

    // The same value object is used again, so a new document has to replace the tree of the one
    // before.
    ASSERT_TRUE(ParseJson("\"a\\u0000b\\b\\f\\n\\r\\t\"", value, error)) << error.Text();
    // The length is given because the text holds a zero byte, at which a plain C string would end.
    EXPECT_EQ(value.Text, std::string("a\0b\b\f\n\r\t", 8));

    ASSERT_TRUE(ParseJson("{\"a\": 1, \"b\": \"x\"}", value, error));
    ASSERT_NE(value.Find("b"), nullptr);
    EXPECT_EQ(value.Find("b")->Text, "x");
    EXPECT_EQ(value.Find("c"), nullptr);
    EXPECT_EQ(value.Find("a")->Find("a"), nullptr);  // no object, no members
}

TEST(JsonReader, RefusesMalformedInputWithItsPlace) {
    const struct {
        // A std::string, as the last row has a zero byte in the middle and passes its length.
        std::string Input;
        size_t Line, Column;
        const char* Message;
    } cases[] = {
        {"", 1, 1, "holds no value"},
        {"   \n ", 2, 2, "holds no value"},
        {"nul", 1, 1, "unexpected character 'n'"},
        {"True", 1, 1, "unexpected character 'T'"},
        {"[1,]", 1, 4, "unexpected character ']'"},             // no trailing commas
        {"[1 2]", 1, 4, "expected ',' or ']'"},
        {"{\"a\":1,}", 1, 8, "member name in double quotes"},
        {"{'a':1}", 1, 2, "member name in double quotes"},
        {"{\"a\" 1}", 1, 6, "expected ':'"},
        {"{\"a\":1 \"b\":2}", 1, 8, "expected ',' or '}'"},
        {"{\"a\":1,\n \"a\":2}", 2, 2, "\"a\" appears twice"},
        {"[1", 1, 3, "unexpected end"},
        {"{\"a\":", 1, 6, "unexpected end"},
        {"\"abc", 1, 5, "unexpected end of the document inside a string"},
        {"01", 1, 2, "must not start with 0"},
        {"-", 1, 2, "expected a digit"},
        {"1.", 1, 3, "after the decimal point"},
        {".5", 1, 1, "unexpected character '.'"},
        {"1e", 1, 3, "in the exponent"},
        {"+1", 1, 1, "unexpected character '+'"},
        {"NaN", 1, 1, "unexpected character 'N'"},
        {"Infinity", 1, 1, "unexpected character 'I'"},
        {"1e400", 1, 1, "too large"},
        {"-1e309", 1, 1, "too large"},
        {"[1] x", 1, 5, "text after the value"},
        {"{} {}", 1, 4, "text after the value"},
        {"// comment\n1", 1, 1, "unexpected character '/'"},
        {"\"a\tb\"", 1, 3, "control character"},
        {"\"line\nbreak\"", 1, 6, "control character"},
        {"\"\\x41\"", 1, 2, "invalid escape"},
        {"\"\\u12\"", 1, 6, "four hexadecimal digits"},
        {"\"\\u12G4\"", 1, 6, "four hexadecimal digits"},
        {"\"\\ud83d\"", 1, 2, "high surrogate"},
        {"\"\\ud83dx\"", 1, 2, "high surrogate"},
        {"\"\\ud83d\\u0041\"", 1, 2, "high surrogate"},
        {"\"\\ud83d\\uu000\"", 1, 10, "four hexadecimal digits"},
        {"\"\\ude00\"", 1, 2, "low surrogate"},
        {"\"\xC3\"", 1, 2, "invalid UTF-8"},                   // cut short
        {"\"\xC0\xAF\"", 1, 2, "invalid UTF-8"},               // overlong
        {"\"\xED\xA0\x80\"", 1, 2, "invalid UTF-8"},           // an encoded surrogate
        {"\"\xF4\x90\x80\x80\"", 1, 2, "invalid UTF-8"},       // above U+10FFFF
        {"[\"é\", \xFF]", 1, 7, "unexpected byte 0xFF"},           // columns count characters
        {std::string("[\0]", 3), 1, 2, "unexpected byte 0x00"},
    };
    for (const auto& row : cases) {
        JsonValue value;
        // The value is filled first, so that the check at the end of the loop shows that a refused
        // document clears the tree. An empty value would pass even if the reader left it alone.
        value.Type = Kind::Array;
        value.Items.resize(3);
        JsonError error;
        EXPECT_FALSE(ParseJson(row.Input, value, error)) << row.Input;
        EXPECT_EQ(error.Line, row.Line) << row.Input << ": " << error.Text();
        EXPECT_EQ(error.Column, row.Column) << row.Input << ": " << error.Text();
        EXPECT_NE(error.Message.find(row.Message), std::string::npos) << row.Input << ": " << error.Text();
        EXPECT_TRUE(value.Is(Kind::Null) && value.Items.empty()) << row.Input << ": a refused document leaves no tree";
    }
    // Checks the wording of Text alone, with a place set by hand and no parser involved.
    JsonError error;
    error.Line = 3;
    error.Column = 14;
    error.Message = "expected ',' or '}' after a member";
    EXPECT_EQ(error.Text(), "line 3, column 14: expected ',' or '}' after a member");
}

// Deep nesting, many values and large documents end in an error, never in a stack overflow or
// an exhausted memory: each bound is met where it is passed, and a document over the size bound
// is refused before any of it is read (its first byte is no JSON at all).
TEST(JsonReader, LimitsBoundAnyInput) {
    JsonLimits limits;
    const auto refused = [&](const std::string& input, const char* message) {
        JsonValue value;
        JsonError error;
        EXPECT_FALSE(ParseJson(input, value, error, limits)) << input.substr(0, 40);
        EXPECT_NE(error.Message.find(message), std::string::npos) << error.Text();
    };
    refused(std::string(100000, '['), "nested deeper than 128 levels");
    std::string objects;
    for (int i = 0; i < 100000; ++i) objects += "{\"a\":";
    refused(objects, "nested deeper than 128 levels");

    JsonValue value;
    JsonError error;
    const std::string deepest = std::string(128, '[') + std::string(128, ']');
    EXPECT_TRUE(ParseJson(deepest, value, error, limits)) << error.Text();
    EXPECT_FALSE(ParseJson("[" + deepest + "]", value, error, limits));

    std::string many = "[";
    for (int i = 0; i < 200000; ++i) many += "0,";
    many += "0]";
    limits.MaxValues = 100000;
    refused(many, "more than 100000 values");
    limits.MaxBytes = 1000;
    refused(many, "larger than 1000 bytes");
    refused("\x01" + many, "larger than 1000 bytes");
    limits.MaxBytes = many.size();
    limits.MaxValues = 1000000;
    EXPECT_TRUE(ParseJson(many, value, error, limits)) << error.Text();
    EXPECT_EQ(value.Items.size(), 200001u);

    // A repeated name is found among many distinct ones, at the repeat, with the tree it had
    // built dropped.
    limits = JsonLimits{};
    std::string members = "{";
    for (int i = 0; i < 400000; ++i) members += "\"m" + std::to_string(i) + "\":0,";
    members += "\n \"m7\":1}";
    refused(members, "\"m7\" appears twice");
    ASSERT_FALSE(ParseJson(members, value, error, limits));
    EXPECT_EQ(error.Line, 2u);
    EXPECT_EQ(error.Column, 2u);
    EXPECT_TRUE(value.Is(Kind::Null) && value.Members.empty());
}

// What the outputs write, indented or compact, the reader reads back as the same tree; numbers
// keep their digits, and what JSON cannot carry is null.
TEST(JsonReader, ReadsWhatTheOutputsWrite) {
    Json document = Json::object();
    document["text"] = JsonString("quote \" backslash \\ tab \t line \n bell \x07 é \xFF");
    document["numbers"] = {JsonNumber(2.5e9), JsonNumber(NAN), JsonNumberText("2500000000.0"), JsonNumberText("nan"),
                           JsonNumberText("0.000012"), JsonNumber(0.03), -3};
    document["empty"] = Json::object();
    document["flags"] = {true, nullptr};
    for (const bool indented : {true, false}) {
        const std::string text = JsonDocumentText(document, indented);
        JsonValue value;
        JsonError error;
        ASSERT_TRUE(ParseJson(text, value, error)) << error.Text() << "\n" << text;
        EXPECT_EQ(Show(value),
                  "{text:s(quote \" backslash \\ tab \t line \n bell \x07 é \xEF\xBF\xBD),"
                  "numbers:[n(2500000000),null,n(2500000000.0),null,n(0.000012),n(0.029999999999999999),n(-3)],"
                  "empty:{},flags:[true,null]}")
            << text;
        EXPECT_EQ(text.find('\n') != std::string::npos, indented) << text;
    }
    // The layout: two spaces a level, a space after the colon; nothing between tokens on one line.
    EXPECT_EQ(JsonDocumentText(Json{{"a", {1, "<discarded>"}}, {"b", Json::object()}}, true),
              "{\n  \"a\": [\n    1,\n    \"<discarded>\"\n  ],\n  \"b\": {}\n}");
    EXPECT_EQ(JsonDocumentText(Json{{"a", {JsonNumberText("1.50"), "x"}}}, false), "{\"a\":[1.50,\"x\"]}");
}

}  // namespace
