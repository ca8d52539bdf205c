// The command in pipelines, against the fake library: outputs on standard output, the gate on
// the result, warm-up runs, the driver stack kept quiet, each result once in a shared log, and
// saved JSON read back.
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace CliTest;

namespace {

class Pipeline : public ::testing::Test {
protected:
    void SetUp() override { CommandCopy = CopyOfCommand(Work.Path()); }
    Environment Fake(Environment extra = {}) const {
        Environment environment = {{"QRV_LIBRARY", QRV_FAKE_LIBRARY},
                                   {"QRV_FAKE_LOG", (Work.Path() / "documents.log").string()},
                                   {"QRV_FAKE_ENVIRONMENT_LOG", (Work.Path() / "environment.log").string()},
                                   {"VKD3D_DEBUG", ""}, {"VKD3D_SHADER_DEBUG", ""}};
        environment.insert(environment.end(), extra.begin(), extra.end());
        return environment;
    }
    CommandResult Run(std::vector<std::string> arguments, Environment extra = {}) {
        arguments.push_back(Fixture("Profiles.xml").string());
        return RunCommand(CommandCopy.string(), arguments, Work.Path(), Fake(std::move(extra)));
    }
    size_t Contexts() const { return Count(ReadFile(Work.Path() / "documents.log"), "<<<END>>>"); }

    TempDirectory Work;
    std::filesystem::path CommandCopy;
};

}  // namespace

