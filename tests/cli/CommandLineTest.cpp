// qorvane-profile against the real library, run as a process.
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace CliTest;

TEST(CommandLine, HelpExitsZero) {
    TempDirectory cache;
    const CommandResult result = RunCommand(Command, {"--help"}, cache.Path());
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_NE(result.Out.find("Usage: qorvane-profile"), std::string::npos);
    EXPECT_NE(result.Out.find("--software-adapters"), std::string::npos);
    EXPECT_TRUE(result.Err.empty()) << result.Err;
}

TEST(CommandLine, BadCommandLinesAreUsageErrors) {
    std::vector<std::string> tooManyExcludes;
    for (int i = 0; i <= 16; ++i) tooManyExcludes.insert(tooManyExcludes.end(), {"--exclude", "0x0:0x" + std::to_string(i + 1)});
    struct Case {
        std::vector<std::string> Arguments;
        std::string Fragment;
    };
    const Case cases[] = {
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--profile"}, "needs a value"},
        {{"--exclude", "0x1:zz"}, "not an adapter LUID"},
        {{"--exclude", "1:2:3"}, "not an adapter LUID"},
        {{"--exclude", "0x12345678912345678"}, "not an adapter LUID"},
        {tooManyExcludes, "more than 16 adapters"},
        {{"--help=yes"}, "takes no value"},
        {{"--hardware-only", "--software-adapters"}, "contradict each other"},
        {{"--identity=two"}, "not a number"},
        {{"a.xml", "b.xml"}, "more than one configuration"},
        {{"--profile", std::string(64, 'P')}, "at most 63 characters"},
    };
    TempDirectory cache;
    for (const Case& c : cases) {
        const CommandResult result = RunCommand(Command, c.Arguments, cache.Path());
        ExpectErrorLine(result, 2, c.Fragment, c.Arguments.front());
        EXPECT_NE(result.Err.find("E_INVALIDARG"), std::string::npos) << result.Err;
    }
}

TEST(CommandLine, MissingConfigurationFile) {
    TempDirectory cache;
    const CommandResult result = RunCommand(Command, {(cache.Path() / "absent.xml").string()}, cache.Path());
    ExpectErrorLine(result, 1, "E_FAIL", "missing file");
    EXPECT_NE(result.Err.find("absent.xml"), std::string::npos);
}

// Profile names start their lines; groups and tests are indented under them.
std::vector<std::string> ProfileLines(const std::string& listing) {
    std::vector<std::string> names;
    for (const std::string& line : Lines(listing))
        if (!line.empty() && line[0] != ' ') names.push_back(line);
    return names;
}

std::string LineOf(const std::string& listing, const std::string& start) {
    for (const std::string& line : Lines(listing))
        if (line.rfind(start, 0) == 0) return line;
    return "(no line starting " + start + ")";
}

TEST(CommandLine, ListsProfilesWithoutRunningAnything) {
    TempDirectory cache;
    CommandResult result = RunCommand(Command, {"--list-profiles", Fixture("Profiles.xml").string()}, cache.Path());
    EXPECT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(ProfileLines(result.Out), (std::vector<std::string>{"Quick", "Storage & More"}));

    result = RunCommand(Command, {"--list-profiles", "-"}, cache.Path(), {}, "<P><Profile Name='FromStdin'/></P>");
    EXPECT_EQ(Lines(result.Out), (std::vector<std::string>{"FromStdin", "  (no groups)"}));

    result = RunCommand(Command, {"--list-profiles", "-"}, cache.Path(), {}, "<P/>");
    ExpectErrorLine(result, 1, "no profile found", "no profiles");
    EXPECT_FALSE(std::filesystem::exists(cache.Path() / "qorvane"));
}

TEST(CommandLine, ListsTheBuiltInBandsInTheUnitsOfTheirValues) {
    TempDirectory cache;
    const CommandResult result = RunCommand(Command, {"--list-profiles"}, cache.Path());
    EXPECT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(ProfileLines(result.Out), (std::vector<std::string>{"Default", "AntiAlias8x", "Host"}));
    const std::string lines[] = {
        "  System (host)",
        "  D3DAdapter (each display adapter)",
        "    FeatureLevel              Low from 11.0; Medium from 12.0; High from 12.1",
        "    SystemMemory              Low from 3.50GiB; Medium from 7.50GiB; High from 15.00GiB",
        "    PixelFillRate             Low from 1.50GPixels/sec; Medium from 14.00GPixels/sec; High from 24.00GPixels/sec",
        "    StorageSpeed              Low from 50.00MiB/sec; Medium from 250.00MiB/sec; High from 1.00GiB/sec",
    };
    for (const std::string& line : lines) EXPECT_NE(result.Out.find(line + "\n"), std::string::npos) << line << "\n" << result.Out;
}

