// qorvane-profile against the real library, run as a process.
#include <sys/stat.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace CliTest;

// Runs the command as a separate process, in a temporary directory made anew for each test, and
// judges it from outside by exit status, standard output, standard error and the files it leaves.
// The expected statuses are 0 for success, 1 for a failed run or a configuration without profiles,
// 2 for a bad command line and 4 for a configuration that cannot be read or is refused. Tables of
// cases pair arguments with a fragment of the error line, which ExpectErrorLine checks together
// with the status. Tests share no state, but the cases of one table share a directory, so a file
// left by an early case is still there for the checks after the loop.
TEST(CommandLine, HelpExitsZero) {
    TempDirectory cache;
    const CommandResult result = RunCommand(Command, {"--help"}, cache.Path());
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_NE(result.Out.find("Usage: qorvane-profile"), std::string::npos);
    EXPECT_NE(result.Out.find("--software-adapters"), std::string::npos);
    EXPECT_NE(result.Out.find("Built-in profiles: \"Default\", \"AntiAlias8x\", \"Host\""), std::string::npos) << result.Out;
    // Options are searched together with their value placeholder, so renaming LEVEL or FILE in the
    // help fails here too. The last entry is a row of the exit status list; its leading line feed
    // pins it to the start of a line.
    for (const char* option : {"--fail-below LEVEL", "--warmup N", "--csv FILE", "--markdown FILE", "--json-compact",
                               "--verbose", "--version", "\n  3  the profile ran and its result is below"})
        EXPECT_NE(result.Out.find(option), std::string::npos) << option;
    EXPECT_TRUE(result.Err.empty()) << result.Err;
}

TEST(CommandLine, BadCommandLinesAreUsageErrors) {
    std::vector<std::string> tooManyExcludes;
    // The bound is inclusive, so i runs from 0 to 16 and adds 17 pairs, one more than the limit.
    // The decimal count is put after 0x, giving 0x1 to 0x9 and then 0x10 to 0x17; the values stay
    // distinct, so dropping duplicates could not bring the list back under the limit.
    for (int i = 0; i <= 16; ++i) tooManyExcludes.insert(tooManyExcludes.end(), {"--exclude", "0x0:0x" + std::to_string(i + 1)});
    struct Case {
        std::vector<std::string> Arguments;
        std::string Fragment;
    };
    // Several values sit just past a limit: the long LUID has 17 hexadecimal digits where 64 bits
    // hold 16, and the profile name has 64 characters where 63 are allowed. A missing value
    // (--profile) and an empty one (--profile=) must give different messages.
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
        {{"--profile="}, "the profile name is empty"},
    };
    TempDirectory cache;
    for (const Case& c : cases) {
        const CommandResult result = RunCommand(Command, c.Arguments, cache.Path());
        ExpectErrorLine(result, 2, c.Fragment, c.Arguments.front());
        EXPECT_EQ(result.Err.find("(0x"), std::string::npos) << "a person's mistake carries no status code\n" << result.Err;
    }
}


