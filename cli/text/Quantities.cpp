// Threshold texts and values, read and printed the way the library does.
#include "text/Quantities.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>

#include "base/UnitTexts.h"

namespace QorvaneCli {

namespace {

// The cast matters because std::tolower is undefined for negative values other than EOF, which a
// plain char above 127 can be.
char Lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
    // Without this check the index below would wrap for a text shorter than the tail.
    if (text.size() < tail.size()) return false;
    for (size_t i = 0; i < tail.size(); ++i)
        if (Lower(text[text.size() - tail.size() + i]) != Lower(tail[i])) return false;
    return true;
}

// The buffer holds even the largest double under "%f", which takes 309 digits, a point and six
// decimals. A failed or cut-off print gives empty text.
std::string Printed(const char* format, double value) {
    char text[400];
    const int length = std::snprintf(text, sizeof text, format, value);
    if (length < 0 || static_cast<size_t>(length) >= sizeof text) return {};
    return std::string(text, static_cast<size_t>(length));
}

}  // namespace

// The text is cut from the end, then read from the front: "1.5GPixels/sec" loses "/sec", then
// "Pixels", and "1.5G" reads as 1.5 * 1000^3. "/sec" has to go first, since the unit word stands
// before it.
double ParseQuantity(std::string_view text) {
    if (text.size() > 256) return 0.0;  // the library's limit too
    // Only a unit word and/or "/sec" that ends the text is decoration.
    if (EndsWithIgnoringCase(text, "/sec")) text.remove_suffix(4);
    for (std::string_view word : {"Pixels", "Texels", "Ops", "Verts"})
        if (EndsWithIgnoringCase(text, word)) {
            text.remove_suffix(word.size());
            // At most one unit word is removed, so "10OpsPixels" keeps "Ops", which then fails as
            // a suffix and gives 0.0.
            break;
        }

    size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    const size_t digits = i;
    while (i < text.size() && IsDigit(text[i])) ++i;
    // A digit is required before the point, so ".5" reads as 0.0.
    if (i == digits) return 0.0;
    if (i < text.size() && text[i] == '.') {
        const size_t decimals = ++i;
        while (i < text.size() && IsDigit(text[i])) ++i;
        // A point needs one or two decimals after it: "2." and "1.234" both read as 0.0.
        if (i == decimals || i - decimals > 2) return 0.0;
    }
    // Only the checked prefix reaches strtod, which would otherwise accept exponents and hex;
    // "1e5" leaves "e5" as its suffix and is rejected below.
    const double number = std::strtod(std::string(text.substr(0, i)).c_str(), nullptr);

    std::string suffix;
    for (char c : text.substr(i)) suffix.push_back(Lower(c));
    if (suffix.empty()) return number;
    const char magnitude = suffix[0];
    const std::string_view rest = std::string_view(suffix).substr(1);
    if ((magnitude != 'k' && magnitude != 'm' && magnitude != 'g' && magnitude != 't') ||
        !(rest.empty() || rest == "i" || rest == "b" || rest == "ib"))
        return 0.0;
    if (rest == "i") return number;  // Ki, Mi, Gi and Ti pass the grammar but scale nothing
    const int step = magnitude == 'k' ? 1 : magnitude == 'm' ? 2 : magnitude == 'g' ? 3 : 4;
    double scale = 1.0;
    // "2M" gives 2 * 1000^2 = 2000000, while "2MB" and "2MiB" give 2 * 1024^2 = 2097152.
    for (int k = 0; k < step; ++k) scale *= rest.empty() ? 1000.0 : 1024.0;
    return number * scale;
}

ValueUnit UnitOfValue(std::string_view testName) {
    struct Row {
        std::string_view Name;
        ValueUnit Unit;
    };
    static constexpr Row kRows[] = {
        {"SystemMemory", ValueUnit::Bytes},
        {"DedicatedVideoMemory", ValueUnit::Bytes},
        {"DedicatedSystemMemory", ValueUnit::Bytes},
        {"SharedSystemMemory", ValueUnit::Bytes},
        {"StorageSpeed", ValueUnit::BytesPerSecond},
        {"ComputeShaderPerformance", ValueUnit::Operations},
        {"1xAntiAliasPerformance", ValueUnit::Pixels},
        {"4xAntiAliasPerformance", ValueUnit::Pixels},
        {"8xAntiAliasPerformance", ValueUnit::Pixels},
        {"PixelFillRate", ValueUnit::Pixels},
        {"TextureFetchRate", ValueUnit::Texels},
        {"CPUPerformance", ValueUnit::Vertices},
        {"DepthStencilFillRate", ValueUnit::Vertices},
        {"VertexThroughput", ValueUnit::Vertices},
    };
    for (const Row& row : kRows)
        if (row.Name == testName) return row.Unit;
    return ValueUnit::None;  // counts, feature levels, tiers, version parts, ratios
}

std::string FormatValue(ValueUnit unit, double value) {
    if (unit == ValueUnit::None) {
        std::string text = Printed("%f", value);
        // The check keeps back() off an empty text and leaves "inf" and "nan" alone. 1200 goes
        // from "1200.000000" to "1200." and ends as "1200.0".
        if (text.find('.') != std::string::npos) {
            while (text.back() == '0') text.pop_back();
            if (text.back() == '.') text.push_back('0');
        }
        return text;
    }
    // None has no row in kUnitTexts, hence the minus one; the enum's order must match the rows.
    const QRVNativeInternal::UnitTextRow& texts = QRVNativeInternal::kUnitTexts[static_cast<size_t>(unit) - 1];
    const double base = texts.Step;
    size_t step = 0;
    double divisor = 1.0;
    // With a Step of 1024, 1536 moves up once and prints 1.50 with Texts[1]. The bound on step
    // keeps the index inside Texts, so larger values stay at the last unit; negative values stay
    // at the first.
    while (value >= divisor * base && step < QRVNativeInternal::kUnitSteps - 1) {
        divisor *= base;
        ++step;
    }
    return Printed("%.2f", value / divisor) + texts.Texts[step];
}

}  // namespace QorvaneCli
