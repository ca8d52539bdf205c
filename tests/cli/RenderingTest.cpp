// The HTML page and the JSON of a report, repeated runs and progress: the command as a process,
// rendering saved reports (no library needed) or running against the fake library.
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace CliTest;

namespace {

// Makes `text` fit for a double-quoted attribute, which is how HostileReport uses it; a single
// quote can stay as it is there. The command's XML reader has to undo this, so that the raw text
// is what reaches the page and the JSON.
std::string XmlAttribute(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// The form the page must show the text in. Each character is replaced once, so text that already
// looks escaped is escaped again: "&lt;b" has to appear as "&amp;lt;b", or a browser would show
// "<b".
std::string HtmlText(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c;
        }
    }
    return out;
}

// Escapes just quotes and backslashes, which is enough for the texts used here; one with control
// characters such as a newline would need more.
std::string JsonText(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

// A one-test report with `text` in every place a report carries free text ($).
std::string HostileReport(const std::string& text) {
    // `$` is a placeholder and must not occur in the template for any other purpose. Numbers,
    // dates and the Id stay fixed, so that a failure comes from the text and not from a malformed
    // figure.
    const std::string shape =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Report Date=\"2020-05-05T14:03:09Z\">\n"
        "<Profile Name=\"$\" Result=\"$\">\n"
        "<TestGroup Result=\"$\" Type=\"$\" Id=\"0\" Description=\"$\" Duration=\"1.0\"><Tests>\n"
        "<Test Result=\"$\" Name=\"$\" Description=\"$\" TextRawResult=\"2.50GPixels/sec\" RawResult=\"2500000000.0\" "
        "Duration=\"1.0\"><Samples>\n<Sample Name=\"$\" Parameter=\"$\" Duration=\"0.5\" Value=\"1.0\" /></Samples></Test>\n"
        "</Tests></TestGroup></Profile>\n<SystemInformation>$\n          Description: $\n</SystemInformation></Report>\n";
    const std::string value = XmlAttribute(text);
    std::string out;
    // Walks the template and not the result, so a `$` inside the inserted text would not be
    // replaced in its turn.
    for (char c : shape) {
        if (c == '$') out.append(value);
        else out.push_back(c);
    }
    return out;
}

std::set<std::string> TagNames(const std::string& html) {
    std::set<std::string> names;
    // Finds opening and closing tags, also with blanks after the bracket. A letter must follow, so
    // a doctype or a comment gives no name, and neither does escaped text, which holds no raw `<`.
    static const std::regex tag("<\\s*/?\\s*([A-Za-z][A-Za-z0-9-]*)");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), tag); it != std::sregex_iterator(); ++it)
        names.insert((*it)[1].str());
    return names;
}

}  // namespace

TEST(Rendering, HostileTextNeverBecomesMarkup) {
    // The elements the page may contain. A new element in the page has to be added here, or the
    // test reports it as markup that came from the text.
    const std::set<std::string> markup = {"html", "head", "meta", "title", "style", "body", "header", "h1", "h2", "p",
                                          "div", "main", "section", "small", "table", "tr", "th", "td", "details",
                                          "summary", "pre", "svg", "g", "text", "rect", "line", "circle", "strong", "br",
                                          "span", "i"};
    // Each text tries another way out of its place: closing an attribute with either quote, ending
    // a style, title or svg element, opening a comment or CDATA section, or carrying entities and
    // backslashes that must come through unchanged.
    const std::string hostile[] = {
        "<script>alert(1)</script>",
        "\"><img src=x onerror=alert(1)>",
        "' onmouseover='alert(1)",
        "</style><iframe src=//example.invalid>",
        "</title></svg><object data=x>",
        "&lt;b&gt;already escaped&amp;",
        "<svg/onload=alert(1)>",
        "\\\" back\\slash \"quote",
        "<!-- comment --><![CDATA[x]]>",
    };
    TempDirectory work;
    // Every round overwrites the same three files. The ASSERT on the exit status ends the test at
    // a failed run, before a page left by the round before could be checked in its place.
    for (const std::string& text : hostile) {
        SCOPED_TRACE(text);
        WriteFile(work.Path() / "report.xml", HostileReport(text));
        const auto html = work.Path() / "page.html", json = work.Path() / "report.json";
        const CommandResult result = RunCommand(
            Command, {"--html", html.string(), "--json", json.string(), "--from", (work.Path() / "report.xml").string()},
            work.Path());
        ASSERT_EQ(result.ExitStatus, 0) << result.Err;
        const std::string page = ReadFile(html);
        for (const std::string& name : TagNames(page)) EXPECT_TRUE(markup.count(name)) << "markup <" << name << "> in the page";
        // Looks for an event handler inside a tag. The pattern knows nothing of quoting: even
        // escaped text within an attribute value would match, because " onmouseover=" keeps its
        // blank and its equals sign.
        EXPECT_FALSE(std::regex_search(page, std::regex("<[^>]*\\son[a-z]+\\s*=", std::regex::icase)));
        // Without this, a page that simply dropped the text would pass the two checks above.
        EXPECT_NE(page.find(HtmlText(text)), std::string::npos) << "the text is shown, escaped";
        // The blank after the colon belongs to the indented JSON; with --json-compact there is
        // none. For the text \" back\slash "quote the field must read \\\" back\\slash \"quote.
        std::string field = "\"Name\": \"";
        field.append(JsonText(text)).push_back('"');
        EXPECT_NE(ReadFile(json).find(field), std::string::npos) << ReadFile(json);
    }
    // Bytes that are no UTF-8 make the report no XML document: the library's reader refuses it,
    // and so does the command, which reads reports with that reader; nothing is written.
    WriteFile(work.Path() / "report.xml", HostileReport("bad \xFF\xC0\xAF UTF-8 <b>"));
    // A name of its own, since page.html exists from the loop above and would defeat the check
    // that nothing was written.
    const auto page = work.Path() / "broken.html";
    const CommandResult result =
        RunCommand(Command, {"--html", page.string(), "--from", (work.Path() / "report.xml").string()}, work.Path());
    ExpectErrorLine(result, 4, "is not well-formed XML", "broken UTF-8");
    EXPECT_FALSE(std::filesystem::exists(page));
}

