/*
 * Writes an XML report from a context filled by hand and checks the resulting bytes. The fixture's
 * constructor plays the part of a finished run: it fixes the timestamp and fills the system
 * information, the profiles and the run results. Each test then passes Context.LastRunReport() to
 * WriteReport, after changing the context where it needs a failure or an empty run. Results are
 * stored as bit masks, and the configured profile whose name matches the run supplies the names of
 * the bits.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "interface/QRVContext.h"
#include "report/XmlReport.h"
#include "report/XmlWriter.h"

using namespace QRVNativeInternal;

namespace {

// Binary mode keeps the carriage returns that the report's layout contains. A file that cannot be
// opened yields an empty string, not an error, so the caller has to check for that.
std::string ReadFixture(const std::string& name) {
    const char* root = std::getenv("QRV_FIXTURES");
    std::ifstream file(std::string(root ? root : "") + "/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A context after a run of "Standard": a host group and two passes of an adapter group, filled
// by hand so that every optional attribute is both present and absent somewhere.
class XmlReportTest : public ::testing::Test {
protected:
    XmlReportTest() {
        Context.BuildInstrumentTables();
        // A fixed time makes the report's Date attribute, and so the whole output, the same on
        // every run.
        Context.Services.Timestamp = [] { return WideText(u"2020-05-05T14:03:09Z"); };
        FillSystemInformation();
        FillConfiguration();
        FillRun();
    }

    void FillSystemInformation() {
        ::SystemInformation& info = Context.SystemInformation;
        info.NumProcessors = 8;
        info.CPUFlags = 1;
        info.SIMDInstructions = 0x3FF;
        CopyToFixed(info.ProcessorName, u"Example CPU @ 3.00GHz");
        info.TotalPhysicalMemory = 17179869184;
        info.NumAdapters = 2;

        AdapterInformation& first = info.Adapters[0];
        CopyToFixed(first.Description, u"Fast & <Cheap> GPU");
        CopyToFixed(first.KnownDeviceName, u"GeForce Example");
        first.VendorId = 0x10DE;
        first.DeviceId = 0x1B80;
        first.SubSysId = 0x119E10DE;
        first.RevisionId = 0xA1;
        CopyToFixed(first.DriverVersion, u"27.21.14.5671");
        first.FeatureLevel = 0xc100;
        first.ResourceBindingTier = 3;
        first.TiledResourcesTier = 3;
        first.ResourceHeapTier = 2;
        first.DedicatedVideoMemory = 8589934592;
        first.SharedSystemMemory = 8573157376;
        first.TeraFlops = 8.873;

        AdapterInformation& second = info.Adapters[1];
        CopyToFixed(second.Description, u"Second GPU");
        CopyToFixed(second.KnownDeviceName, u"Second GPU");
        second.VendorId = 0x8086;
        second.DeviceId = 0x5912;
        // The top bit is set, so the signed decimal form of this id in the identity text is
        // negative.
        second.SubSysId = 0xA0011458;
        second.RevisionId = 4;
        second.FeatureLevel = 0xb000;
        second.ResourceBindingTier = 2;
        second.TiledResourcesTier = 0;
        second.ResourceHeapTier = 1;
        second.DedicatedVideoMemory = 134217728;
        second.SharedSystemMemory = 4294967296;
    }

    // Each name gets the number of names already present as its bit, so the list order decides the
    // meaning: for Failed, Passed, Excellent the mask 0b110 stands for Passed and Excellent. This
    // relies on AddBit adding one entry to BitNames per call.
    static ResultMapping Mapping(std::initializer_list<const char16_t*> bitNames) {
        ResultMapping mapping;
        for (const char16_t* name : bitNames) mapping.AddBit(static_cast<uint32_t>(mapping.BitNames.size()), name);
        return mapping;
    }

    void FillConfiguration() {
        // The report must take the mapping of the profile that ran, found ignoring case.
        ProfileSpec& other = Context.Configuration.Profiles.emplace_back();
        other.Name = u"Other";
        other.Mapping = Mapping({u"Wrong0", u"Wrong1", u"Wrong2"});
        ProfileSpec& standard = Context.Configuration.Profiles.emplace_back();
        standard.Name = u"STANDARD";
        standard.Mapping = Mapping({u"Failed", u"Passed", u"Excellent"});
        // A mask of 0 has no bit to take a name from, so it needs an entry by value. The second
        // GPU group below has such a mask.
        standard.Mapping.NameByValue.emplace(0u, u"None");
    }

    // Each entry is filled completely before the next one is appended to the same list. Keep that
    // order when adding entries, because a growing vector may move its elements and leave earlier
    // references dangling.
    void FillRun() {
        ProfileRun& run = Context.ProfileRuns.emplace_back();
        run.Name = u"Standard";
        run.ResultMask = 0b010;

        GroupRun& host = run.GroupRuns.emplace_back();
        host.GroupType = u"Host";
        host.ResultMask = 0b110;
        host.Duration = 0.25;
        host.Score = 0.0;
        // The sum of the two scores set below, 0.5 and 0.00001. Nothing here computes it, so a
        // changed test score needs a change here too.
        host.TotalScore = 0.50001;
        TestRun& memory = host.TestRuns.emplace_back();
        memory.Name = u"SystemMemory";
        memory.ResultMask = 0b010;
        memory.RawResult = 17179869184.0;
        memory.Score = 0.5;
        memory.Duration = 0.125;
        memory.Samples.push_back(Sample{u"TotalPhysicalMemory", u"", 0.0, 17179869184.0});
        TestRun& processors = host.TestRuns.emplace_back();
        processors.Name = u"NumProcessors";
        processors.ResultMask = 0b110;
        processors.RawResult = 8.0;
        processors.Score = 0.00001;
        TestRun& hidden = host.TestRuns.emplace_back();
        hidden.Name = u"DriverVersion";
        hidden.ResultMask = 0b001;
        hidden.RawResult = 1.0;
        // The only test with Reported cleared, and the only mask in the run with the Failed bit,
        // so a result of Failed in the report could come from nowhere else.
        hidden.Reported = false;

        GroupRun& first = run.GroupRuns.emplace_back();
        first.GroupType = u"GPU";
        first.AdapterId = u"0";
        first.AdapterDescription = u"Fast & <Cheap> GPU";
        first.ResultMask = 0b010;
        first.Duration = 2.5;
        first.Score = 0.75;
        first.TotalScore = 1.5;
        TestRun& fill = first.TestRuns.emplace_back();
        fill.Name = u"PixelFillRate";
        fill.ResultMask = 0b010;
        fill.RawResult = 2.5e9;
        fill.Score = 0.75;
        fill.Duration = 1.0;
        fill.Samples.push_back(Sample{u"Pass", u"256", 0.0125, 2.4e9});
        // Both texts are empty here, both are set in the sample above, and other samples set just
        // the first, which covers the three shapes.
        fill.Samples.push_back(Sample{u"", u"", 0.5, 2.6e9});
        TestRun& bundles = first.TestRuns.emplace_back();
        bundles.Name = u"DrawBundlePerformance";
        bundles.Description = u"Bundles replayed: 3 < 4 & \"ok\"";
        bundles.ResultMask = 0b100;
        bundles.RawResult = 1.0;
        bundles.Score = 0.75;
        bundles.Duration = 0.5;
        bundles.Samples.push_back(Sample{u"Ratio", u"", 0.001, 1.0});

        GroupRun& second = run.GroupRuns.emplace_back();
        second.GroupType = u"GPU";
        second.AdapterId = u"1";
        second.AdapterDescription = u"Second GPU";
        second.ResultMask = 0;
    }

    QRVContext Context;
};

TEST_F(XmlReportTest, WholeReportMatchesTheGoldenFile) {
    const std::string expected = ReadFixture("report/golden.xml");
    // Stops with a clear message when the fixture is absent, before the report is compared with an
    // empty string.
    ASSERT_FALSE(expected.empty()) << "fixture report/golden.xml not found";
    std::string bytes;
    ASSERT_EQ(WriteReport(Context.LastRunReport(), bytes), S_OK);
    EXPECT_EQ(bytes, expected);
}

TEST_F(XmlReportTest, CharacterXmlCannotCarryFailsTheReport) {
    // U+0001 is not allowed in XML 1.0 even in escaped form, so the writer has to refuse the
    // description and WriteReport has to hand its code on.
    Context.ProfileRuns.front().GroupRuns.front().TestRuns.front().Description = u"bad \u0001";
    std::string bytes;
    EXPECT_EQ(WriteReport(Context.LastRunReport(), bytes), kXmlInvalidCharacter);
    EXPECT_EQ(bytes.find("SystemInformation"), std::string::npos);
}

TEST_F(XmlReportTest, NoRunGivesReportWithTheSystemInformationOnly) {
    Context.ProfileRuns.clear();
    std::string bytes;
    ASSERT_EQ(WriteReport(Context.LastRunReport(), bytes), S_OK);
    // Two kinds of line end meet here: the XML layout uses CR LF, while the identity text keeps
    // its bare line feeds. The Sep 18 build line is the one that format 0 gives.
    const std::string head =
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Report Date=\"2020-05-05T14:03:09Z\">\r\n"
        "  <SystemInformation>BuildTimeStamp:Sep 18 2018 16:04:41\nSystemInfo:\n";
    EXPECT_EQ(bytes.substr(0, head.size()), head);
    // The zero belongs to the second adapter, whose TeraFlops the fixture leaves unset. The
    // closing tag follows the text's last line feed without indentation, and nothing follows the
    // root element.
    const std::string tail = "            TeraFlops: 0.000000\n</SystemInformation>\r\n</Report>";
    // Without this check a shorter output would make the subtraction below wrap around and substr
    // throw.
    ASSERT_GE(bytes.size(), tail.size());
    EXPECT_EQ(bytes.substr(bytes.size() - tail.size()), tail);
}

}  // namespace
