// The command over many runs, against the fake library with chosen per-run masks and values: the
// gate on the result the runs agree on, verdict margins, saved runs read back whole, the
// conditions of the measurement, and what --quiet, report-only tests and units look like.
#include <sched.h>
#include <sys/vfs.h>

#include <nlohmann/json.hpp>

#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"

using namespace CliTest;

namespace {

// Quick with three levels; NumProcessors is graded (floors 1, 4 and 8), SystemMemory only reports.
const char* const Levels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <Profile Name="Quick">
    <ResultMapping ResultOperation="And">
      <Result Name="Low" Bit="0"/>
      <Result Name="Medium" Bit="1"/>
      <Result Name="High" Bit="2"/>
      <Result Name="None" Value="0"/>
    </ResultMapping>
    <Group Type="System">
      <Tests>
        <Test Name="NumProcessors" Min="1" Passed="Low"><Region Start="4" Passed="Medium"/><Region Start="8" Passed="High"/></Test>
        <Test Name="SystemMemory" Min="0" Passed="Low,Medium,High"/>
      </Tests>
    </Group>
  </Profile>
</Root>
)";

class Gates : public ::testing::Test {
protected:
    void SetUp() override {
        CommandCopy = CopyOfCommand(Work.Path());
        Configuration = Work.Path() / "levels.xml";
        WriteFile(Configuration, Levels);
    }
    CommandResult Run(std::vector<std::string> arguments, Environment extra = {}) {
        arguments.push_back(Configuration.string());
        Environment environment = {{"QRV_LIBRARY", QRV_FAKE_LIBRARY}};
        environment.insert(environment.end(), extra.begin(), extra.end());
        return RunCommand(CommandCopy.string(), arguments, Work.Path() / "cache", environment);
    }
    // A saved report rendered again: no library is needed.
    CommandResult From(const std::filesystem::path& saved, std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"--from", saved.string()});
        arguments.push_back(Configuration.string());
        return RunCommand(Command, arguments, Work.Path() / "cache");
    }
    std::filesystem::path Path(const std::string& name) const { return Work.Path() / name; }
    static Environment Storage() {
        Environment environment = {{"QRV_LIBRARY", QRV_FAKE_LIBRARY}};
        environment.emplace_back("QRV_STORAGE_FILE_BYTES", "65536");
        return environment;
    }

    TempDirectory Work;
    std::filesystem::path CommandCopy, Configuration;
};

}  // namespace