// Every option of the pipeline, badly given: a clear line, status 2, and nothing written.
TEST(CommandLine, BadPipelineOptionsAreRefusedBeforeAnything) {
    TempDirectory work;
    const std::string dir = work.Path().string(), json = dir + "/out.json", quick = Fixture("Profiles.xml").string();
    // The sub directory exists so that an output path can name a directory, while dir/none is
    // deliberately not made: it stands for a missing parent, and the check after the loop relies
    // on its absence.
    std::filesystem::create_directory(work.Path() / "sub");
    struct Case {
        std::vector<std::string> Arguments;
        std::string Fragment;
    };
    // The warm-up values 101 and -1 lie just outside the range 0 to 100, and -1 must be taken as
    // the value of --warmup although it starts with a dash. Fragments that list profile names
    // depend on the source: Quick comes from the fixture, and Default, AntiAlias8x and Host from
    // the built-in configuration.
    const Case cases[] = {
        {{"--warmup"}, "option --warmup needs a value"},
        {{"--warmup", "101"}, "--warmup '101' is not a number of runs from 0 to 100"},
        {{"--warmup", "-1"}, "is not a number of runs from 0 to 100"},
        {{"--warmup=two"}, "is not a number of runs from 0 to 100"},
        {{"--fail-below"}, "option --fail-below needs a value"},
        {{"--fail-below="}, "--fail-below needs a level"},
        {{"--fail-below", "Medium", quick}, "--fail-below 'Medium' is no result of profile \"Quick\" (it names Low, High, None)"},
        {{"--fail-below", "Low", "--profile", "Nope", quick}, "no profile named \"Nope\" in '" + quick + "'; its profiles: Quick"},
        {{"--profile", "Nope"}, "its profiles: Default, AntiAlias8x, Host"},
        {{"--json-compact"}, "--json-compact applies to --json FILE"},
        {{"--json", "-", "--csv", "-"}, "only one output can go to standard output (the JSON report and the CSV report)"},
        {{"--markdown", "-", "--report", "-"}, "only one output can go to standard output"},
        {{"--csv", dir + "/sub"}, "cannot write the CSV report to '" + dir + "/sub': it is a directory"},
        {{"--markdown", dir + "/none/m.md"}, "cannot write the Markdown report to '" + dir + "/none/m.md'"},
        {{"--csv"}, "option --csv needs a value"},
        {{"--from", "r.json", "--warmup", "1", "--csv", "-"}, "--warmup, --fail-below, --label and --list-profiles do not apply"},
        {{"--from", "r.json", "--fail-below", "Low", "--csv", "-"}, "do not apply"},
        {{"--verbose=yes"}, "option --verbose takes no value"},
        {{"--version=1"}, "option --version takes no value"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> arguments = c.Arguments;
        // A case without a JSON option of its own is given a JSON output, whose absence afterwards
        // shows that nothing was written. The --json-compact case must be left alone, because the
        // missing --json is the very mistake it tests.
        if (std::find(arguments.begin(), arguments.end(), "--json") == arguments.end() &&
            std::find(arguments.begin(), arguments.end(), "--json-compact") == arguments.end()) {
            // Inserted at the front, not appended: in a case such as a lone --warmup the option
            // must stay last, or it would take --json as its value and the expected "needs a
            // value" would not appear.
            arguments.insert(arguments.begin(), {"--json", json});
        }
        const CommandResult result = RunCommand(Command, arguments, work.Path());
        ExpectErrorLine(result, 2, c.Fragment, c.Arguments.front());
        EXPECT_TRUE(result.Out.empty()) << result.Out;
        // The progress line goes to standard error when a run starts, as
        // WritesTheReportAndRawValues checks, so its absence shows that the refusal came first.
        EXPECT_EQ(result.Err.find("running profile"), std::string::npos) << "refused before any run\n" << result.Err;
        EXPECT_FALSE(std::filesystem::exists(json)) << c.Arguments.front();
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/none"));
    EXPECT_FALSE(std::filesystem::exists(work.Path() / "qorvane")) << "no storage file made for a refused command line";
}

TEST(CommandLine, VersionNamesTheCommandAndTheLoadedLibrary) {
    TempDirectory cache;
    const CommandResult result = RunCommand(Command, {"--version"}, cache.Path());
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    const std::vector<std::string> lines = Lines(result.Out);
    // The count is asserted, not just expected, because lines[0] and lines[1] are indexed below
    // and a shorter output would be read out of bounds.
    ASSERT_EQ(lines.size(), 2u) << result.Out;
    // The match results hold iterators into the strings of lines, so that vector must stay alive
    // and unchanged until the last use of command and library.
    std::smatch command, library;
    ASSERT_TRUE(std::regex_match(lines[0], command, std::regex("qorvane-profile ([0-9]+\\.[0-9]+\\.[0-9]+)"))) << lines[0];
    // The library's version is read from its file, which carries the same number in this build.
    ASSERT_TRUE(std::regex_match(lines[1], library, std::regex("libqorvane ([0-9.]+) \\((.*/libqorvane\\.so\\.[0-9.]+)\\)"))) << lines[1];
    // Group 1 is the version number in both expressions; group 2 of the library line is the path
    // of the loaded file, which must exist on disk.
    EXPECT_EQ(library[1].str(), command[1].str());
    EXPECT_TRUE(std::filesystem::exists(library[2].str()));
    EXPECT_TRUE(result.Err.empty()) << result.Err;
}

// Profile names start their lines; groups and tests are indented under them.
std::vector<std::string> ProfileLines(const std::string& listing) {
    std::vector<std::string> names;
    // Without the test for an empty line, a blank one would count as a name, since its first
    // character reads as NUL and not as a space. Lines are kept whole and in listing order, so
    // callers compare order as well as content.
    for (const std::string& line : Lines(listing))
        if (!line.empty() && line[0] != ' ') names.push_back(line);
    return names;
}

// Gives the first line that begins with start; rfind with position 0 tries the match at the
// beginning only. Callers include the indentation in start. When nothing matches, the returned
// sentence makes the comparison fail with the sought text in its message.
std::string LineOf(const std::string& listing, const std::string& start) {
    for (const std::string& line : Lines(listing))
        if (line.rfind(start, 0) == 0) return line;
    return "(no line starting " + start + ")";
}

TEST(CommandLine, ListsProfilesWithoutRunningAnything) {
    TempDirectory cache;
    CommandResult result = RunCommand(Command, {"--list-profiles", Fixture("Profiles.xml").string()}, cache.Path());
    EXPECT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(ProfileLines(result.Out), (std::vector<std::string>{"Quick", "Storage & More", "Quick Adapter"}));

    // The last argument is what the command reads from standard input when the configuration is
    // given as "-". A profile without groups is still listed, with a placeholder line under it.
    result = RunCommand(Command, {"--list-profiles", "-"}, cache.Path(), {}, "<P><Profile Name='FromStdin'></Profile></P>");
    EXPECT_EQ(Lines(result.Out), (std::vector<std::string>{"FromStdin", "  (no groups)"}));
    // In the empty form a profile runs on to the next end of a Profile; here there is none, so
    // the library has no profile, and neither has the listing.
    result = RunCommand(Command, {"--list-profiles", "-"}, cache.Path(), {}, "<P><Profile Name='FromStdin'/></P>");
    ExpectErrorLine(result, 1, "no profile found", "an empty-form profile");

    result = RunCommand(Command, {"--list-profiles", "-"}, cache.Path(), {}, "<P/>");
    ExpectErrorLine(result, 1, "no profile found", "no profiles");
    // Checked once after all four listings, so it covers the two that ended in an error as well.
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
        "    FeatureLevel              reported (Low+Medium+High from 11.0)",
        "    CPUPerformance            Low from 6.00 MVerts/sec; Medium from 18.00 MVerts/sec; High from 29.00 MVerts/sec",
        "    SystemMemory              Low from 3.50 GiB; Medium from 7.50 GiB; High from 15.00 GiB",
        "    PixelFillRate             Low from 1.50 GPixels/sec; Medium from 14.00 GPixels/sec; High from 24.00 GPixels/sec",
        "    StorageSpeed              Low from 50.00 MiB/sec; Medium from 250.00 MiB/sec; High from 1.00 GiB/sec",
    };
    // The added line feed pins the end of the line, so a further band after the last expected one
    // would fail. Spaces count too: a longer test name in the group can move the value column and
    // change these strings.
    for (const std::string& line : lines) EXPECT_NE(result.Out.find(line + "\n"), std::string::npos) << line << "\n" << result.Out;
}

TEST(CommandLine, ListsEveryKindOfThreshold) {
    // Covers the ways a threshold can be written: binary and decimal suffixes, empty entries in a
    // list of results, a name (B) that the mapping does not define, regions, a test without
    // limits, and a driver version.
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
    // 1.5GiB is binary and prints as 1.50, while 2G is decimal: 2,000,000,000 / 1,073,741,824 =
    // 1.86 GiB. The list ",A,,B" loses its empty entries and becomes A+B. Names are padded to the
    // longest, 13 characters, plus two spaces, so a longer test name here would shift all four
    // expected lines.
    EXPECT_EQ(LineOf(result.Out, "    StorageSpeed"),
              "    StorageSpeed   A+B from 1.50 GiB/sec below 1.86 GiB/sec (else A); A from 0.00 Bytes/sec");
    // With no Passed attribute a limit grants no result, which the listing words as "nothing"; the
    // region's Failed result still shows as the else part.
    EXPECT_EQ(LineOf(result.Out, "    NumProcessors"), "    NumProcessors  nothing below 8.0; nothing below 4.0 (else A)");
    EXPECT_EQ(LineOf(result.Out, "    SystemMemory"), "    SystemMemory   no thresholds");
    // The vendor and version replace the written Min of 5: the threshold becomes 1.0, the value
    // that stands for a driver of that version or newer.
    EXPECT_EQ(LineOf(result.Out, "    DriverVersion"),
              "    DriverVersion  A from 1.0 (1.0: driver NVIDIA 27.21.14.5000 or newer)");
}

// The next tests need the library's configuration reader (and the last two its report writer).
// Bad input, one case each: the last line says what is wrong in words a person can act on, with
// the library's status code only where the library judged; never the C++ library's own text.
TEST(CommandLine, BadInputGetsAClearMessage) {
    TempDirectory work;
    const std::string dir = work.Path().string();
    std::filesystem::create_directory(work.Path() / "sub");
    const std::string fifo = dir + "/fifo";
    // Opening a pipe for reading normally waits for a writer, and none ever comes here, so a
    // command that opened the storage file before looking at its kind would hang in this test.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // NumProcessors stands before StorageSpeed so that a value has already been measured when the
    // storage test fails; the loop below checks that it is not shown as a result. The path goes
    // into the XML unescaped, so it must not contain & or <.
    auto storageProfile = [](const std::string& file) {
        return "<R><PropertyGroup><StorageSpeedTestFile>" + file + "</StorageSpeedTestFile></PropertyGroup>"
               "<Profile Name='S'><ResultMapping><Result Name='Ok' Bit='0'/></ResultMapping><Group Type='System'>"
               "<Tests><Test Name='NumProcessors' Min='1' Passed='Ok'/><Test Name='StorageSpeed' Min='1' Passed='Ok'/>"
               "</Tests></Group></Profile></R>";
    };
    // 300 levels exceed the limit of 256, and the closing tags keep the document well formed, so
    // depth is the one thing to refuse.
    std::string deep;
    for (int i = 0; i < 300; ++i) deep += "<a>";
    for (int i = 0; i < 300; ++i) deep += "</a>";
    std::string attributes = "<Root";
    // Gives a0 to a256, 257 attributes and one over the limit. The names must differ, because a
    // repeated attribute is itself an XML error and would be reported instead.
    for (int i = 0; i < 257; ++i) attributes += " a" + std::to_string(i) + "=''";
    attributes += "/>";
    // The note is one byte over the limit of 10,000,000 and stands outside a valid profile, so the
    // limit must hold for text that the profile does not use.
    const std::string longText = "<Root><Profile Name='Quick'><Group Type='System'><Tests><Test Name='NumProcessors' Min='1'/>"
                                 "</Tests></Group></Profile><Note>" + std::string(10000001, 'a') + "</Note></Root>";
    struct Case {
        std::string Label;
        std::vector<std::string> Arguments;  // "-" reads Document
        std::string Document;
        int Status;
        std::string Fragment;
        std::string Code;  // the status at the end of the line, or empty for none
    };
    // Here quick is the text of the fixture, fed through standard input, for cases whose
    // configuration is good and whose mistake lies in the options.
    const std::string quick = ReadFile(Fixture("Profiles.xml"));
    // The code 0xc00cee is just the common beginning of the XML status codes, which leaves open
    // which parse error is reported; the depth case names its code in full. Labels matter beyond
    // messages: those starting with "storage" select an extra check in the loop.
    const Case cases[] = {
        {"missing file", {dir + "/absent.xml"}, "", 4, "cannot read the configuration '" + dir + "/absent.xml'", ""},
        {"directory", {dir + "/sub"}, "", 4, "'" + dir + "/sub' is a directory, not a configuration file", ""},
        {"empty", {"-"}, "", 4, "the configuration from standard input is empty", ""},
        {"blank", {"-"}, " \r\n\t", 4, "is empty", ""},
        {"not XML", {"--profile", "Quick", "-"}, "profile: Quick\n", 4, "standard input: it is not XML", "0xc00cee"},
        {"truncated", {"-"}, "<Root><Profile Name=\"Quick\"><Group Type=\"System\">", 4, "refused the configuration", "0xc00cee"},
        {"mismatched tags", {"-"}, "<Root><Profile Name=\"Quick\"></Root>", 4, "not well-formed XML", "0xc00cee"},
        {"DOCTYPE", {"-"}, "<?xml version=\"1.0\"?>\n<!DOCTYPE Root [<!ENTITY e \"x\">]>\n<Root><Profile Name=\"Quick\"/></Root>",
         4, "document type declarations (<!DOCTYPE ...>) are refused", "WC_E_DTDPROHIBITED"},
        {"too deep", {"-"}, deep, 4, "nested deeper than the limit of 256 levels", "0xc00cee81"},
        {"too many attributes", {"-"}, attributes, 4, "an element has more than the limit of 256 attributes",
         "QRV_XML_E_TOO_MANY_ATTRIBUTES"},
        {"a text too long", {"-"}, longText, 4, "a text is longer than the limit of 10,000,000 bytes", "QRV_XML_E_TEXT_TOO_LONG"},
        {"missing profile", {"--profile", "Absent", "-"}, quick, 2,
         "no profile named \"Absent\" in standard input; its profiles: Quick, Storage & More", ""},
        {"report into a directory", {"--report", dir + "/sub", "-"}, quick, 2,
         "cannot write the report to '" + dir + "/sub': it is a directory", ""},
        {"raw into a missing directory", {"--raw", dir + "/none/raw.txt", "-"}, quick, 2,
         "cannot write the raw values to '" + dir + "/none/raw.txt': No such file or directory", ""},
        {"storage file /dev/zero", {"-"}, storageProfile("/dev/zero"), 1,
         "failed in group System (host): test StorageSpeed failed: the storage test file '/dev/zero' is a character device",
         "E_FAIL"},
        {"storage file a FIFO", {"-"}, storageProfile(fifo), 1, "'" + fifo + "' is a pipe, not a regular file", "E_FAIL"},
        {"storage file a directory", {"-"}, storageProfile(dir), 1, "'" + dir + "' is a directory, not a regular file", "E_FAIL"},
        {"storage file missing", {"-"}, storageProfile(dir + "/none.bin"), 1, "none.bin' does not exist", "E_FAIL"},
    };
    for (const Case& c : cases) {
        const CommandResult result = RunCommand(Command, c.Arguments, work.Path(), {}, c.Document);
        ExpectErrorLine(result, c.Status, c.Fragment, c.Label);
        // Calling back() on an empty vector is undefined, so a command that printed no error gives
        // an empty string here and the checks below can still run.
        const std::string last = Lines(result.Err).empty() ? "" : Lines(result.Err).back();
        // A numeric code may be a mere prefix, so nothing is required after it. A symbolic one
        // must be followed by the closing parenthesis: E_FAIL is searched as "E_FAIL)", which a
        // longer name starting the same way would not satisfy.
        if (c.Code.empty()) EXPECT_EQ(last.find("(0x"), std::string::npos) << c.Label << ": " << last;
        else EXPECT_NE(last.find(c.Code + (c.Code.find("0x") == 0 ? "" : ")")), std::string::npos) << c.Label << ": " << last;
        // These are pieces of standard exception texts, such as "basic_ios::clear: iostream
        // error", which would show that an exception's what() was printed as it came.
        for (const char* foreign : {"basic_", "std::", "filesystem error", "iostream"})
            EXPECT_EQ(result.Err.find(foreign), std::string::npos) << c.Label << ": " << result.Err;
        // A failed run is never reported as a result.
        EXPECT_EQ(result.Out.find("Result so far"), std::string::npos) << c.Label << ": " << result.Out;
        if (c.Label.rfind("storage", 0) == 0) {
            EXPECT_NE(result.Out.find("Run failed: no result (stopped in group System (host))"), std::string::npos)
                << c.Label << ": " << result.Out;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/none")) << "nothing is created for an output that cannot be written";
}

TEST(CommandLine, WritesTheReportAndRawValues) {
    TempDirectory work;
    const auto report = work.Path() / "report.xml", raw = work.Path() / "raw.txt";
    const CommandResult result = RunCommand(
        Command, {"--report", report.string(), "--raw", raw.string(), Fixture("Profiles.xml").string()}, work.Path());
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    // Eight bytes are three of byte-order mark and five of "<?xml". The escape \xBF ends at "<"
    // because that is no hexadecimal digit; a digit or a letter from a to f there would be taken
    // into the escape.
    EXPECT_EQ(ReadFile(report).substr(0, 8), "\xEF\xBB\xBF<?xml");
    // The name has 13 characters and the line feed makes 14, so the name must stand alone on the
    // first line.
    EXPECT_EQ(ReadFile(raw).substr(0, 14), "NumProcessors\n");
    EXPECT_NE(result.Out.find("Profile Quick: "), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("SystemMemory"), std::string::npos) << result.Out;
    // The counts belong to the Quick profile of the fixture and change with it. Progress goes to
    // standard error, which keeps standard output for the result.
    EXPECT_NE(result.Err.find("running profile \"Quick\": 2 tests in 1 group"), std::string::npos) << result.Err;
}

TEST(CommandLine, PrintsTheIdentityText) {
    TempDirectory cache;
    const CommandResult result = RunCommand(Command, {"--identity", "2", Fixture("Profiles.xml").string()}, cache.Path());
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    // The line feeds on both sides require the heading to be a whole line, with at least one line
    // before it.
    EXPECT_NE(result.Out.find("\nSystemInfo:\n"), std::string::npos) << result.Out;
    EXPECT_EQ(result.Out.find("BuildTimeStamp:"), std::string::npos) << "format 2 has no build line";
}