TEST(Rendering, SavedReportErrors) {
    TempDirectory work;
    // Well-formed XML on purpose: the command must get past the parser and then refuse the
    // document for what it holds.
    WriteFile(work.Path() / "not-a-report.xml", "<Configuration><Profile Name='A'/></Configuration>");
    const std::string page = (work.Path() / "page.html").string();
    struct Case {
        std::vector<std::string> Arguments;
        int Status;
        std::string Fragment;
    };
    // Status 2 stands for arguments that are refused, 4 for a report that cannot be used. No r.xml
    // is ever made, so its rows also show that the options are judged before the file is opened.
    // "1e3" is refused although it would mean 1000: only plain digits count.
    const Case cases[] = {
        {{"--from", "r.xml"}, 2, "give --html FILE, --json FILE, --csv FILE or --markdown FILE"},
        {{"--html", page, "--from", "r.xml", "--repeat", "2"}, 2, "do not apply"},
        {{"--html", page, "--from", (work.Path() / "absent.xml").string()}, 4, "cannot read the report"},
        {{"--html", page, "--from", (work.Path() / "not-a-report.xml").string()}, 4, "holds no Qorvane report"},
        {{"--repeat", "0"}, 2, "from 1 to 1000"},
        {{"--repeat", "1e3"}, 2, "from 1 to 1000"},
    };
    for (const Case& c : cases) {
        ExpectErrorLine(RunCommand(Command, c.Arguments, work.Path()), c.Status, c.Fragment, c.Arguments.back());
        // The rows share one page path, so a page written by one row would fail the later ones
        // too.
        EXPECT_FALSE(std::filesystem::exists(page));
    }
}

namespace {

// Runs a private copy of the command against the fake library, with a fresh directory for each
// test. Work is declared before CommandCopy and SetUp copies into it, so the directory exists by
// then.
class FakeRuns : public ::testing::Test {
protected:
    void SetUp() override { CommandCopy = CopyOfCommand(Work.Path()); }
    CommandResult Run(const std::vector<std::string>& arguments, Environment extra = {}) {
        Environment environment = {{"QRV_LIBRARY", QRV_FAKE_LIBRARY}, {"QRV_FAKE_LOG", Log().string()}};
        environment.insert(environment.end(), extra.begin(), extra.end());
        return RunCommand(CommandCopy.string(), arguments, Work.Path(), environment);
    }
    // The fake library is pointed here through QRV_FAKE_LOG; a test counts the end marks in it to
    // learn how many documents were read.
    std::filesystem::path Log() const { return Work.Path() / "documents.log"; }

    TempDirectory Work;
    std::filesystem::path CommandCopy;
};

}  // namespace

