// The unit of a quantity the report printed, read back from its text.
#include "text/UnitText.h"

#include "text/Quantities.h"

#include <cctype>

#include "base/UnitTexts.h"

namespace QorvaneCli {

// Recognises the unit at the end of a printed quantity and uses that to put a space before it. The
// digit required before the suffix keeps "Pixels/sec" from matching "2.50GPixels/sec", whose
// prefix must be part of the match.
bool UnitOfQuantityText(std::string_view text, QuantityUnit& unit) {
    for (const QRVNativeInternal::UnitTextRow& row : QRVNativeInternal::kUnitTexts) {
        double step = 1;
        for (const char* candidate : row.Texts) {
            const std::string_view suffix = candidate;
            if (text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix &&
                std::isdigit(static_cast<unsigned char>(text[text.size() - suffix.size() - 1]))) {
                unit = {row.Kind, row.Texts[0], step};
                return true;
            }
            // Each further text in a row is one prefix up: with a Step of 1024 the third stands
            // for 1048576.
            step *= row.Step;
        }
    }
    return false;
}

std::string FormatWithUnit(int kind, double value) {
    return SpacedUnit(FormatValue(kind >= 1 && kind <= 6 ? static_cast<ValueUnit>(kind) : ValueUnit::None, value));
}

std::string SpacedUnit(std::string_view text) {
    QuantityUnit unit;
    if (!UnitOfQuantityText(text, unit)) return std::string(text);
    size_t at = text.size();
    while (at > 0 && !(text[at - 1] >= '0' && text[at - 1] <= '9')) --at;
    // The cut falls after the last digit: "23.53GiB" splits into "23.53" and "GiB".
    return std::string(text.substr(0, at)) + " " + std::string(text.substr(at));
}

}  // namespace QorvaneCli
