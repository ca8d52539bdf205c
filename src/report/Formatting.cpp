/*
 * Turns numbers, codes and bit masks into display text. Doubles go through PrintDouble, which
 * FormatNumber and FormatQuantity share; FormatByteSize builds on FormatNumber and repeats the
 * exact count beside the scaled one. The name functions map known codes to fixed strings and fall
 * back to Unknown. Nothing here keeps state, and a failed print or clock read shows up as missing
 * text, not as an error code.
 */
#include "report/Formatting.h"

#include <array>
#include <cstdio>
#include <string>

#include "base/UnitTexts.h"
#include "platform/CalendarClock.h"

namespace QRVNativeInternal {

namespace {

// printf conversions of one double, on char (the results are ASCII). The buffer holds every digit
// of the largest double (309 before the point), so a huge value is never cut into a wrong number.
std::string PrintDouble(const char* format, double value) {
    char text[400];
    const int length = std::snprintf(text, sizeof(text), format, value);
    // snprintf returns the length it needed, so a result of 400 or more means the text was cut;
    // that gives an empty string, as an encoding error does.
    if (length < 0 || static_cast<size_t>(length) >= sizeof(text)) return {};
    return std::string(text, static_cast<size_t>(length));
}

constexpr std::array<const char16_t*, 5> kByteSizeUnits = {u"KiB", u"MiB", u"GiB", u"TiB", u"PiB"};

// The position is the bit number SimdText tests, so reordering or inserting entries changes what
// existing masks mean.
constexpr std::array<const char16_t*, 10> kSimdNames = {u"SSE1",   u"SSE2",   u"SSE3",   u"SSE4.0", u"SSE4.1",
                                                        u"SSE4.2", u"POPCNT", u"LZCNT",  u"AVX1",   u"AVX2"};

}  // namespace

WideText FormatNumber(double value) {
    std::string text = PrintDouble("%f", value);
    // Infinity, NaN and an empty failed print have no point and pass unchanged, so back() never
    // sees an empty string. The trimming stops at the point at the latest.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.push_back('0');
    }
    return FromAscii(text);
}

WideText FormatQuantity(UnitKind unit, double value) {
    const auto row = static_cast<uint32_t>(unit);
    // A unit outside the table has no unit text; it is shown as a plain number like unit 0.
    if (row == 0 || row > kUnitTexts.size()) return FormatNumber(value);
    // Unit 0 has no row, so unit 1 is at index 0.
    const UnitTextRow& texts = kUnitTexts[row - 1];
    const double base = texts.Step;
    size_t step = 0;
    double divisor = 1.0;
    // With a base of 1000, 2500 takes one step and prints as 2.50 with Texts[1]. The step is
    // picked before rounding, so 999.999 stays at step 0 and prints 1000.00. Negative values stay
    // there too.
    while (value >= divisor * base && step < kUnitSteps - 1) {
        divisor *= base;
        ++step;
    }
    return FromAscii(PrintDouble("%.2f", value / divisor) + texts.Texts[step]);
}

WideText FormatByteSize(uint64_t bytes) {
    if (bytes < 1024) return DecimalText(bytes) + u" Bytes";
    size_t step = 0;
    // Tries the largest unit first; KiB needs no test because step starts at 0. For 3145728 the
    // first match is k = 1 (1 << 20), giving 3.0 MiB.
    for (size_t k = kByteSizeUnits.size() - 1; k > 0; --k) {
        if (bytes >= (uint64_t{1} << (10 * (k + 1)))) {
            step = k;
            break;
        }
    }
    const double divisor = static_cast<double>(uint64_t{1} << (10 * (step + 1)));
    return FormatNumber(static_cast<double>(bytes) / divisor) + u" " + kByteSizeUnits[step] + u" (" +
           DecimalText(bytes) + u" Bytes)";
}

WideText DecimalText(uint64_t value) { return FromAscii(std::to_string(value)); }

const char16_t* FeatureLevelName(uint32_t code) {
    switch (code) {
        case 0x9100: return u"9.1";
        case 0x9200: return u"9.2";
        case 0x9300: return u"9.3";
        case 0xa000: return u"10.0";
        case 0xa100: return u"10.1";
        case 0xb000: return u"11.0";
        case 0xb100: return u"11.1";
        case 0xc000: return u"12.0";
        case 0xc100: return u"12.1";
        default: return u"Unknown";
    }
}

const char16_t* ResourceBindingTierName(uint32_t tier) {
    switch (tier) {
        case 1: return u"Tier 1";
        case 2: return u"Tier 2";
        case 3: return u"Tier 3";
        default: return u"Unknown";
    }
}

const char16_t* TiledResourcesTierName(uint32_t tier) {
    switch (tier) {
        case 0: return u"Not Supported";
        case 1: return u"Tier 1";
        case 2: return u"Tier 2";
        case 3: return u"Tier 3";
        default: return u"Unknown";
    }
}

const char16_t* ResourceHeapTierName(uint32_t tier) {
    switch (tier) {
        case 1: return u"Tier 1";
        case 2: return u"Tier 2";
        default: return u"Unknown";
    }
}

WideText CpuFlagsText(uint32_t flags) { return (flags & 1u) != 0 ? u"HyperThreading" : u"None"; }

// Bits from 10 up have no name and are ignored: 0x403 gives SSE1|SSE2, and 0x400 alone gives None.
WideText SimdText(uint32_t bits) {
    WideText text;
    for (size_t bit = 0; bit < kSimdNames.size(); ++bit) {
        if ((bits & (1u << bit)) == 0) continue;
        if (!text.empty()) text += u'|';
        text += kSimdNames[bit];
    }
    return text.empty() ? WideText(u"None") : text;
}

WideText UtcTimestamp() {
    Platform::UtcTime now;
    // Without a clock reading the timestamp is empty.
    if (FAILED(Platform::UtcNow(now))) return {};
    // "%FT%TZ"
    char text[64];
    const int length = std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02dZ", now.Year, now.Month,
                                     now.Day, now.Hour, now.Minute, now.Second);
    if (length < 0 || static_cast<size_t>(length) >= sizeof(text)) return {};
    return FromAscii(std::string_view(text, static_cast<size_t>(length)));
}

}  // namespace QRVNativeInternal
