/*
 * Feeds texts to QuantityParser and compares the doubles it returns, first from a table and then
 * with very long digit strings. A text the grammar refuses gives 0, so a caller cannot tell a
 * refusal from a real zero.
 */
#include <gtest/gtest.h>

#include <string>

#include "config/QuantityParser.h"

using namespace QRVNativeInternal;

TEST(QuantityParser, ReadsNumbersSuffixesAndUnitWords) {
    struct Case {
        const char* Text;
        double Expected;
    };
    // A letter alone multiplies by powers of 1000, a letter with B or iB by powers of 1024: 2G is
    // 2e9, while 2GB and 2GiB are 2 * 1024^3 = 2147483648.
    const Case cases[] = {
        {"250", 250.0},
        {"1.5G", 1.5e9},
        {"1.5g", 1.5e9},
        {"512MB", 536870912.0},
        {"2GB", 2147483648.0},
        {"2G", 2e9},
        {"2GiB", 2147483648.0},
        {"1KiB", 1024.0},
        {"2kb", 2048.0},
        {"2KB", 2048.0},
        {"2Kib", 2048.0},
        {"1TiB", 1099511627776.0},
        {"3T", 3e12},
        {"3Ki", 3.0},  // accepted by the grammar, but no multiplier
        {"3Mi", 3.0},
        {"-1.5k", -1500.0},
        {"+7", 7.0},
        {"1.25", 1.25},
        {"1.255", 0.0},  // at most two decimals
        {"1.", 0.0},
        {".5", 0.0},
        {" 1", 0.0},
        {"1 ", 0.0},
        {"1 G", 0.0},
        {"40MPixels/sec", 40e6},
        {"40mpixels/SEC", 40e6},
        {"40M Pixels/sec", 0.0},
        {"40Pixels", 40.0},
        {"100/sec", 100.0},
        {"7Ops", 7.0},
        {"3Texels/sec", 3.0},
        {"9Verts", 9.0},
        {"Pixels", 0.0},
        {"5PixelsOps", 0.0},  // only a unit word at the very end goes
        {"", 0.0},
        {"1e3", 0.0},
        {"1e400", 0.0},
        {"0x10", 0.0},
        {"12X", 0.0},
        {"99999999999999999999T", 1e32},
    };
    const QuantityParser parser;
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(parser.Parse(FromAscii(c.Text)), c.Expected) << '"' << c.Text << '"';
}

TEST(QuantityParser, AbsurdlyLongNumbersReadAsZeroWithoutExhaustingTheStack) {
    const QuantityParser parser;
    // Still within the range of a double, where 200 nines round to 1e200.
    EXPECT_DOUBLE_EQ(parser.Parse(FromAscii(std::string(200, '9'))), 1e200);
    // This many digits exceed the largest double, about 1.8e308, and the result must then be 0
    // rather than infinity.
    EXPECT_EQ(parser.Parse(FromAscii(std::string(100000, '9') + "GB")), 0.0);
    EXPECT_EQ(parser.Parse(FromAscii(std::string(100000, '1') + "Pixels/sec")), 0.0);
}