// Each output can go to standard output; the summary then goes to standard error, so that the
// output stays whole for the next program in the pipe.
TEST_F(Pipeline, OutputsGoToStandardOutput) {
    struct Case {
        std::vector<std::string> Arguments;
        std::string Start, Contains;
    };
    const Case cases[] = {
        {{"--json", "-"}, "{\n  \"Format\": \"qorvane-report\",\n  \"Version\": 1,\n", "\n  \"context\": {\n"},
        {{"--json", "-", "--json-compact"}, "{\"Format\":\"qorvane-report\",\"Version\":1,", "\"context\":{\"command\":"},
        {{"--csv", "-"}, "# qorvane-profile report", "\nrun,profile,profile_result,group,group_type,"},
        {{"--markdown", "-"}, "# Qorvane report: profile Quick\n", "\n| Test | Value | Verdict | Score | Duration (s) | Note |\n"},
        {{"--report", "-"}, "\xEF\xBB\xBF<?xml", "<Profile Name=\"Quick\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Arguments.front());
        const CommandResult result = Run(c.Arguments);
        ASSERT_EQ(result.ExitStatus, 0) << result.Err;
        EXPECT_EQ(result.Out.rfind(c.Start, 0), 0u) << result.Out.substr(0, 200);
        EXPECT_NE(result.Out.find(c.Contains), std::string::npos) << result.Out;
        EXPECT_EQ(result.Out.find("Profile Quick: "), std::string::npos) << "the summary stays off standard output";
        EXPECT_NE(result.Err.find("Profile Quick: Medium"), std::string::npos) << result.Err;
    }
    EXPECT_FALSE(std::filesystem::exists(Work.Path() / "-")) << "no file is named -";
}

// CSV: comment lines, then a header row and one row per test of each group pass and run.
TEST_F(Pipeline, CsvHasOneRowPerTestAndRun) {
    const CommandResult result = Run({"--csv", "-", "--repeat", "2", "--quiet"});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    std::vector<std::string> rows;
    for (const std::string& line : Lines(result.Out))
        if (!line.empty() && line[0] != '#') rows.push_back(line);
    ASSERT_EQ(rows.size(), 5u) << result.Out;
    EXPECT_EQ(rows[0].rfind("run,profile,", 0), 0u);
    EXPECT_EQ(rows[1].rfind("1,Quick,Medium,0,System,,,Medium,NumProcessors,graded,High,4.0,,,1.25,0.0,0,", 0), 0u) << rows[1];
    // A description with markup and an ampersand needs no quoting; the run number counts on; the
    // margin is the median's, on every run's row.
    EXPECT_EQ(rows[4], "2,Quick,Medium,0,System,,,Medium,SystemMemory,graded,Low,17179869184.0,Bytes,16.00 GiB,,0.001,1,R&D <box>,"
                       "1,High floor,");
    EXPECT_NE(result.Out.find("\n# runs: 2 measured, 0 warm-up\n"), std::string::npos) << result.Out;
}

TEST_F(Pipeline, FailBelowGatesTheExitStatus) {
    struct Case {
        std::string Level, Mask;
        int Status;
    };
    // Quick maps Low to bit 0, High to bit 1, and None to the value 0.
    const Case cases[] = {
        {"Low", "1", 0}, {"high", "1", 3}, {"High", "3", 0}, {"Low", "0", 3}, {"None", "0", 0}, {"None", "3", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Level + " with mask " + c.Mask);
        const std::string json = (Work.Path() / "gate.json").string();
        const CommandResult result = Run({"--fail-below", c.Level, "--json", json}, {{"QRV_FAKE_MASK", c.Mask}});
        EXPECT_EQ(result.ExitStatus, c.Status) << result.Err;
        EXPECT_NE(result.Out.find("Profile Quick: "), std::string::npos) << "the summary is printed either way";
        EXPECT_TRUE(std::filesystem::exists(json)) << "the outputs are written either way";
        EXPECT_EQ(result.Err.find("error:"), std::string::npos) << result.Err;
        EXPECT_EQ(result.Err.find("(--fail-below): exit status 3") != std::string::npos, c.Status == 3) << result.Err;
    }
}

TEST_F(Pipeline, WarmupRunsGoFirstEachOnAFreshContext) {
    const auto json = Work.Path() / "w.json";
    const CommandResult result = Run({"--warmup", "2", "--repeat", "2", "--json", json.string(), "--json-compact"});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(Contexts(), 4u);
    EXPECT_NE(result.Err.find("profile finished in 0.00 s (warm-up 2)\n"), std::string::npos) << result.Err;
    EXPECT_NE(result.Err.find("profile finished in 0.00 s (run 2)\n"), std::string::npos) << result.Err;
    EXPECT_EQ(Count(result.Err, "] System (host) · NumProcessors"), 2u) << "warm-up values are no results\n" << result.Err;
    const std::string text = ReadFile(json);
    EXPECT_NE(text.find("\"Repeat\":{\"Runs\":2,"), std::string::npos) << text;
    EXPECT_NE(text.find("\"repeat\":2,\"warmup\":2,"), std::string::npos) << text;
}

TEST_F(Pipeline, DriverMessagesAreOffUnlessAskedFor) {
    struct Case {
        std::vector<std::string> Arguments;
        Environment Extra;
        std::string Seen;
    };
    const Case cases[] = {
        {{}, {}, "VKD3D_DEBUG=none\nVKD3D_SHADER_DEBUG=none\n"},
        {{}, {{"VKD3D_DEBUG", "warn"}}, "VKD3D_DEBUG=warn\nVKD3D_SHADER_DEBUG=none\n"},
        {{"--verbose"}, {}, "VKD3D_DEBUG=-\nVKD3D_SHADER_DEBUG=-\n"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(Work.Path() / "environment.log");
        // The fixture's environment gives both variables empty values, which count as unset.
        const CommandResult result = Run(c.Arguments, c.Extra);
        ASSERT_EQ(result.ExitStatus, 0) << result.Err;
        // Every context saw them: the run's, and the one that asks why no adapter was found.
        const std::string seen = ReadFile(Work.Path() / "environment.log");
        ASSERT_FALSE(seen.empty());
        for (size_t at = 0; at < seen.size(); at += c.Seen.size())
            EXPECT_EQ(seen.substr(at, c.Seen.size()), c.Seen) << c.Arguments.size();
    }
}

// With both streams in one log, every result is there once: the summary's line.
TEST_F(Pipeline, ASharedLogCarriesEachResultOnce) {
    for (const std::string repeat : {"1", "2"}) {
        std::string line = "'";
        line.append(CommandCopy.string()).append("' --repeat ").append(repeat).append(" '");
        line.append(Fixture("Profiles.xml").string()).append("' 2>&1");
        const CommandResult result = RunCommand("/bin/sh", {"-c", line}, Work.Path(), Fake());
        ASSERT_EQ(result.ExitStatus, 0) << result.Out;
        // run 1's line, the summary, its margin, the stability
        EXPECT_EQ(Count(result.Out, "SystemMemory"), repeat == "1" ? 2u : 4u) << result.Out;
        EXPECT_EQ(Count(result.Out, "[run 2/2]"), 0u) << result.Out;
    }
}

// The command's own JSON renders as the XML report it came from, and brings its run's context.
TEST_F(Pipeline, SavedJsonRendersLikeTheReport) {
    const std::string golden = (std::filesystem::path(QRV_CLI_FIXTURES) / "report" / "golden.xml").string();
    const std::string configuration = (std::filesystem::path(QRV_CLI_FIXTURES) / "report" / "golden-configuration.xml").string();
    const auto json = Work.Path() / "golden.json";
    ASSERT_EQ(RunCommand(Command, {"--from", golden, "--json", json.string(), configuration}, Work.Path()).ExitStatus, 0);
    for (const std::string output : {"--markdown", "--html", "--csv"}) {
        const CommandResult fromXml = RunCommand(Command, {"--from", golden, output, "-", configuration}, Work.Path());
        const CommandResult fromJson = RunCommand(Command, {"--from", json.string(), output, "-", configuration}, Work.Path());
        ASSERT_EQ(fromXml.ExitStatus, 0) << fromXml.Err;
        ASSERT_EQ(fromJson.ExitStatus, 0) << fromJson.Err;
        EXPECT_EQ(fromJson.Out, fromXml.Out) << output;
    }

    const auto live = Work.Path() / "live.json";
    ASSERT_EQ(Run({"--json", live.string()}).ExitStatus, 0);
    const CommandResult page = RunCommand(Command, {"--from", live.string(), "--html", "-", Fixture("Profiles.xml").string()}, Work.Path());
    ASSERT_EQ(page.ExitStatus, 0) << page.Err;
    EXPECT_NE(page.Out.find("<h2>Run</h2>"), std::string::npos);
    EXPECT_TRUE(std::regex_search(page.Out, std::regex("<th>command</th><td>qorvane-profile [0-9]+\\.[0-9]+\\.[0-9]+</td>")));
}

// A configuration without the report's profile: one line says so, and no chart is drawn grey.
TEST_F(Pipeline, AReportWhoseProfileTheConfigurationLacksGetsANote) {
    const std::string golden = (std::filesystem::path(QRV_CLI_FIXTURES) / "report" / "golden.xml").string();
    const CommandResult result =
        RunCommand(Command, {"--from", golden, "--html", "-", Fixture("Profiles.xml").string()}, Work.Path());
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    const std::vector<std::string> lines = Lines(result.Err);
    ASSERT_EQ(lines.size(), 1u) << result.Err;
    EXPECT_NE(lines[0].find("has no profile \""), std::string::npos) << lines[0];
    EXPECT_NE(lines[0].find("the values are shown without thresholds"), std::string::npos) << lines[0];
    EXPECT_EQ(result.Out.find("<svg"), std::string::npos) << "no charts without thresholds";
    EXPECT_NE(result.Out.find("the values are shown without thresholds"), std::string::npos);
}
