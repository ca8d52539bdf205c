// Why a run came out as it did, as the text summary, the page and the JSON say it: made-up
// reports handed out by the fake library, judged against a made-up configuration.
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace CliTest;

namespace {

// Levels as the built-in configuration has them: cumulative bits, Value names for the masks.
const char* const Mapping =
    "<ResultMapping ResultOperation=\"And\"><Result Name=\"Low\" Bit=\"0\"/><Result Name=\"Medium\" Bit=\"1\"/>"
    "<Result Name=\"High\" Bit=\"2\"/><Result Name=\"Unsupported\" Value=\"0\"/><Result Name=\"Medium\" Value=\"3\"/>"
    "<Result Name=\"High\" Value=\"7\"/></ResultMapping>";

// Min is where the first level starts and each Region Start is where the next one does: 4
// processors give Medium, 8 give High, and 303.9 MTexels/s lies between 100 MTexels/s and 16
// GTexels/s, so it gives Low. The last two tests pass all three levels at once, and the outputs
// are expected to call them reported, not graded. The expected lines quote these thresholds, so a
// change here must be carried over to them.
const char* const Groups =
    "<Group Type=\"System\"><Tests>"
    "<Test Name=\"NumProcessors\" Min=\"2\" Passed=\"Low\"><Region Start=\"4\" Passed=\"Medium\"/><Region Start=\"8\" Passed=\"High\"/></Test>"
    "<Test Name=\"SystemMemory\" Min=\"3.5GiB\" Passed=\"Low\"><Region Start=\"7.5GiB\" Passed=\"Medium\"/><Region Start=\"15GiB\" Passed=\"High\"/></Test>"
    "</Tests></Group>"
    "<Group Type=\"D3DAdapter\"><Tests>"
    "<Test Name=\"TextureFetchRate\" Min=\"100MTexels/sec\" Passed=\"Low\"><Region Start=\"16GTexels/sec\" Passed=\"Medium\"/>"
    "<Region Start=\"34GTexels/sec\" Passed=\"High\"/></Test>"
    "<Test Name=\"ComputeShaderPerformance\" Min=\"1.4GOps/sec\" Passed=\"Low\"><Region Start=\"3.7GOps/sec\" Passed=\"Medium\"/>"
    "<Region Start=\"7.6GOps/sec\" Passed=\"High\"/></Test>"
    "<Test Name=\"DrawBundlePerformance\" Min=\"0\" Passed=\"Low,Medium,High\"/>"
    "<Test Name=\"DriverVersion\" Vendor=\".*\" Version=\"0.0.0.0\" Passed=\"Low,Medium,High\"/>"
    "</Tests></Group>";

std::string Configuration() {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QorvaneConfiguration><Profile Name=\"Default\">") + Mapping +
           Groups + "</Profile></QorvaneConfiguration>\n";
}

// One test as the report states it. Result is written out as given, not worked out from Raw, so a
// case must choose a level that fits Groups. Text is the same value with its unit.
struct FakeTest {
    std::string Result, Name, Raw, Text, Description;
};

// An empty Description or Text leaves its attribute out altogether. Values go in unescaped, so the
// caller must pass text that is already valid inside an XML attribute.
std::string TestElement(const FakeTest& test) {
    std::string out = "<Test Result=\"" + test.Result + "\" Name=\"" + test.Name + "\"";
    if (!test.Description.empty()) out += " Description=\"" + test.Description + "\"";
    if (!test.Text.empty()) out += " TextRawResult=\"" + test.Text + "\"";
    return out + " RawResult=\"" + test.Raw + "\" Duration=\"0.1\" />\n";
}

// A report of the host group and, unless `adapter` is empty, one adapter pass.
std::string FakeReport(const std::string& profileResult, const std::string& hostResult, const std::vector<FakeTest>& host,
                       const std::string& adapterResult, const std::vector<FakeTest>& adapter) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report Date=\"2020-05-05T14:03:09Z\">\n<Profile Name=\"Default\" Result=\"" +
                      profileResult + "\">\n<TestGroup Result=\"" + hostResult + "\" Type=\"System\" Duration=\"0.2\"><Tests>\n";
    for (const FakeTest& test : host) out += TestElement(test);
    out += "</Tests></TestGroup>\n";
    // An empty list leaves the whole adapter group out, and adapterResult is then not used; the
    // "no adapter" case relies on this.
    if (!adapter.empty()) {
        out += "<TestGroup Result=\"" + adapterResult + "\" Type=\"D3DAdapter\" Id=\"0\" Description=\"Made-up GPU\" Duration=\"1.0\"><Tests>\n";
        for (const FakeTest& test : adapter) out += TestElement(test);
        out += "</Tests></TestGroup>\n";
    }
    return out + "</Profile>\n<SystemInformation>SystemInfo:\n</SystemInformation></Report>\n";
}

