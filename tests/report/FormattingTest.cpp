/*
 * Compares the text helpers of the report with expected strings. Numbers, quantities and byte
 * sizes are tried where the text changes shape: trimmed zeros, the step to the next unit, the last
 * unit, and values such as NaN, infinity and the largest double. Names and flags are tried with
 * known codes and with codes outside their tables. The timestamp has no fixed answer, so it is
 * parsed and held between two clock readings.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "report/Formatting.h"

using namespace QRVNativeInternal;

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Narrow(const WideText& text) { return ToUtf8(text); }

TEST(FormattingTest, FormatNumberTrimsTheSixDecimals) {
    struct Case {
        double Value;
        const char* Expected;
    };
    // Trailing zeros go, but one digit stays after the point: 12.000000 becomes 12.0, and
    // 0.0000001, printed as 0.000000, becomes 0.0. Infinity and NaN have no point and must not
    // gain one.
    const Case cases[] = {
        {1.5, "1.5"},
        {12.0, "12.0"},
        {100.0, "100.0"},
        {-2.5, "-2.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.0000001, "0.0"},
        {0.9999996, "1.0"},  // "%f" rounds; it does not cut
        {0.123456, "0.123456"},
        {3.25e9, "3250000000.0"},
        {kInfinity, "inf"},
        {-kInfinity, "-inf"},
        {kNaN, "nan"},
    };
    for (const Case& c : cases) EXPECT_EQ(Narrow(FormatNumber(c.Value)), c.Expected) << "value " << c.Value;
}

TEST(FormattingTest, FormatNumberKeepsEveryDigitOfTheLargestDouble) {
    const std::string text = Narrow(FormatNumber(-DBL_MAX));
    // One sign, 309 digits before the point and the two characters of the ending; a shorter text
    // would mean that digits were cut off.
    ASSERT_EQ(text.size(), 1u + 309u + 2u);
    EXPECT_EQ(text.substr(0, 18), "-17976931348623157");
    EXPECT_EQ(text.substr(text.size() - 2), ".0");
}

TEST(FormattingTest, FormatQuantityPicksTheLargestFittingStep) {
    struct Case {
        UnitKind Unit;
        double Value;
        const char* Expected;
    };
    // Rates in pixels, texels, vertices and operations step by 1000, bytes by 1024, so 1536 bytes
    // per second are 1.50KiB/sec. A negative value is below every step and keeps the base unit. So
    // does NaN, for which every ordered comparison is false, while infinity reaches the last
    // column.
    const Case cases[] = {
        {UnitKind::PixelsPerSecond, 2.5e9, "2.50GPixels/sec"},
        {UnitKind::BytesPerSecond, 1536.0, "1.50KiB/sec"},
        {UnitKind::OperationsPerSecond, 999.0, "999.00Ops/sec"},
        {UnitKind::Bytes, 1023.0, "1023.00Bytes"},
        {UnitKind::Bytes, 1024.0, "1.00KiB"},
        {UnitKind::Bytes, 17179869184.0, "16.00GiB"},
        {UnitKind::TexelsPerSecond, 999999.0, "1000.00KTexels/sec"},  // the step is chosen before rounding
        {UnitKind::TexelsPerSecond, 1e12, "1.00TTexels/sec"},
        {UnitKind::VerticesPerSecond, 5e17, "500000.00TVerts/sec"},  // never past the last column
        {UnitKind::Bytes, -5000.0, "-5000.00Bytes"},
        {UnitKind::PixelsPerSecond, kNaN, "nanPixels/sec"},
        {UnitKind::OperationsPerSecond, kInfinity, "infTOps/sec"},
        {UnitKind::None, 1.5, "1.5"},
        {static_cast<UnitKind>(7), 2.0, "2.0"},  // outside the table: a plain number
        {static_cast<UnitKind>(0xFFFFFFFF), 2.0, "2.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Narrow(FormatQuantity(c.Unit, c.Value)), c.Expected)
            << "unit " << static_cast<uint32_t>(c.Unit) << " value " << c.Value;
}

TEST(FormattingTest, FormatQuantityOfAHugeValueIsWhole) {
    const std::string text = Narrow(FormatQuantity(UnitKind::BytesPerSecond, DBL_MAX));
    const std::string unit = "TiB/sec";
    // DBL_MAX divided by 2^40 still has 297 digits before the point, so the text is longer than
    // 256 characters and its unit must survive at the end.
    ASSERT_GT(text.size(), 256u);
    EXPECT_EQ(text.substr(text.size() - unit.size()), unit);
    EXPECT_EQ(text.substr(text.size() - unit.size() - 3, 3), ".00");
}

TEST(FormattingTest, FormatByteSize) {
    struct Case {
        uint64_t Bytes;
        const char* Expected;
    };
    // From 1024 on, the exact count follows in brackets, because the scaled number is rounded to
    // six decimals: 1048575 / 1024 gives 1023.999023. PiB is the last unit, so 2^61 reads as 2^61
    // / 2^50 = 2048.0 PiB. UINT64_MAX rounds to 16384.0 PiB, while its bracket keeps every digit.
    const Case cases[] = {
        {0, "0 Bytes"},
        {512, "512 Bytes"},
        {1023, "1023 Bytes"},
        {1024, "1.0 KiB (1024 Bytes)"},
        {1536, "1.5 KiB (1536 Bytes)"},
        {1048575, "1023.999023 KiB (1048575 Bytes)"},
        {1048576, "1.0 MiB (1048576 Bytes)"},
        {8573157376, "7.984375 GiB (8573157376 Bytes)"},
        {17179869184, "16.0 GiB (17179869184 Bytes)"},
        {uint64_t{1} << 50, "1.0 PiB (1125899906842624 Bytes)"},
        {uint64_t{1} << 61, "2048.0 PiB (2305843009213693952 Bytes)"},
        {UINT64_MAX, "16384.0 PiB (18446744073709551615 Bytes)"},
    };
    for (const Case& c : cases) EXPECT_EQ(Narrow(FormatByteSize(c.Bytes)), c.Expected) << "bytes " << c.Bytes;
}

TEST(FormattingTest, DecimalText) {
    // Zero is the edge case here, as a loop that runs while digits remain would yield an empty
    // text.
    EXPECT_EQ(DecimalText(0), u"0");
    EXPECT_EQ(DecimalText(1), u"1");
    EXPECT_EQ(DecimalText(UINT64_MAX), u"18446744073709551615");
}

TEST(FormattingTest, FeatureLevelAndTierNames) {
    struct Case {
        const char* Label;
        const char16_t* Actual;
        const char16_t* Expected;
    };
    // In a feature level the highest hex digit is the major number and the next one the minor, so
    // 0xa100 is 10.1. Tier 0 has a meaning of its own only for tiled resources; for binding and
    // heaps it is unknown.
    const Case cases[] = {
        {"feature level 0x9100", FeatureLevelName(0x9100), u"9.1"},
        {"feature level 0x9300", FeatureLevelName(0x9300), u"9.3"},
        {"feature level 0xa100", FeatureLevelName(0xa100), u"10.1"},
        {"feature level 0xb000", FeatureLevelName(0xb000), u"11.0"},
        {"feature level 0xc100", FeatureLevelName(0xc100), u"12.1"},
        {"feature level 0xc200", FeatureLevelName(0xc200), u"Unknown"},
        {"feature level 0", FeatureLevelName(0), u"Unknown"},
        {"binding tier 0", ResourceBindingTierName(0), u"Unknown"},
        {"binding tier 3", ResourceBindingTierName(3), u"Tier 3"},
        {"binding tier 4", ResourceBindingTierName(4), u"Unknown"},
        {"tiled tier 0", TiledResourcesTierName(0), u"Not Supported"},
        {"tiled tier 1", TiledResourcesTierName(1), u"Tier 1"},
        {"tiled tier 3", TiledResourcesTierName(3), u"Tier 3"},
        {"tiled tier 4", TiledResourcesTierName(4), u"Unknown"},
        {"heap tier 0", ResourceHeapTierName(0), u"Unknown"},
        {"heap tier 2", ResourceHeapTierName(2), u"Tier 2"},
        {"heap tier 3", ResourceHeapTierName(3), u"Unknown"},
        {"heap tier 0xFFFFFFFF", ResourceHeapTierName(0xFFFFFFFF), u"Unknown"},
    };
    // The helpers return character pointers. Wrapping both sides in WideText compares the text,
    // where the bare pointers would compare addresses.
    for (const Case& c : cases) EXPECT_EQ(WideText(c.Actual), WideText(c.Expected)) << c.Label;
}

TEST(FormattingTest, ProcessorFlagTexts) {
    struct Case {
        uint32_t Bits;
        const char* Simd;
    };
    // Names come in bit order from bit 0 up: 0x0C8 sets bits 3, 6 and 7, hence SSE4.0, POPCNT and
    // LZCNT.
    const Case cases[] = {
        {0x000, "None"},
        {0x007, "SSE1|SSE2|SSE3"},
        {0x300, "AVX1|AVX2"},
        {0x400, "None"},  // only the ten named bits count
        {0x0C8, "SSE4.0|POPCNT|LZCNT"},
        {0xFFFFFFFF, "SSE1|SSE2|SSE3|SSE4.0|SSE4.1|SSE4.2|POPCNT|LZCNT|AVX1|AVX2"},
    };
    for (const Case& c : cases) EXPECT_EQ(Narrow(SimdText(c.Bits)), c.Simd) << "bits 0x" << std::hex << c.Bits;

    EXPECT_EQ(CpuFlagsText(0), u"None");
    EXPECT_EQ(CpuFlagsText(1), u"HyperThreading");
    // Bits 1 to 7 are set and only bit 0 has a name, so nothing is listed.
    EXPECT_EQ(CpuFlagsText(0xFE), u"None");
}

TEST(FormattingTest, UtcTimestampIsTheCurrentSecondInUtc) {
    using namespace std::chrono;
    // Cut to whole seconds like the text. With its fraction kept, the first reading could be later
    // than a stamp from the same second.
    const auto now = [] { return time_point_cast<seconds>(system_clock::now()); };
    const auto before = now();
    const std::string text = Narrow(UtcTimestamp());
    const auto after = now();

    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    char tail = 0;
    // Twenty characters are the date, the letter T, the time and the closing Z. As sscanf also
    // accepts shorter fields, the length check is what demands the leading zeros.
    ASSERT_EQ(text.size(), 20u) << text;
    ASSERT_EQ(std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%c", &y, &mo, &d, &h, &mi, &s, &tail), 7) << text;
    EXPECT_EQ(tail, 'Z') << text;
    // system_clock counts in UTC, so the parsed fields compare directly with the two readings; a
    // stamp in local time would fall outside them wherever the offset is not zero.
    const sys_seconds stamp = sys_days{year{y} / month{static_cast<unsigned>(mo)} / day{static_cast<unsigned>(d)}} +
                              hours{h} + minutes{mi} + seconds{s};
    EXPECT_LE(before, stamp) << text;
    EXPECT_LE(stamp, after) << text;
}

}  // namespace
