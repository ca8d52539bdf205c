// JSON outputs through nlohmann-json: numbers with the digits given, and the document's text.
#include "export/JsonText.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "text/TextUtil.h"

namespace QorvaneCli {

namespace {

// nlohmann-json writes a double in its own shortest form (1.2e-05 where the report printed
// 0.000012), so a number that must keep its digits travels through the tree as a binary value
// of this subtype, which nothing else in our documents is, and its digits replace it in the text.
constexpr std::uint64_t NumberTextSubtype = 0x4E;

// Every number text in document order; each binary value becomes a discarded one, which the
// serializer prints as "<discarded>", a text that cannot occur outside a string otherwise.
void TakeNumberTexts(Json& value, std::vector<std::string>& texts) {
    if (value.is_binary() && value.get_binary().has_subtype() && value.get_binary().subtype() == NumberTextSubtype) {
        const Json::binary_t& digits = value.get_binary();
        texts.emplace_back(digits.begin(), digits.end());
        value = Json(Json::value_t::discarded);
    } else if (value.is_structured()) {
        for (Json& item : value) TakeNumberTexts(item, texts);
    }
}

// A JSON number and nothing else: the reader's own test, without the white space around it.
bool IsJsonNumber(std::string_view text) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return !text.empty() && (text.front() == '-' || digit(text.front())) && digit(text.back()) &&
           Json::parse(text, nullptr, false).is_number();
}

}  // namespace

Json JsonString(std::string_view text) { return ValidUtf8(text); }

Json JsonNumberText(std::string_view text) {
    if (!IsJsonNumber(text)) return nullptr;
    return Json::binary(Json::binary_t::container_type(text.begin(), text.end()), NumberTextSubtype);
}

Json JsonNumber(double value) {
    if (!std::isfinite(value)) return nullptr;
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", value);
    return JsonNumberText(text);
}

std::string JsonDocumentText(const Json& document, bool indented) {
    Json tree = document;
    std::vector<std::string> texts;
    TakeNumberTexts(tree, texts);
    const std::string dumped = tree.dump(indented ? 2 : -1, ' ', false, Json::error_handler_t::replace);
    static constexpr std::string_view Placeholder = "<discarded>";
    std::string out;
    out.reserve(dumped.size());
    size_t next = 0;
    bool inString = false;
    for (size_t i = 0; i < dumped.size(); ++i) {
        const char c = dumped[i];
        if (inString) {
            out += c;
            if (c == '\\' && i + 1 < dumped.size()) out += dumped[++i];
            else if (c == '"') inString = false;
        } else if (c == '<' && next < texts.size() && dumped.compare(i, Placeholder.size(), Placeholder) == 0) {
            out += texts[next++];
            i += Placeholder.size() - 1;
        } else {
            inString = c == '"';
            out += c;
        }
    }
    return out;
}

}  // namespace QorvaneCli
