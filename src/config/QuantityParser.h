// Threshold texts such as 250, 1.5G, 40MPixels/sec or 512MB, read as one number. The unit word
// is decoration; the unit of a test comes from its instrument kind.
#pragma once

#include <regex>
#include <string>
#include <unordered_map>

#include "base/Text.h"

namespace QRVNativeInternal {

class QuantityParser {
public:
    QuantityParser();
    // Never fails: text that is not a quantity reads as 0.0.
    double Parse(std::u16string_view text) const;

private:
    std::wregex UnitPattern;
    std::wregex NumberPattern;
    std::wstring Replacement;
    std::unordered_map<std::wstring, double> SuffixTable;
};

}  // namespace QRVNativeInternal
