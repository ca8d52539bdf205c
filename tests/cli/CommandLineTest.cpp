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

TEST(CommandLine, ListsProfilesWithoutRunningAnything) {
    TempDirectory cache;
    CommandResult result = RunCommand(Command, {"--list-profiles", Fixture("Profiles.xml").string()}, cache.Path());
    EXPECT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(Lines(result.Out), (std::vector<std::string>{"Quick", "Storage & More"}));

    result = RunCommand(Command, {"--list-profiles"}, cache.Path());  // the built-in configuration
    EXPECT_EQ(Lines(result.Out), (std::vector<std::string>{"Default", "Host"}));

    result = RunCommand(Command, {"--list-profiles", "-"}, cache.Path(), {}, "<P><Profile Name='FromStdin'/></P>");
    EXPECT_EQ(Lines(result.Out), (std::vector<std::string>{"FromStdin"}));

    result = RunCommand(Command, {"--list-profiles", "-"}, cache.Path(), {}, "<P/>");
    ExpectErrorLine(result, 1, "no profile found", "no profiles");
    EXPECT_FALSE(std::filesystem::exists(cache.Path() / "qorvane"));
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