// --fail-below judges the result most runs gave, a tie going to the lower level, and every output
// says which result it judged.
TEST_F(Gates, FailBelowJudgesTheMostFrequentResult) {
    struct Case {
        std::string Masks, Level;
        int Status;
        std::string Judged;
    };
    // 1 Low, 3 Medium, 7 High; the last run disagrees with the majority in the first two.
    const Case cases[] = {
        {"7,7,3,7,3", "High", 0, "High 3/5"},
        {"3,3,7,3,7", "High", 3, "Medium 3/5"},
        {"7,3,7,3,1", "High", 3, "Medium 2/5"},   // a tie between High and Medium: the lower
        {"7,3,7,3,1", "Medium", 0, "Medium 2/5"},
        {"0,0,1", "Low", 3, "None 2/3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Masks + " --fail-below " + c.Level);
        const size_t runs = std::count(c.Masks.begin(), c.Masks.end(), ',') + 1;
        const CommandResult result =
            Run({"--repeat", std::to_string(runs), "--fail-below", c.Level, "--json", Path("g.json").string(), "--csv",
                 Path("g.csv").string(), "--markdown", Path("g.md").string(), "--html", Path("g.html").string()},
                {{"QRV_FAKE_MASKS", c.Masks}});
        EXPECT_EQ(result.ExitStatus, c.Status) << result.Err;
        EXPECT_NE(result.Out.find("Judged result: " + c.Judged), std::string::npos) << result.Out;
        EXPECT_EQ(result.Err.find("(--fail-below): exit status 3") != std::string::npos, c.Status == 3) << result.Err;
        if (c.Status == 3) {
            EXPECT_NE(result.Err.find("the judged result " + c.Judged + " is below " + c.Level), std::string::npos) << result.Err;
        }
        const nlohmann::json json = nlohmann::json::parse(ReadFile(Path("g.json")));
        const std::string name = c.Judged.substr(0, c.Judged.find(' '));
        EXPECT_EQ(json["Result"]["Level"], name);
        EXPECT_EQ(json["Result"]["Count"], std::stoi(c.Judged.substr(c.Judged.find(' ') + 1)));
        EXPECT_EQ(json["Result"]["Runs"], runs);
        EXPECT_NE(ReadFile(Path("g.csv")).find("\n# judged result: " + c.Judged + "\n"), std::string::npos);
        EXPECT_NE(ReadFile(Path("g.md")).find("Judged result: **" + c.Judged + "**"), std::string::npos);
        EXPECT_NE(ReadFile(Path("g.html")).find("Judged result: <strong>" + c.Judged + "</strong>"), std::string::npos);
    }
    // One run: its result, as ever.
    const CommandResult one = Run({"--fail-below", "High", "--json", Path("g.json").string()}, {{"QRV_FAKE_MASKS", "3"}});
    EXPECT_EQ(one.ExitStatus, 3);
    EXPECT_EQ(one.Out.find("Judged result"), std::string::npos) << one.Out;
    EXPECT_NE(one.Err.find("the result Medium is below High (--fail-below): exit status 3"), std::string::npos) << one.Err;
    EXPECT_EQ(nlohmann::json::parse(ReadFile(Path("g.json")))["Result"]["Count"], 1);
}

// How far a graded value lies from its nearest band edge, and whether the runs agree on its side.
TEST_F(Gates, MarginsSayHowCloseAVerdictIs) {
    struct Case {
        std::string Values, Repeat, Line;
        nlohmann::json Steadiness;
        double Ratio;
    };
    const Case cases[] = {
        // One run: the margin alone.
        {"8.4", "1", "NumProcessors  8.4  High, 5 % above the High floor\n", nullptr, 0.05},
        // Near the floor with one run below it.
        {"7.9,8.3,8.2", "3", "NumProcessors  8.2  High, 2.5 % above the High floor, CV 2.6 %: unsteady\n", "unsteady", 0.025},
        // Far from every edge, little noise.
        {"12,12.5,11.5", "3", "NumProcessors  12  High, 50 % above the High floor, CV 4.2 %: stable\n", "stable", 0.5},
        // Below a floor, all runs on one side, but the margin within twice the noise.
        {"3.4,3.8,3.6", "3", "NumProcessors  3.6  Low, 10 % below the Medium floor, CV 5.6 %: unsteady\n", "unsteady", -0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Values);
        const CommandResult result = Run({"--repeat", c.Repeat, "--json", Path("m.json").string(), "--csv", Path("m.csv").string(),
                                          "--markdown", Path("m.md").string(), "--html", Path("m.html").string()},
                                         {{"QRV_FAKE_VALUES", c.Values}});
        ASSERT_EQ(result.ExitStatus, 0) << result.Err;
        EXPECT_NE(result.Out.find("\nVerdict margins"), std::string::npos) << result.Out;
        EXPECT_NE(result.Out.find("  " + c.Line), std::string::npos) << result.Out;
        EXPECT_EQ(result.Out.find("SystemMemory  16"), std::string::npos) << "a report-only test has no margin\n" << result.Out;
        const nlohmann::json json = nlohmann::json::parse(ReadFile(Path("m.json")));
        ASSERT_EQ(json["Margins"].size(), 1u) << json["Margins"];
        const nlohmann::json& margin = json["Margins"][0];
        EXPECT_EQ(margin["Name"], "NumProcessors");
        EXPECT_NEAR(margin["Ratio"].get<double>(), c.Ratio, 1e-9);
        EXPECT_EQ(margin["Verdict"], c.Steadiness);
        EXPECT_EQ(margin["Edge"]["Bound"], "floor");
        const std::string line = c.Line.substr(c.Line.find("High, ") != std::string::npos ? c.Line.find("High, ") + 6
                                                                                              : c.Line.find("Low, ") + 5);
        EXPECT_NE(ReadFile(Path("m.md")).find(line.substr(0, line.size() - 1)), std::string::npos) << ReadFile(Path("m.md"));
        EXPECT_NE(ReadFile(Path("m.html")).find(line.substr(0, line.size() - 1)), std::string::npos);
        EXPECT_NE(ReadFile(Path("m.csv")).find(",margin,margin_edge,steadiness\n"), std::string::npos);
    }

    // A gate whose deciding test is unsteady says so in one line, whichever way it goes.
    for (const std::string values : {"7.9,8.3,8.2", "7.9,8.2,7.8"}) {
        const CommandResult result = Run({"--repeat", "3", "--fail-below", "High"}, {{"QRV_FAKE_VALUES", values}});
        EXPECT_EQ(Count(result.Err, "unsteady"), 1u) << result.Err;
        EXPECT_NE(result.Err.find("qorvane-profile: the verdict at High is unsteady: NumProcessors straddles the High floor"),
                  std::string::npos)
            << result.Err;
    }
    const CommandResult steady = Run({"--repeat", "3", "--fail-below", "High"}, {{"QRV_FAKE_VALUES", "12,12.5,11.5"}});
    EXPECT_EQ(steady.Err.find("unsteady"), std::string::npos) << steady.Err;
}

// JSON read back with --from and written again keeps every run, the repeat figures, the
// judged result, the margins and the context; its CSV has a row per run and test.
TEST_F(Gates, SavedRepeatRunsComeBackWhole) {
    const CommandResult live = Run({"--repeat", "3", "--json", Path("live.json").string(), "--csv", Path("live.csv").string()},
                                   {{"QRV_FAKE_VALUES", "7.9,8.3,8.2"}, {"QRV_FAKE_MASKS", "3,7,7"}});
    ASSERT_EQ(live.ExitStatus, 0) << live.Err;
    const CommandResult again = From(Path("live.json"), {"--json", Path("again.json").string(), "--csv", "-"});
    ASSERT_EQ(again.ExitStatus, 0) << again.Err;
    const nlohmann::json before = nlohmann::json::parse(ReadFile(Path("live.json")));
    const nlohmann::json after = nlohmann::json::parse(ReadFile(Path("again.json")));
    ASSERT_EQ(before["Runs"].size(), 3u);
    for (const char* member : {"Runs", "Repeat", "Result", "Margins", "context", "Profiles"})
        EXPECT_EQ(after[member], before[member]) << member;
    EXPECT_EQ(after, before);
    EXPECT_EQ(again.Out, ReadFile(Path("live.csv"))) << "the saved report's CSV is the live one's";
    EXPECT_EQ(Count(again.Out, "\n3,Quick,"), 2u) << again.Out;
    EXPECT_NE(again.Out.find("\n1,Quick,Medium,0,System,,,Medium,NumProcessors,graded,High,7.9,"), std::string::npos) << again.Out;

    // A compare of the saved report with its copy read back has the runs' noise on both sides.
    const CommandResult compared = RunCommand(Command, {"compare", Path("live.json").string(), Path("again.json").string()}, Work.Path());
    EXPECT_EQ(compared.ExitStatus, 0) << compared.Err;
    EXPECT_NE(compared.Out.find("Overall: no real change"), std::string::npos) << compared.Out;
}

// The file system of the storage test file and the processors this process may use are checked
// and recorded; memory and fewer processors than the machine has are warned of.
TEST_F(Gates, TheConditionsOfTheMeasurementAreRecorded) {
    const char* const storage = R"(<Root><Profile Name="S"><ResultMapping><Result Name="Fast" Bit="0"/></ResultMapping>
      <Group Type="System"><Tests><Test Name="StorageSpeed" Min="1MiB/sec" Passed="Fast"/></Tests></Group></Profile></Root>)";
    WriteFile(Path("storage.xml"), storage);
    struct statfs shm{};
    const bool haveShm = statfs("/dev/shm", &shm) == 0 && shm.f_type == 0x01021994;
    struct Case {
        std::filesystem::path Cache;
        bool MemoryBacked;
    };
    std::vector<Case> cases = {{Work.Path() / "disk", false}};
    if (haveShm) cases.push_back({"/dev/shm", true});
    for (const Case& c : cases) {
        const TempDirectory shmDirectory;  // a private cache under tmpfs, removed afterwards
        std::filesystem::path cache = c.Cache;
        if (c.MemoryBacked) {
            cache = std::filesystem::path("/dev/shm") / shmDirectory.Path().filename();
            std::filesystem::create_directories(cache);
        }
        struct statfs where{};
        std::filesystem::create_directories(cache);
        ASSERT_EQ(statfs(cache.c_str(), &where), 0);
        const bool expected = where.f_type == 0x01021994 || where.f_type == 0x858458f6;
        const CommandResult result =
            RunCommand(CommandCopy.string(), {"--json", Path("s.json").string(), "--csv", Path("s.csv").string(), Path("storage.xml").string()},
                       cache, Storage());
        if (c.MemoryBacked) std::filesystem::remove_all(cache);
        ASSERT_EQ(result.ExitStatus, 0) << result.Err;
        const std::string warning = "warning: the storage test file is on a memory-backed file system";
        EXPECT_EQ(result.Err.find(warning) != std::string::npos, expected) << result.Err;
        const nlohmann::json context = nlohmann::json::parse(ReadFile(Path("s.json")))["context"];
        EXPECT_EQ(context["storage"]["memoryBacked"], expected) << context;
        EXPECT_FALSE(context["storage"]["fileSystem"].get<std::string>().empty()) << context;
        EXPECT_NE(context["storage"]["path"].get<std::string>().find("StorageSpeedTestFile.bin"), std::string::npos);
        EXPECT_EQ(ReadFile(Path("s.csv")).find("# warning: the storage test file is on a memory-backed") != std::string::npos,
                  expected);
    }
    if (!haveShm) GTEST_SKIP() << "no tmpfs at /dev/shm to put the storage test file on";
}

