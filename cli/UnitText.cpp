#include "UnitText.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>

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

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
    if (suffix.size() > text.size()) return false;
    text.remove_prefix(text.size() - suffix.size());
    for (size_t i = 0; i < text.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(suffix[i])))
            return false;
    return true;
}

}  // namespace

bool UnitOfQuantityText(std::string_view text, QuantityUnit& unit) {
    for (const UnitRow& row : UnitRows) {
        double step = 1;
        for (const char* candidate : row.Texts) {
            const std::string_view suffix = candidate;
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

std::string FormatWithUnit(std::string_view baseText, double value) {
    char text[96];
    for (const UnitRow& row : UnitRows) {
        if (baseText != row.Texts[0]) continue;
        size_t k = 0;
        double scaled = value;
        while (k + 1 < row.Texts.size() && std::fabs(scaled) >= row.Base) {
            scaled /= row.Base;
            ++k;
        }
        std::snprintf(text, sizeof text, "%.2f%s", scaled, row.Texts[k]);
        return text;
    }
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

double ParseThreshold(std::string_view text) {
    // The unit word and "/sec" are decoration.
    if (EndsWithIgnoringCase(text, "/sec")) text.remove_suffix(4);
    for (std::string_view word : {"Pixels", "Texels", "Ops", "Verts"})
        if (EndsWithIgnoringCase(text, word)) {
            text.remove_suffix(word.size());
            break;
        }
    double multiplier = 1;
    const auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
    size_t suffixAt = text.size();
    while (suffixAt > 0 && std::isalpha(static_cast<unsigned char>(text[suffixAt - 1]))) --suffixAt;
    std::string suffix;
    for (char c : text.substr(suffixAt)) suffix += lower(c);
    if (!suffix.empty()) {
        static const std::pair<const char*, double> table[] = {
            {"k", 1e3}, {"m", 1e6}, {"g", 1e9}, {"t", 1e12},
            {"kb", 1024.0}, {"mb", 1048576.0}, {"gb", 1073741824.0}, {"tb", 1099511627776.0},
            {"kib", 1024.0}, {"mib", 1048576.0}, {"gib", 1073741824.0}, {"tib", 1099511627776.0},
            {"ki", 1}, {"mi", 1}, {"gi", 1}, {"ti", 1}};  // accepted, but without a multiplier
        bool known = false;
        for (const auto& [name, factor] : table)
            if (suffix == name) {
                multiplier = factor;
                known = true;
            }
        if (!known) return 0;
    }
    const std::string_view number = text.substr(0, suffixAt);
    // [+-]digits[.d or .dd]
    size_t i = 0;
    if (i < number.size() && (number[i] == '+' || number[i] == '-')) ++i;
    const size_t digitsAt = i;
    while (i < number.size() && std::isdigit(static_cast<unsigned char>(number[i]))) ++i;
    if (i == digitsAt) return 0;
    if (i < number.size()) {
        if (number[i] != '.') return 0;
        const size_t decimalsAt = ++i;
        while (i < number.size() && std::isdigit(static_cast<unsigned char>(number[i]))) ++i;
        if (i == decimalsAt || i - decimalsAt > 2 || i != number.size()) return 0;
    }
    return std::strtod(std::string(number).c_str(), nullptr) * multiplier;
}

}  // namespace QorvaneCli
