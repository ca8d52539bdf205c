// What the command reads: saved reports and configurations that are not whole, not ours or too
// large are refused with one line and status 4 (a bad input document), bounded while reading.
#include <string>
#include <vector>

#include "FakeHost.h"

using namespace CliTest;

namespace {

constexpr int ExitBadInput = 4;

class Inputs : public FakeHost {
protected:
    // A whole XML report and its JSON, as the command writes them.
    void SaveReports() {
        Xml = (Work.Path() / "full.xml").string();
        Json = (Work.Path() / "full.json").string();
        const CommandResult result = Run({"--report", Xml, "--json", Json, Fixture("Profiles.xml").string()});
        ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    }
    std::string Save(const std::string& name, const std::string& bytes) {
        const std::string path = (Work.Path() / name).string();
        WriteFile(path, bytes);
        return path;
    }
    // A refused input leaves no output behind.
    void ExpectRefused(const CommandResult& result, const std::string& fragment, const std::string& label) {
        ExpectErrorLine(result, ExitBadInput, fragment, label);
        EXPECT_FALSE(std::filesystem::exists(Csv())) << label;
        for (const char* foreign : {"basic_", "std::", "filesystem error", "out of memory"})
            EXPECT_EQ(result.Err.find(foreign), std::string::npos) << label << ": " << result.Err;
    }
    std::string Csv() const { return (Work.Path() / "out.csv").string(); }

    std::string Xml, Json;
};

}  // namespace

// A saved XML report cut short or not well-formed is no report: --from and compare refuse it alike.
TEST_F(Inputs, SavedReportsThatAreNotWholeAreRefused) {
    SaveReports();
    const std::string full = ReadFile(Xml);
    const size_t firstTest = full.find("<Test ") + 6;
    std::string mismatched = full;
    mismatched.replace(mismatched.find("</Tests>"), 8, "</Testz>");
    struct Case {
        std::string Label, Bytes, Fragment;
    };
    const Case cases[] = {
        {"cut in the middle", full.substr(0, full.size() / 2), "is not a whole report"},
        {"cut after the first <Test", full.substr(0, firstTest), "is not a whole report"},
        {"no closing </Report>", full.substr(0, full.rfind("</Report>")), "is not a whole report"},
        {"mismatched end tag", mismatched, "is not well-formed XML"},
        {"not a report", "<Configuration><Profile Name='A'/></Configuration>", "holds no Qorvane report"},
        {"JSON cut short", ReadFile(Json).substr(0, 200), "is not valid JSON"},
    };
    for (const Case& c : cases) {
        const std::string path = Save("cut.xml", c.Bytes);
        ExpectRefused(RunCommand(Command, {"--from", path, "--csv", Csv()}, Cache), c.Fragment, "--from: " + c.Label);
        ExpectRefused(RunCommand(Command, {"compare", path, Xml, "--fail-if-slower", "5"}, Cache), c.Fragment,
                      "compare: " + c.Label);
    }
    // The whole report still renders.
    EXPECT_EQ(RunCommand(Command, {"--from", Xml, "--csv", Csv()}, Cache).ExitStatus, 0);
}

// Every input has a size bound, enforced while reading: an endless input stops there.
TEST_F(Inputs, InputsAreBoundedWhileBeingRead) {
    SaveReports();
    const std::string big = (Work.Path() / "big.xml").string();
    std::string padded = ReadFile(Xml);
    padded.insert(padded.find("</SystemInformation>"), (32u << 20) + 1, 'x');
    WriteFile(big, padded);
    struct Case {
        std::string Label, Setup;
        std::vector<std::string> Arguments;
        std::string Fragment;
    };
    const Case cases[] = {
        {"--from a 32 MiB report", "", {"--from", big, "--csv", Csv()}, "is larger than 32 MiB"},
        {"--from /dev/zero", "", {"--from", "/dev/zero", "--csv", Csv()}, "'/dev/zero' is larger than 32 MiB"},
        {"compare /dev/zero", "", {"compare", Xml, "/dev/zero"}, "'/dev/zero' is larger than 32 MiB"},
        {"compare from an endless pipe", "exec < /dev/zero", {"compare", "-", Xml}, "standard input is larger than 32 MiB"},
        {"configuration /dev/zero", "", {"/dev/zero"}, "'/dev/zero' is larger than 64 MiB"},
        {"configuration from an endless pipe", "exec < /dev/zero", {"-"}, "standard input is larger than 64 MiB"},
    };
#ifdef QRV_TEST_SANITIZED
    const std::string limit = ":";  // the sanitizers reserve far more address space than any limit would leave
#else
    const std::string limit = "ulimit -v 1000000";  // far below what reading to the end would take
#endif
    for (const Case& c : cases) {
        const CommandResult result = RunAfter(limit + "; " + (c.Setup.empty() ? ":" : c.Setup), c.Arguments);
        ExpectRefused(result, c.Fragment, c.Label);
        EXPECT_TRUE(Documents().empty()) << c.Label;
    }
}