TEST_F(Gates, FewerUsableProcessorsThanTheMachineHasAreWarnedOf) {
    // The child inherits this thread's affinity: one processor of the fake's four.
    cpu_set_t all, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    const CommandResult result = Run({"--json", Path("p.json").string(), "--markdown", Path("p.md").string()});
    ASSERT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_NE(result.Err.find("warning: this process may use 1 of the 4 logical processors"), std::string::npos) << result.Err;
    const nlohmann::json processors = nlohmann::json::parse(ReadFile(Path("p.json")))["context"]["processors"];
    EXPECT_EQ(processors["affinity"], 1) << processors;
    EXPECT_EQ(processors["usable"], 1) << processors;
    EXPECT_TRUE(processors.contains("cpuQuota")) << processors;
    EXPECT_NE(ReadFile(Path("p.md")).find("may use 1 of the 4 logical processors"), std::string::npos);
}

// --quiet leaves errors and the result; a report-only test says "reported" wherever it shows; the
// command's own texts space their units; --highest-only shows the name the library returned.
TEST_F(Gates, QuietReportedUnitsAndTheLibrarysName) {
    CommandResult result = Run({"--quiet", "--repeat", "2"});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(result.Err, "");
    EXPECT_NE(result.Out.find("Profile Quick: "), std::string::npos) << result.Out;
    result = Run({"--quiet", "--json", Path("q.json").string()});
    EXPECT_EQ(result.Err, "");
    EXPECT_EQ(result.Out, "") << "with an output asked for, nothing else";
    result = Run({"--quiet", "--fail-below", "High"});
    EXPECT_EQ(result.ExitStatus, 3);
    EXPECT_EQ(Lines(result.Err).size(), 1u) << "the gate's line is the result\n" << result.Err;
    // A failed adapter discovery ends a run with adapter groups non-zero, and says why; a profile
    // of host groups alone needs no adapter.
    const Environment noDriver = {{"QRV_LIBRARY", QRV_FAKE_LIBRARY}, {"VK_ICD_FILENAMES", Path("no-such-driver.json").string()}};
    result = RunCommand(CommandCopy.string(),
                        {"--quiet", "--json", Path("q.json").string(), "--profile", "Quick Adapter", Fixture("Profiles.xml").string()},
                        Work.Path() / "cache", noDriver);
    EXPECT_EQ(result.ExitStatus, 1);
    EXPECT_EQ(result.Err.rfind("qorvane-profile: no Vulkan driver is installed", 0), 0u) << result.Err;
    result = Run({"--quiet", "--json", Path("q.json").string()}, noDriver);
    EXPECT_EQ(result.ExitStatus, 0);
    EXPECT_EQ(result.Err, "");

    result = Run({"--repeat", "2", "--csv", Path("r.csv").string(), "--markdown", Path("r.md").string()});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_NE(result.Err.find("· SystemMemory: 16.00 GiB reported ("), std::string::npos) << result.Err;
    EXPECT_NE(ReadFile(Path("r.csv")).find(",SystemMemory,reported,reported,17179869184.0,Bytes,16.00 GiB,"), std::string::npos)
        << ReadFile(Path("r.csv"));
    EXPECT_TRUE(std::regex_search(ReadFile(Path("r.md")), std::regex("\\| SystemMemory \\| 16.00 GiB \\| reported \\|")))
        << ReadFile(Path("r.md"));
    // The stability figures and the summary: one spacing, as on the page.
    EXPECT_TRUE(std::regex_search(result.Out, std::regex("SystemMemory +16.00 GiB +\\[16.00 GiB \\.\\. 16.00 GiB\\] +16.00 GiB ± 0.00 Bytes")))
        << result.Out;
    EXPECT_TRUE(std::regex_search(result.Out, std::regex("\n  SystemMemory +reported +16.00 GiB "))) << result.Out;
    EXPECT_EQ(result.Out.find("16.00GiB"), std::string::npos) << result.Out;

    // The report's profile result is the full mask's name; the library's record names the highest.
    result = Run({"--highest-only", "--json", Path("h.json").string()}, {{"QRV_FAKE_RESULT_NAME", "High"}, {"QRV_FAKE_MASK", "7"}});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_NE(result.Out.find("Profile Quick: High (mask 0x00000007)"), std::string::npos) << result.Out;
    EXPECT_EQ(nlohmann::json::parse(ReadFile(Path("h.json")))["Result"]["Name"], "High");
}

