// qorvane-profile reads and prints thresholds itself (--list-profiles runs before any library is
// loaded); here its reading, its units and its printing are held to the library's.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/UnitTexts.h"
#include "config/QuantityParser.h"
#include "interface/QRVContext.h"
#include "report/Formatting.h"
#include "text/Quantities.h"
#include "text/UnitText.h"

using namespace QRVNativeInternal;

TEST(CommandQuantities, ReadAsTheLibraryReadsThem) {
    const char* const texts[] = {
        "250",     "1.5G",     "512MB",    "2GB",          "2GiB",          "2Kib",    "1TiB",         "3T",
        "3Ki",     "3mi",      "-1.5k",    "+7",           "1.25",          "1.255",   "1.",           ".5",
        " 1",      "1 ",       "1 G",      "40MPixels/sec", "40mpixels/SEC", "40Pixels", "40M Pixels/sec", "100/sec",
        "7Ops",    "7OpsOps",  "/sec",     "",             "G",             "1X",      "1GBB",         "1iB",
        "11.0",    "12.1",     "1.4GVerts/sec", "5/secOps", "1.5GiB/sec", "2KBps",   "0x10",         "--1",
    };
    QuantityParser library;
    for (const char* text : texts)
        EXPECT_EQ(QorvaneCli::ParseQuantity(text), library.Parse(FromAscii(text))) << '"' << text << '"';
    const std::string longText(300, '1');
    EXPECT_EQ(QorvaneCli::ParseQuantity(longText), library.Parse(FromAscii(longText)));
}

TEST(CommandQuantities, UnitsAndPrintingMatchTheReport) {
    QRVContext context;
    context.BuildInstrumentTables();
    const double values[] = {0.0, 1.0, 12.1, 999.0, 1023.0, 1024.0, 1536.0, 2.5e9, 3.5 * (1ull << 30), 5e17,
                             -2.5, std::numeric_limits<double>::quiet_NaN()};
    for (const auto& [name, unit] : context.UnitByValueName) {
        const QorvaneCli::ValueUnit commandUnit = QorvaneCli::UnitOfValue(ToUtf8(name));
        EXPECT_EQ(static_cast<int>(commandUnit), static_cast<int>(unit)) << ToUtf8(name);
        for (double value : values)
            EXPECT_EQ(QorvaneCli::FormatValue(commandUnit, value), ToUtf8(FormatQuantity(unit, value)))
                << ToUtf8(name) << " " << value;
    }
    for (const char* plain : {"NumProcessors", "FeatureLevel", "ResourceBindingTier", "DisplayDriverVersion.Major"})
        EXPECT_EQ(QorvaneCli::UnitOfValue(plain), QorvaneCli::ValueUnit::None) << plain;
}

// The command reads the unit back from a printed quantity (pages and JSON of a saved report): the
// kind and the step of every text the library prints, up to the largest step.
TEST(CommandQuantities, EveryPrintedQuantityReadsBackItsKindAndStep) {
    const double values[] = {0.0, 1.0, 999.0, 1000.0, 1023.0, 1024.0, 1536.0, 2.5e9, 3.5 * (1ull << 30), 5e17, 1e30};
    for (int kind = 1; kind <= 6; ++kind) {
        const double base = kind <= 2 ? 1024.0 : 1000.0;
        for (double value : values) {
            const std::string text = ToUtf8(FormatQuantity(static_cast<UnitKind>(kind), value));
            QorvaneCli::QuantityUnit unit;
            ASSERT_TRUE(QorvaneCli::UnitOfQuantityText(text, unit)) << text;
            EXPECT_EQ(unit.Kind, kind) << text;
            EXPECT_EQ(unit.BaseText, kUnitTexts[static_cast<size_t>(kind) - 1].Texts[0]) << text;
            // The printed number times the step gives the value back, to the two decimals printed.
            const double shown = std::strtod(text.c_str(), nullptr);
            EXPECT_NEAR(shown * unit.Step, value, 0.005 * unit.Step) << text;
            EXPECT_TRUE(shown < base || unit.Step == std::pow(base, 4)) << text;
        }
    }
}