// Inputs that cannot be read at all, or are not what they should be, each in its own words.
TEST_F(Inputs, UnreadableInputsAreSaidAsWhatTheyAre) {
    SaveReports();
    const std::string dir = Work.Path().string();
    const std::string nul = Save("nul.xml", std::string("\0 <Root/>", 9));
    struct Case {
        std::string Label, Setup;
        std::vector<std::string> Arguments;
        std::string Fragment;
    };
    const Case cases[] = {
        {"--from a directory", "", {"--from", dir, "--csv", Csv()}, "'" + dir + "' is a directory, not a report"},
        {"--from a missing file", "", {"--from", dir + "/absent.json", "--csv", Csv()},
         "cannot read the report '" + dir + "/absent.json': No such file or directory"},
        {"compare a directory", "", {"compare", dir, Xml}, "'" + dir + "' is a directory, not a report"},
        {"configuration from closed standard input", "exec <&-", {"-"}, "cannot read standard input: it is closed"},
        {"configuration from a directory as standard input", "exec < '" + dir + "'", {"-"},
         "standard input is a directory, not a configuration"},
        {"configuration a directory", "", {dir}, "'" + dir + "' is a directory, not a configuration file"},
        {"configuration missing", "", {dir + "/absent.xml"}, "cannot read the configuration '" + dir + "/absent.xml'"},
        {"configuration starting with NUL", "", {nul}, "'" + nul + "': it is not XML"},
    };
    for (const Case& c : cases) {
        const CommandResult result = RunCommand("/bin/sh", ShellArguments(c.Setup.empty() ? ":" : c.Setup, Command, c.Arguments), Cache);
        ExpectRefused(result, c.Fragment, c.Label);
        EXPECT_EQ(result.Err.find("is empty"), std::string::npos) << c.Label;
    }
}

// A text in a saved JSON report that holds U+0000 shows as U+FFFD: no output carries a NUL byte.
TEST_F(Inputs, NulInASavedReportReachesNoOutput) {
    SaveReports();
    std::string json = ReadFile(Json);
    const std::string name = "\"Name\": \"SystemMemory\"";
    json.replace(json.find(name), name.size(), "\"Name\": \"System\\u0000Memory\"");
    const std::string saved = Save("nul.json", json);
    const std::string markdown = (Work.Path() / "out.md").string();
    const CommandResult result = RunCommand(Command, {"--from", saved, "--csv", Csv(), "--markdown", markdown}, Cache);
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    for (const std::string& path : {Csv(), markdown}) {
        const std::string text = ReadFile(path);
        EXPECT_EQ(text.find('\0'), std::string::npos) << path;
        EXPECT_NE(text.find("System\uFFFDMemory"), std::string::npos) << text;
    }
}

// Help that cannot be written is a failure, not a success.
TEST_F(Inputs, HelpIntoAFullDeviceFails) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"}, {"compare", "--help"}}) {
        const CommandResult result = RunCommand("/bin/sh", ShellArguments("exec > /dev/full", Command, arguments), Cache);
        ExpectErrorLine(result, 1, "cannot write to standard output", arguments.front());
    }
}

