/*
 * Recognises the unit at the end of a formatted quantity by trying a table of suffixes, and
 * formats values by unit kind through FormatValue.
 */
#include "UnitText.h"

#include "Quantities.h"

#include <array>
#include <cctype>

namespace QorvaneCli {

namespace {

struct UnitRow {
    int Kind;
    double Base;
    std::array<const char*, 5> Texts;
};

constexpr UnitRow UnitRows[] = {
    {1, 1024, {"Bytes", "KiB", "MiB", "GiB", "TiB"}},
    {2, 1024, {"Bytes/sec", "KiB/sec", "MiB/sec", "GiB/sec", "TiB/sec"}},
    {3, 1000, {"Ops/sec", "KOps/sec", "MOps/sec", "GOps/sec", "TOps/sec"}},
    {4, 1000, {"Pixels/sec", "KPixels/sec", "MPixels/sec", "GPixels/sec", "TPixels/sec"}},
    {5, 1000, {"Texels/sec", "KTexels/sec", "MTexels/sec", "GTexels/sec", "TTexels/sec"}},
    {6, 1000, {"Verts/sec", "KVerts/sec", "MVerts/sec", "GVerts/sec", "TVerts/sec"}},
};

}  // namespace

bool UnitOfQuantityText(std::string_view text, QuantityUnit& unit) {
    for (const UnitRow& row : UnitRows) {
        // Follows the table column by column: for "2.50GPixels/sec" it grows from 1 to 1e9 before
        // the suffix matches, giving kind 4 and base text "Pixels/sec".
        double step = 1;
        for (const char* candidate : row.Texts) {
            const std::string_view suffix = candidate;
            // The digit before the suffix keeps "Ops/sec" from matching inside "5.00KOps/sec",
            // where a K precedes it.
            if (text.size() > suffix.size() && text.substr(text.size() - suffix.size()) == suffix &&
                std::isdigit(static_cast<unsigned char>(text[text.size() - suffix.size() - 1]))) {
                unit = {row.Kind, row.Texts[0], step};
                return true;
            }
            step *= row.Base;
        }
    }
    return false;
}

std::string FormatWithUnit(int kind, double value) {
    // Kinds outside 1 to 6 are formatted as having no unit, so the cast only sees numbers in that
    // range.
    return FormatValue(kind >= 1 && kind <= 6 ? static_cast<ValueUnit>(kind) : ValueUnit::None, value);
}

}  // namespace QorvaneCli
