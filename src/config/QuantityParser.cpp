#include "config/QuantityParser.h"

#include <cwctype>

namespace QRVNativeInternal {

namespace {

constexpr auto kPatternFlags = std::regex::ECMAScript | std::regex::icase;

// std::regex matches by recursion, a few frames per character of `\d+`; a text of some thousand
// digits would exhaust a small thread stack. Nothing this long can be a sensible threshold, so it
// reads as "not a quantity" like any other text outside the grammar.
constexpr size_t kLongestQuantityText = 256;

}  // namespace

QuantityParser::QuantityParser()
    : UnitPattern(LR"((Pixels|Texels|Ops|Verts)?(\/sec)?$)", kPatternFlags),
      NumberPattern(LR"(((?:\+|-)?\d+(?:\.\d{1,2})?)((?:K|M|G|T)i?B?)?$)", kPatternFlags),
      SuffixTable{
          {L"kb", 1024.0},
          {L"mb", 1048576.0},
          {L"gb", 1073741824.0},
          {L"tb", 1099511627776.0},
          {L"kib", 1024.0},
          {L"mib", 1048576.0},
          {L"gib", 1073741824.0},
          {L"tib", 1099511627776.0},
          {L"k", 1e3},
          {L"m", 1e6},
          {L"g", 1e9},
          {L"t", 1e12},
      } {}

double QuantityParser::Parse(std::u16string_view text) const {
    if (text.size() > kLongestQuantityText) return 0.0;
    // The unit word is decoration: only a unit word and/or "/sec" that ends the text goes.
    const std::wstring number = std::regex_replace(ToWString(text), UnitPattern, Replacement);
    std::wsmatch match;
    if (!std::regex_match(number, match, NumberPattern)) return 0.0;
    double value = ReadLeadingDouble(FromWString(match[1].str()));
    if (match[2].matched) {
        std::wstring suffix = match[2].str();
        for (wchar_t& c : suffix) c = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(c)));
        // Ki, Mi, Gi and Ti pass the pattern but have no entry: the number stays as read.
        if (auto entry = SuffixTable.find(suffix); entry != SuffixTable.end()) value *= entry->second;
    }
    return value;
}

}  // namespace QRVNativeInternal