// The library that cannot be loaded for want of memory is not said to be missing.
TEST_F(Inputs, ALibraryThatCannotBeMappedIsNotCalledMissing) {
#ifdef QRV_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit leaves";
#endif
    // The least address space in which the command reads its configuration (--list-profiles loads
    // no library): what it links (libxml2, and ICU under it) is mapped before main, and leaves too
    // little for the library.
    std::string limit;
    for (int kib = 20000; kib <= 200000 && limit.empty(); kib += 500) {
        const std::string candidate = "ulimit -v " + std::to_string(kib);
        if (RunCommand("/bin/sh", ShellArguments(candidate, Command, {"--list-profiles"}), Cache).ExitStatus == 0)
            limit = candidate;
    }
    ASSERT_FALSE(limit.empty()) << "the command does not start in 200 MB of address space";
    const CommandResult result = RunCommand("/bin/sh", ShellArguments(limit, Command, {"--profile", "Host"}), Cache);
    ExpectErrorLine(result, 1, "cannot load the Qorvane library", limit);
    EXPECT_EQ(result.Err.find("No such file or directory"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("memory"), std::string::npos) << result.Err;
}

// The configurations the command's own reading once got wrong, as the library reads them.
TEST_F(Inputs, ConfigurationsReadAsTheLibraryReadsThem) {
    // A Group not followed at once by Tests uses up the tag that comes instead, even the end of its
    // profile: A runs on to the end of B and takes B's group; B itself is never read. The library
    // reads it so, and the listing and the run say the same.
    const std::string selfClosed = Save(
        "self-closed.xml",
        "<R><Profile Name=\"A\"><Group Type=\"System\"/></Profile><Profile Name=\"B\"><Group Type=\"System\"><Tests>"
        "<Test Name=\"NumProcessors\" Min=\"1\"/></Tests></Group></Profile></R>");
    CommandResult result = RunCommand(Command, {"--list-profiles", selfClosed}, Cache);
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(Lines(result.Out), (std::vector<std::string>{"A", "  System (host)", "    NumProcessors  nothing from 1.0"}));
    result = Run({"--profile", "B", selfClosed});
    ExpectErrorLine(result, 2, "no profile named \"B\"", "B is no profile");

    // ISO-8859-1, as its declaration says: the profile is "Café".
    const std::string latin = Save("latin.xml",
                                   "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R><Profile Name=\"Caf\xE9\"><Group "
                                   "Type=\"System\"><Tests><Test Name=\"NumProcessors\" Min=\"1\"/></Tests></Group></Profile></R>");
    result = Run({"--profile", "Caf\xC3\xA9", latin});
    EXPECT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_NE(result.Err.find("running profile \"Caf\xC3\xA9\""), std::string::npos) << result.Err;

    // Many result names, listed (once read in quadratic time).
    std::string many = "<R><Profile Name=\"P\"><ResultMapping>";
    for (int i = 0; i < 100000; ++i) many += "<Result Name=\"R" + std::to_string(i) + "\" Bit=\"" + std::to_string(i % 32) + "\"/>";
    many += "</ResultMapping><Group Type=\"System\"><Tests><Test Name=\"NumProcessors\" Min=\"1\" Passed=\"R0\"/></Tests>"
            "</Group></Profile></R>";
    result = RunCommand(Command, {"--list-profiles", Save("many.xml", many)}, Cache);
    EXPECT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_FALSE(result.TimedOut);

    // 2 MB of bare ampersands: a `&` with no name, not well-formed as a short run of them is; 2 MB of
    // a name after a `&`: a reference without its end. Both said by the library's reader, at once.
    const std::string ampersands = Save("ampersands.xml", "<R><Profile Name=\"P\">" + std::string(2 << 20, '&') + "</Profile></R>");
    result = RunCommand(Command, {"--list-profiles", ampersands}, Cache);
    EXPECT_FALSE(result.TimedOut);
    ExpectErrorLine(result, ExitBadInput, "not well-formed", "bare ampersands");
    const std::string name = Save("name.xml", "<R><Profile Name=\"P\">&" + std::string(2 << 20, 'a') + "</Profile></R>");
    result = RunCommand(Command, {"--list-profiles", name}, Cache);
    EXPECT_FALSE(result.TimedOut);
    ExpectErrorLine(result, ExitBadInput, "a reference (&name; or &#number;) does not end with its ';'", "a long name");
}