// On a repeat run's page the chart's dot and value are the median the table shows, not the last run.
TEST_F(Gates, TheChartShowsTheMedian) {
    const CommandResult result = Run({"--repeat", "3", "--html", "-"}, {{"QRV_FAKE_VALUES", "2,3,9"}});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    const std::string& page = result.Out;
    EXPECT_NE(page.find("<title>NumProcessors: 3.0, the median of 3 runs ("), std::string::npos) << page;
    EXPECT_TRUE(std::regex_search(page, std::regex("<text class=\"value\" [^>]*>3.0</text>"))) << page;
}

// A gate that cannot judge fails loudly: single runs have no noise estimate anywhere.
TEST_F(Gates, CompareGateThatCannotJudgeSaysSo) {
    ASSERT_EQ(Run({"--json", Path("a.json").string()}, {{"QRV_FAKE_VALUES", "8"}}).ExitStatus, 0);
    ASSERT_EQ(Run({"--json", Path("b.json").string()}, {{"QRV_FAKE_VALUES", "2"}}).ExitStatus, 0);
    const CommandResult result =
        RunCommand(Command, {"compare", Path("a.json").string(), Path("b.json").string(), "--fail-if-slower", "10"}, Work.Path());
    EXPECT_EQ(result.ExitStatus, 5) << result.Err;
    ASSERT_EQ(Lines(result.Err).size(), 1u) << result.Err;
    EXPECT_NE(result.Err.find("qorvane-profile: --fail-if-slower cannot judge: no test has a noise estimate"), std::string::npos)
        << result.Err;
    EXPECT_NE(result.Out.find("no noise estimate"), std::string::npos) << "the comparison is printed all the same";

    // With repeated runs on both sides it judges as ever.
    ASSERT_EQ(Run({"--repeat", "3", "--json", Path("a.json").string()}, {{"QRV_FAKE_VALUES", "8,8.1,7.9"}}).ExitStatus, 0);
    ASSERT_EQ(Run({"--repeat", "3", "--json", Path("b.json").string()}, {{"QRV_FAKE_VALUES", "4,4.1,3.9"}}).ExitStatus, 0);
    const CommandResult judged =
        RunCommand(Command, {"compare", Path("a.json").string(), Path("b.json").string(), "--fail-if-slower", "10"}, Work.Path());
    EXPECT_EQ(judged.ExitStatus, 3) << judged.Err;
}