// Both values reach the top region: 8 processors, and 17179869184 bytes, which is 16 GiB against
// the 15 GiB needed.
const std::vector<FakeTest> HighHost = {{"High", "NumProcessors", "8.0", "", ""},
                                        {"High", "SystemMemory", "17179869184.0", "16.00GiB", ""}};
const FakeTest Bundles = {"High", "DrawBundlePerformance", "47.0", "", "Draw bundles are emulated by the library: replayed."};
const FakeTest Driver = {"High", "DriverVersion", "1.0", "", "Expected:.*,0.0.0.0 Actual:0.0.1.0"};
// The apostrophe is written as an XML entity because TestElement does not escape; the text and the
// JSON are expected to show it as a plain one again.
const std::string FailedCheck =
    "The dispatches&apos; output does not match what they must produce: texel (3, 4) expected 1,2,3,4, read 0,0,0,0.";

// Each test gets its own directory with a copy of the command and the configuration. The report,
// the outputs and the cache land there too, and all of it is removed with Work.
class Explanations : public ::testing::Test {
protected:
    void SetUp() override {
        CommandCopy = Work.Path() / "qorvane-profile";  // no library beside it: QRV_LIBRARY selects the fake
        std::filesystem::copy_file(Command, CommandCopy);
        std::filesystem::permissions(CommandCopy, std::filesystem::perms::owner_all);
        WriteFile(Work.Path() / "configuration.xml", Configuration());
    }
    // Writes the report, then runs the command with both JSON and HTML output requested. Repeated
    // calls in one test reuse the same file names and cache, so r.json and r.html must be read
    // before the next call.
    CommandResult Run(const std::string& report, const std::vector<std::string>& options, Environment extra = {}) {
        WriteFile(Work.Path() / "report.xml", report);
        // Selecting the fake library also makes RunCommand put the fake Vulkan directory first on
        // the library path. Entries of extra follow these, and RunCommand assigns in order, so a
        // repeated name takes the later value.
        Environment environment = {{"QRV_LIBRARY", QRV_FAKE_LIBRARY}, {"QRV_FAKE_REPORT", (Work.Path() / "report.xml").string()}};
        environment.insert(environment.end(), extra.begin(), extra.end());
        std::vector<std::string> arguments = {"--json-compact", "--json", (Work.Path() / "r.json").string(), "--html",
                                              (Work.Path() / "r.html").string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back((Work.Path() / "configuration.xml").string());
        return RunCommand(CommandCopy.string(), arguments, Work.Path(), environment);
    }

    TempDirectory Work;
    std::filesystem::path CommandCopy;
};

}  // namespace

