/*
 * Compares identity text built from a hand-filled hardware record with literal lines.
 * OneAdapterRecord supplies the record, which the tests use as it is or with some fields changed,
 * and Identity converts the result to UTF-8 so that narrow literals can be compared. The first
 * test pins the whole text; the next ones vary the format number, the adapter count and the field
 * contents. The last one needs no record: it calls AppendIdentityLine directly to find where a
 * long line is cut.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

#include "interface/QRVContext.h"
#include "report/IdentityLine.h"
#include "report/IdentityText.h"

using namespace QRVNativeInternal;

namespace {

std::string Identity(const ::SystemInformation& information, uint32_t format) {
    return ToUtf8(BuildIdentityText(information, format));
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A record with one adapter, every field set.
::SystemInformation OneAdapterRecord() {
    // A new context supplies the starting record, so whatever is not assigned below keeps the
    // context's initial value. The structure versions 3 and 4 in the expected text are not
    // assigned here.
    QRVContext context;
    ::SystemInformation information = context.SystemInformation;
    information.NumProcessors = 16;
    information.CPUFlags = 1;
    // 0x3FF sets the ten lowest bits, and the expected line lists ten names, from SSE1 to AVX2.
    information.SIMDInstructions = 0x3FF;
    CopyToFixed(information.ProcessorName, u"Example CPU");
    information.TotalPhysicalMemory = 34359738368;
    information.NumAdapters = 1;
    AdapterInformation& adapter = information.Adapters[0];
    CopyToFixed(adapter.Description, u"Example GPU");
    CopyToFixed(adapter.KnownDeviceName, u"Known GPU");
    adapter.VendorId = 0x10DE;
    adapter.DeviceId = 0x2204;
    // The decimal form in parentheses is signed, so with all bits set the line must read
    // 0xffffffff(-1).
    adapter.SubSysId = 0xFFFFFFFF;
    adapter.RevisionId = 0xA1;
    CopyToFixed(adapter.DriverVersion, u"31.0.15.3623");
    adapter.FeatureLevel = 0xb000;
    adapter.ResourceBindingTier = 3;
    adapter.TiledResourcesTier = 0;
    adapter.ResourceHeapTier = 2;
    adapter.DedicatedVideoMemory = 25769803776;
    adapter.DedicatedSystemMemory = 0;
    // 16 GiB less 16 MiB, which is exactly 15.984375 GiB. The zero in the field above has no GiB
    // form and prints as "0 Bytes".
    adapter.SharedSystemMemory = 17163091968;
    adapter.TeraFlops = 35.58;
    return information;
}

TEST(IdentityTextTest, FormatZeroHasEveryLine) {
    EXPECT_EQ(Identity(OneAdapterRecord(), 0),
              "BuildTimeStamp:Sep 18 2018 16:04:41\n"
              "SystemInfo:\n"
              "  Structure Version: 3\n"
              "     Processor Name: Example CPU\n"
              "      NumProcessors: 16\n"
              "           CPUFlags: HyperThreading\n"
              "   SIMDInstructions: SSE1|SSE2|SSE3|SSE4.0|SSE4.1|SSE4.2|POPCNT|LZCNT|AVX1|AVX2\n"
              "TotalPhysicalMemory: 32.0 GiB (34359738368 Bytes)\n"
              "       Num Adapters: 1\n"
              "             Adapter#: 0\n"
              "    Structure Version: 4\n"
              "          Description: Example GPU\n"
              "    Known Device Name: Known GPU\n"
              "            Vendor Id: 0x000010de(4318)\n"
              "            Device Id: 0x00002204(8708)\n"
              "            SubSys Id: 0xffffffff(-1)\n"
              "          Revision Id: 0x000000a1(161)\n"
              "       Driver Version: 31.0.15.3623\n"
              "         FeatureLevel: 11.0\n"
              "  ResourceBindingTier: Tier 3\n"
              "   TiledResourcesTier: Not Supported\n"
              "     ResourceHeapTier: Tier 2\n"
              " DedicatedVideoMemory: 24.0 GiB (25769803776 Bytes)\n"
              "DedicatedSystemMemory: 0 Bytes\n"
              "   SharedSystemMemory: 15.984375 GiB (17163091968 Bytes)\n"
              "            TeraFlops: 35.580000\n");
}

TEST(IdentityTextTest, FormatSelectsTheOptionalLines) {
    const char* const kSep18 = "BuildTimeStamp:Sep 18 2018 16:04:41\n";
    const char* const kOct2 = "BuildTimeStamp:Oct  2 2018 16:26:49\n";
    struct Case {
        uint32_t Format;
        const char* BuildLine;  // null: none
        bool DriverVersion;
        bool TeraFlops;
    };
    // The build line and the driver version depend on exact format values. TeraFlops behaves as if
    // the format were a signed number that must be below 2: 0x80000000 and 0xFFFFFFFF are negative
    // that way and keep the line, while 0x7FFFFFFF is large and loses it.
    const Case cases[] = {
        {0, kSep18, true, true},          {1, kOct2, false, true},
        {2, nullptr, false, false},       {0x7FFFFFFF, nullptr, false, false},
        {0x80000000, nullptr, false, true}, {0xFFFFFFFF, nullptr, false, true},
    };
    const ::SystemInformation information = OneAdapterRecord();
    for (const Case& c : cases) {
        const std::string text = Identity(information, c.Format);
        const std::string head = c.BuildLine ? std::string(c.BuildLine) + "SystemInfo:\n" : "SystemInfo:\n";
        EXPECT_EQ(text.substr(0, head.size()), head) << "format 0x" << std::hex << c.Format;
        EXPECT_EQ(Contains(text, "BuildTimeStamp"), c.BuildLine != nullptr) << "format 0x" << std::hex << c.Format;
        EXPECT_EQ(Contains(text, "       Driver Version: 31.0.15.3623\n"), c.DriverVersion)
            << "format 0x" << std::hex << c.Format;
        EXPECT_EQ(Contains(text, "            TeraFlops: 35.580000\n"), c.TeraFlops)
            << "format 0x" << std::hex << c.Format;
        EXPECT_TRUE(Contains(text, "   SharedSystemMemory: 15.984375 GiB (17163091968 Bytes)\n"))
            << "format 0x" << std::hex << c.Format;
    }
}

TEST(IdentityTextTest, AdapterCountBeyondTheRecordReadsOnlyItsFourEntries) {
    ::SystemInformation information = OneAdapterRecord();
    // The count is printed as given, 9, but the adapter blocks must stop after the entries
    // numbered 0 to 3.
    information.NumAdapters = 9;
    const std::string text = Identity(information, 2);
    EXPECT_TRUE(Contains(text, "       Num Adapters: 9\n"));
    EXPECT_TRUE(Contains(text, "             Adapter#: 3\n"));
    EXPECT_FALSE(Contains(text, "             Adapter#: 4\n"));
}

TEST(IdentityTextTest, TextsWithoutTerminatorAndHugeNumbersStayInBounds) {
    ::SystemInformation information = OneAdapterRecord();
    // Every element is overwritten, the last one included, so no zero ends the name. Exactly 64
    // and 128 letters followed by a line feed show that reading stops at the end of the array.
    for (QRV_WCHAR& c : information.ProcessorName) c = u'P';
    for (QRV_WCHAR& c : information.Adapters[0].Description) c = u'D';
    // In fixed notation DBL_MAX has 309 digits before the point. Only the first 17 of them and the
    // zero fraction are compared.
    information.Adapters[0].TeraFlops = DBL_MAX;
    const std::string text = Identity(information, 0);
    EXPECT_TRUE(Contains(text, "     Processor Name: " + std::string(64, 'P') + "\n"));
    EXPECT_TRUE(Contains(text, "          Description: " + std::string(128, 'D') + "\n"));
    EXPECT_TRUE(Contains(text, "            TeraFlops: 17976931348623157"));
    EXPECT_TRUE(Contains(text, ".000000\n"));
}

TEST(IdentityTextTest, LongLineIsCutToTheLineBuffer) {
    struct Case {
        const char* Label;
        WideText Value;
        size_t ExpectedLength;  // of the line, its line feed included
    };
    const WideText label = u"label: ";
    // A line holds at most 2047 units, its line feed included, which leaves 2046 for label and
    // value. The label takes 7, so 2039 letters fit and 2040 lose one. In the last case label and
    // letters take 2045 units and only half of the pair would fit, so the line ends at 2046 with
    // its line feed.
    const Case cases[] = {
        {"fits exactly", WideText(2046 - label.size(), u'x'), 2047},
        {"one too long", WideText(2047 - label.size(), u'x'), 2047},
        {"far too long", WideText(5000, u'x'), 2047},
        // The cut would fall between the halves of a pair; the pair goes whole.
        {"pair at the cut", WideText(2045 - label.size(), u'x') + u"\U0001F600", 2046},
    };
    for (const Case& c : cases) {
        WideText text = u"before\n";
        AppendIdentityLine(text, label, c.Value);
        // Skips the seven units of "before\n", which must not count towards the line's length.
        const WideText line = text.substr(7);
        EXPECT_EQ(line.size(), c.ExpectedLength) << c.Label;
        EXPECT_EQ(line.substr(0, label.size()), label) << c.Label;
        EXPECT_EQ(line.back(), u'\n') << c.Label;
        EXPECT_EQ(line.find(u'\n'), line.size() - 1) << c.Label;
    }
}

}  // namespace