TEST_F(FakeRuns, RepeatRunsEachOnAFreshContext) {
    const auto json = Work.Path() / "r.json";
    const CommandResult result =
        Run({"--repeat", "3", "--json", json.string(), "--json-compact", Fixture("Profiles.xml").string()});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    // A context answers a measured test from its table ever after: every run reads the
    // configuration into a context of its own.
    EXPECT_EQ(Count(ReadFile(Log()), "<<<END>>>"), 3u);
    EXPECT_NE(result.Out.find("Stability over 3 runs"), std::string::npos) << result.Out;
    // Three equal values: the range shrinks to one point, the spread and the CV are 0, and no
    // UNSTABLE mark may stand between the CV and the verdict.
    EXPECT_TRUE(std::regex_search(result.Out, std::regex("SystemMemory +16.00 GiB +\\[16.00 GiB \\.\\. 16.00 GiB\\] +16.00 GiB ± 0.00 Bytes +CV 0.00 % +Low 3/3\n")))
        << result.Out;
    const std::string text = ReadFile(json);
    EXPECT_NE(text.find("\"Repeat\":{\"Runs\":3,"), std::string::npos) << text;
    // 16 GiB is 16 × 2^30 = 17179869184 bytes, written as a whole number without exponent or
    // rounding.
    EXPECT_NE(text.find("\"Values\":[17179869184,17179869184,17179869184],\"Median\":17179869184"), std::string::npos) << text;
}

TEST_F(FakeRuns, StabilityFiguresOfVaryingValues) {
    struct Case {
        std::string Runs, Figures;
    };
    // Values 4, 5, 6, ...: the sample standard deviation over the mean, flagged above 3 %.
    const Case cases[] = {
        {"1", ""},
        {"3", "NumProcessors +5.0 +\\[4.0 \\.\\. 6.0\\] +5.0 ± 1 +CV 20.00 % +UNSTABLE \\(CV above 3 %\\) +High 3/3\n"},
        {"4", "NumProcessors +5.5 +\\[4.0 \\.\\. 7.0\\] +5.5 ± 1.29 +CV 23.47 % +UNSTABLE \\(CV above 3 %\\) +High 4/4\n"},
    };
    for (const Case& c : cases) {
        const CommandResult result = Run({"--repeat", c.Runs, "--quiet", Fixture("Profiles.xml").string()}, {{"QRV_FAKE_VARY", "1"}});
        ASSERT_EQ(result.ExitStatus, 0) << result.Err;
        // The row's empty pattern would match any output, so the single run is checked for the
        // absence of the heading instead.
        if (c.Runs == "1") {
            EXPECT_EQ(result.Out.find("Stability over"), std::string::npos) << "one run has no figures";
            continue;
        }
        EXPECT_TRUE(std::regex_search(result.Out, std::regex(c.Figures))) << c.Runs << "\n" << result.Out;
    }
}

TEST_F(FakeRuns, ProgressLinesQuietAndLive) {
    const std::string profiles = Fixture("Profiles.xml").string();
    // Without a terminal: one line per test after the run.
    CommandResult result = Run({"--repeat", "2", profiles});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    // Two runs with two tests each make four lines.
    EXPECT_EQ(Count(result.Err, "] System (host) · "), 4u) << result.Err;
    EXPECT_NE(result.Err.find("[run 2/2] System (host) · SystemMemory: 16.00 GiB Low (0.001 s)"), std::string::npos) << result.Err;

    result = Run({"--quiet", profiles});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(result.Err.find(" · "), std::string::npos) << result.Err;

    // On a terminal: a line redrawn while the run lasts, gone when it ends.
    if (!std::filesystem::exists("/usr/bin/script")) GTEST_SKIP() << "no script(1) to give the command a terminal";
    // script takes the command as one string for a shell, hence the single quotes around both
    // paths; a path with a single quote in it would break the line.
    std::string line = "'";
    line.append(CommandCopy.string()).append("' --repeat 2 '").append(profiles).append("'");
    // -e passes on the command's exit status, -q drops script's own messages, and /dev/null takes
    // the typescript. The terminal joins stdout and stderr, so progress is looked for in Out here,
    // not in Err.
    result = RunCommand("/usr/bin/script", {"-qec", line, "/dev/null"}, Work.Path(),
                        {{"QRV_LIBRARY", QRV_FAKE_LIBRARY}, {"QRV_FAKE_RUN_MS", "700"}, {"COLUMNS", "200"}});
    ASSERT_EQ(result.ExitStatus, 0) << result.Out;
    // Carriage return and "erase to end of line" come before each redraw, so a shorter line leaves
    // nothing of a longer one. Only "0." is matched, because the tenths depend on timing.
    EXPECT_NE(result.Out.find("\r\x1b[Krun 1/2 · Quick · 0."), std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("\r\x1b[Krun 2/2 · Quick · 0.") , std::string::npos) << result.Out;
    EXPECT_NE(result.Out.find("longer than run 1 (0.0 s)"), std::string::npos) << "the second run is placed by the first one's timings";
    EXPECT_EQ(result.Out.find("] System (host) · "), std::string::npos) << "no per-test lines on a terminal";
}