TEST_F(Explanations, EveryResultSaysWhy) {
    struct Case {
        std::string Label, Report;
        std::vector<std::string> Options;
        // Only the last case names a software adapter here and expects the note about it; the
        // first case lists that note's opening words in Absent.
        Environment Extra;
        // In Text, a blank and a plus match a run of blanks; Json and Html are searched literally.
        // The explanation line rounds to 304 MTexels/s while the table row keeps 303.90
        // MTexels/sec, so the two spellings are not interchangeable.
        std::vector<std::string> Text, Json, Html;  // fragments each output must hold
        std::vector<std::string> Absent;            // fragments the text must not hold
    };
    // In the first case 4 processors reach the region at 4 but not the one at 8, so the host group
    // stops at Medium with two levels reached, Low and Medium. The second puts 50 MTexels/s under
    // the minimum of 100 and 1 GOps/s under 1.4, so both tests are named. In the third the raw
    // compute value is 0.0, and the failed check must be shown in place of that rate. Without an
    // adapter, the 4 tests not run are the D3DAdapter tests in Groups.
    const Case cases[] = {
        {"capped",
         FakeReport("Low", "Medium", {{"Medium", "NumProcessors", "4.0", "", ""}, HighHost[1]}, "Low",
                    {{"Low", "TextureFetchRate", "303900000.0", "303.90MTexels/sec", ""},
                     {"High", "ComputeShaderPerformance", "8000000000.0", "8.00GOps/sec", ""}, Bundles, Driver}),
         {"--software-adapters"}, {{"QRV_FAKE_READ", "0"}},
         {"\nWhy:\n  System (host): capped at Medium by: NumProcessors 4 (High from 8)\n",
          "  D3DAdapter on adapter 0 (Made-up GPU): capped at Low by: TextureFetchRate 304 MTexels/s (Medium from 16 GTexels/s)\n",
          "\n  DrawBundlePerformance +reported +47.0 +score - ", "\n  DriverVersion +reported +1.0 +score - ",
          "\n  TextureFetchRate +Low +303.90 MTexels/sec +score "},
         {"\"explanation\":{\"title\":\"System (host)\",\"ran\":true,\"level\":\"Medium\",\"levelsReached\":2,"
          "\"line\":\"capped at Medium by: NumProcessors 4 (High from 8)\",\"shortfalls\":[{\"test\":\"NumProcessors\",\"value\":\"4\","
          "\"needed\":\"High from 8\"}]}",
          "{\"status\":\"reported\",\"Result\":\"High\",\"Name\":\"DrawBundlePerformance\"",
          "{\"status\":\"reported\",\"Result\":\"High\",\"Name\":\"DriverVersion\"",
          "{\"status\":\"graded\",\"Result\":\"Low\",\"Name\":\"TextureFetchRate\""},
         {"capped at Low by: TextureFetchRate 304 MTexels/s (Medium from 16 GTexels/s)",
          "<td class=\"num value\">303.90 MTexels/sec</td>", "<td class=\"verdict reported\">reported</td>"},
         {"Note: The display adapter"}},
        {"below Low",
         FakeReport("Unsupported", "High", HighHost, "Unsupported",
                    {{"Unsupported", "TextureFetchRate", "50000000.0", "50.00MTexels/sec", ""},
                     {"Unsupported", "ComputeShaderPerformance", "1000000000.0", "1.00GOps/sec", ""}, Bundles, Driver}),
         {"--software-adapters"}, {{"QRV_FAKE_READ", "0"}},
         {"  D3DAdapter on adapter 0 (Made-up GPU): Unsupported, below Low: TextureFetchRate 50 MTexels/s (Low from 100 "
          "MTexels/s), ComputeShaderPerformance 1 GOps/s (Low from 1.4 GOps/s)\n"},
         {"\"line\":\"Unsupported, below Low: TextureFetchRate 50 MTexels/s (Low from 100 MTexels/s), ComputeShaderPerformance"},
         {"Unsupported, below Low: TextureFetchRate 50 MTexels/s"},
         {"System (host): capped"}},
        {"output check failed",
         FakeReport("Unsupported", "High", HighHost, "Unsupported",
                    {{"High", "TextureFetchRate", "40000000000.0", "40.00GTexels/sec", ""},
                     {"Unsupported", "ComputeShaderPerformance", "0.0", "0.00Ops/sec", FailedCheck}, Bundles, Driver}),
         {"--software-adapters"}, {{"QRV_FAKE_READ", "0"}},
         {"Unsupported, below Low: ComputeShaderPerformance output check failed (Low from 1.4 GOps/s)\n",
          "\n  ComputeShaderPerformance +Unsupported +output check failed +score ",
          "\n    The dispatches' output does not match what they must produce: texel (3, 4) expected 1,2,3,4, read 0,0,0,0.\n"},
         {"{\"status\":\"output check failed\",\"Result\":\"Unsupported\",\"Name\":\"ComputeShaderPerformance\","
          "\"Description\":\"The dispatches' output does not match what they must produce"},
         {"<td class=\"num value\">output check failed</td>", "does not match what they must produce: texel (3, 4)"},
         {"0.00 Ops/sec"}},
        {"no adapter",
         FakeReport("Unsupported", "High", HighHost, "", {}), {}, {},
         {"\nD3DAdapter: no display adapter took part: no hardware display adapter was found; a software adapter (a CPU "
          "rasteriser) is skipped unless --software-adapters or --software-fallback accepts it (4 tests not run)\n"},
         {"\"groupsWithoutAdapter\":[{\"explanation\":{\"title\":\"D3DAdapter\",\"ran\":false,\"level\":\"Unsupported\""},
         {"no display adapter took part: no hardware display adapter was found"},
         {}},
        {"software adapter",
         FakeReport("Unsupported", "High", HighHost, "Unsupported",
                    {{"Unsupported", "TextureFetchRate", "50000000.0", "50.00MTexels/sec", ""},
                     {"Low", "ComputeShaderPerformance", "2000000000.0", "2.00GOps/sec", ""}, Bundles, Driver}),
         {"--software-fallback"}, {{"QRV_FAKE_SOFTWARE_ADAPTER", "llvmpipe (fake)"}},
         {"Note: The display adapter \"llvmpipe (fake)\" is a software adapter", "floors are those of hardware classes"},
         {"\"notes\":[\"The display adapter \\\"llvmpipe (fake)\\\" is a software adapter"},
         {"<p class=\"note\">The display adapter &quot;llvmpipe (fake)&quot; is a software adapter"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        const CommandResult result = Run(c.Report, c.Options, c.Extra);
        // Exit status 0 is expected even where the profile comes out Unsupported. A failure ends
        // the whole test, because the output files could be absent or left over from the case
        // before.
        ASSERT_EQ(result.ExitStatus, 0) << result.Err;
        // A blank followed by " +" stands for a column's padding.
        for (const std::string& fragment : c.Text) {
            std::string pattern;
            for (size_t i = 0; i < fragment.size(); ++i) {
                // Copies the pair unescaped, as a regular expression for one or more blanks, and
                // steps over both characters. At the last character compare sees just that one, so
                // it neither matches nor runs past the end.
                if (fragment.compare(i, 2, " +") == 0) {
                    pattern += " +";
                    ++i;
                } else if (std::string("\\^$.|?*+()[]{}").find(fragment[i]) != std::string::npos) {
                    // Other special characters are matched literally: "(High from 8)" becomes
                    // "\(High from 8\)", and a plus with no blank before it is escaped as well.
                    pattern += std::string("\\") + fragment[i];
                } else {
                    pattern += fragment[i];
                }
            }
            EXPECT_TRUE(std::regex_search(result.Out, std::regex(pattern))) << fragment << "\n" << result.Out;
        }
        // A literal search of the text summary alone: a fragment using the padding notation would
        // not be found, and the check would prove nothing.
        for (const std::string& fragment : c.Absent) EXPECT_EQ(result.Out.find(fragment), std::string::npos) << fragment << "\n" << result.Out;
        const std::string json = ReadFile(Work.Path() / "r.json"), html = ReadFile(Work.Path() / "r.html");
        for (const std::string& fragment : c.Json) EXPECT_NE(json.find(fragment), std::string::npos) << fragment << "\n" << json;
        for (const std::string& fragment : c.Html) EXPECT_NE(html.find(fragment), std::string::npos) << fragment;
        // A report-only test is never given a level's colour, on the page or in its chart.
        EXPECT_FALSE(std::regex_search(html, std::regex("class=\"verdict reported\" style="))) << "a reported verdict is coloured";
    }
}

// The runs share one report, so the statistics are known in advance: lowest, mean and highest
// value agree, deviation and CV are 0, and each verdict counts 3 out of 3.
TEST_F(Explanations, RepeatedRunsCountVerdicts) {
    const std::string report =
        FakeReport("High", "High", HighHost, "High",
                   {{"High", "TextureFetchRate", "40000000000.0", "40.00GTexels/sec", ""},
                    {"High", "ComputeShaderPerformance", "8000000000.0", "8.00GOps/sec", ""}, Bundles, Driver});
    const CommandResult result = Run(report, {"--repeat", "3", "--software-adapters"}, {{"QRV_FAKE_READ", "0"}});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_NE(result.Out.find("\nD3DAdapter (adapter 0): High 3/3\n"), std::string::npos) << result.Out;
    // Written directly as a regular expression, so the brackets and the two dots of the range are
    // escaped by hand. 40000000000 is scaled to 40.00 GTexels/sec, while the zero deviation stays
    // in plain Texels/sec.
    EXPECT_TRUE(std::regex_search(result.Out, std::regex("\n  TextureFetchRate +40.00 GTexels/sec +\\[40.00 GTexels/sec \\.\\. "
                                                         "40.00 GTexels/sec\\] +40.00 GTexels/sec ± 0.00 Texels/sec +CV 0.00 % +High 3/3\n")))
        << result.Out;
    // A dot does not match a line feed here, so the CV and the closing word must stand on the
    // DrawBundlePerformance row itself, which ends in "reported" where a graded row has its count.
    EXPECT_TRUE(std::regex_search(result.Out, std::regex("\n  DrawBundlePerformance .* CV 0.00 % +reported\n"))) << result.Out;
    const std::string json = ReadFile(Work.Path() / "r.json");
    EXPECT_NE(json.find("\"Name\":\"TextureFetchRate\",\"Values\":[40000000000,40000000000,40000000000]"), std::string::npos) << json;
    // The fragment carries no test name; the mean ties it to TextureFetchRate, since the compute
    // test's would be 8000000000.
    EXPECT_NE(json.find("\"Mean\":40000000000,\"StandardDeviation\":0,\"Reported\":false,\"Verdicts\":[{\"Result\":\"High\",\"Count\":3}]"),
              std::string::npos)
        << json;
    EXPECT_NE(json.find("\"Groups\":[{\"GroupIndex\":0,\"Type\":\"System\",\"Verdicts\":[{\"Result\":\"High\",\"Count\":3}]}"),
              std::string::npos)
        << json;
}