TEST(CommandLine, ListsEveryKindOfThreshold) {
    const std::string document = R"(<C><Profile Name="P"><ResultMapping><Result Name="A" Bit="0"/></ResultMapping>
      <Group Type="System"><Tests>
        <Test Name="StorageSpeed" Min="1.5GiB" Max="2G" Passed=",A,,B" Failed="A"/>
        <Region Start="1.255" Passed="A"/><Region Passed="A"/>
        <Test Name="NumProcessors" Max="8"><Region End="4" Failed="A"/></Test>
        <Test Name="SystemMemory"/>
        <Test Name="DriverVersion" Min="5" Vendor="NVIDIA" Version="27.21.14.5000" Passed="A"/>
      </Tests></Group></Profile></C>)";
    TempDirectory cache;
    const CommandResult result = RunCommand(Command, {"--list-profiles", "-"}, cache.Path(), {}, document);
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(LineOf(result.Out, "    StorageSpeed"),
              "    StorageSpeed   A+B from 1.50GiB/sec below 1.86GiB/sec (else A); A from 0.00Bytes/sec");
    EXPECT_EQ(LineOf(result.Out, "    NumProcessors"), "    NumProcessors  nothing below 8.0; nothing below 4.0 (else A)");
    EXPECT_EQ(LineOf(result.Out, "    SystemMemory"), "    SystemMemory   no thresholds");
    EXPECT_EQ(LineOf(result.Out, "    DriverVersion"),
              "    DriverVersion  A from 1.0 (1.0: driver NVIDIA 27.21.14.5000 or newer)");
}

// The next tests need the library's configuration reader (and the last two its report writer).
TEST(CommandLine, DocumentErrorsNameTheirStatus) {
    struct Case {
        std::string Label, Document;
        std::vector<std::string> Arguments;
        std::string Fragment;
    };
    const Case cases[] = {
        {"truncated", "<Root><Profile Name=\"Quick\"><Group Type=\"System\">", {}, "0xc00cee"},
        {"mismatched tags", "<Root><Profile Name=\"Quick\"></Root>", {}, "0xc00cee"},
        {"not XML", "profile: Quick\n", {"--profile", "Quick"}, "0x"},
        {"DOCTYPE", "<?xml version=\"1.0\"?>\n<!DOCTYPE Root [<!ENTITY e \"x\">]>\n<Root><Profile Name=\"Quick\"/></Root>",
         {}, "WC_E_DTDPROHIBITED"},
        {"missing profile", ReadFile(Fixture("Profiles.xml")), {"--profile", "Absent"}, "no profile named \"Absent\""},
    };
    TempDirectory cache;
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.Arguments;
        arguments.push_back("-");
        const CommandResult result = RunCommand(Command, arguments, cache.Path(), {}, c.Document);
        ExpectErrorLine(result, 1, c.Fragment, c.Label);
    }
}

TEST(CommandLine, WritesTheReportAndRawValues) {
    TempDirectory work;
    const auto report = work.Path() / "report.xml", raw = work.Path() / "raw.txt";
    const CommandResult result = RunCommand(
        Command, {"--report", report.string(), "--raw", raw.string(), Fixture("Profiles.xml").string()}, work.Path());
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(ReadFile(report).substr(0, 8), "\xEF\xBB\xBF<?xml");
    EXPECT_EQ(ReadFile(raw).substr(0, 14), "NumProcessors\n");
    EXPECT_NE(result.Out.find("Profile Quick: "), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("SystemMemory"), std::string::npos) << result.Out;
    EXPECT_NE(result.Err.find("running profile \"Quick\": 2 tests in 1 group"), std::string::npos) << result.Err;
}

TEST(CommandLine, PrintsTheIdentityText) {
    TempDirectory cache;
    const CommandResult result = RunCommand(Command, {"--identity", "2", Fixture("Profiles.xml").string()}, cache.Path());
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_NE(result.Out.find("\nSystemInfo:\n"), std::string::npos) << result.Out;
    EXPECT_EQ(result.Out.find("BuildTimeStamp:"), std::string::npos) << "format 2 has no build line";
}
