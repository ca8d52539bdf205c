// Outputs are written whole or not at all, never onto each other or onto an input, and a FIFO
// is opened only when its bytes are ready.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "FakeHost.h"

using namespace CliTest;

namespace {

class Outputs : public FakeHost {
protected:
    void SetUp() override {
        FakeHost::SetUp();
        Out = Work.Path() / "out";
        std::filesystem::create_directory(Out);
    }

    // The names in the output directory: a temporary file left behind shows here.
    std::vector<std::string> OutNames() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Out)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path Out;
    const std::string Profiles = Fixture("Profiles.xml").string();
};

mode_t ModeOf(const std::filesystem::path& path) {
    struct stat info{};
    return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

}  // namespace

// A report that cannot be written whole (here: larger than the file size limit of 4 KiB; the
// captured standard error counts against it too) leaves the
// previous file as it was and nothing beside it; the run still fails and says why.
TEST_F(Outputs, AFailedWriteKeepsThePreviousFile) {
    const auto report = Work.Path() / "big.xml";
    ASSERT_EQ(Run({"--report", report.string(), Profiles}).ExitStatus, 0);
    std::string big = ReadFile(report);
    big.insert(big.find("</SystemInformation>"), 8000, 'x');
    WriteFile(report, big);

    const auto keep = Out / "keep.xml";
    const std::string previous = std::string("<previous/>\n").append(3000, 'p');
    WriteFile(keep, previous);
    const CommandResult result = RunAfter(
        "ulimit -f 4", {"--report", keep.string(), "--json", (Out / "new.json").string(), Profiles},
        {{"QRV_FAKE_REPORT", report.string()}});
    ExpectErrorLine(result, 1, "cannot write '" + keep.string() + "': File too large", "ulimit -f 4");
    EXPECT_EQ(ReadFile(keep), previous);
    EXPECT_EQ(OutNames(), std::vector<std::string>{"keep.xml"}) << "no temporary file, no partial output";
    EXPECT_NE(result.Out.find("Profile Quick"), std::string::npos) << "the summary is still printed\n" << result.Out;
}

// A new output gets the mode a plain create gives under the umask; a replaced one keeps its own.
TEST_F(Outputs, OutputsKeepTheModesOfAPlainWrite) {
    const auto fresh = Out / "fresh.xml", replaced = Out / "replaced.json";
    WriteFile(replaced, "old");
    ASSERT_EQ(chmod(replaced.c_str(), 0604), 0);
    const CommandResult result =
        RunAfter("umask 027", {"--report", fresh.string(), "--json", replaced.string(), Profiles});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(ModeOf(fresh), 0640u);
    EXPECT_EQ(ModeOf(replaced), 0604u);
    EXPECT_NE(ReadFile(replaced), "old");
}

// A link is written through to its target; a link to nothing is refused before the run.
TEST_F(Outputs, LinkedOutputsAreWrittenThroughOrRefused) {
    WriteFile(Out / "target.json", "old");
    std::filesystem::create_symlink("target.json", Out / "link.json");
    CommandResult result = Run({"--json", (Out / "link.json").string(), Profiles});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_TRUE(std::filesystem::is_symlink(Out / "link.json"));
    EXPECT_NE(ReadFile(Out / "target.json").find("\"Format\": \"qorvane-report\""), std::string::npos);
    EXPECT_EQ(OutNames(), (std::vector<std::string>{"link.json", "target.json"}));

    const std::string dangling = (Out / "dangling.json").string();
    std::filesystem::create_symlink("absent.json", dangling);
    result = Run({"--json", dangling, Profiles});
    ExpectErrorLine(result, 2, dangling + "' is a symbolic link to 'absent.json', which does not exist", "dangling link");
    EXPECT_TRUE(Documents().empty()) << "refused before the run";
    EXPECT_FALSE(std::filesystem::exists(Out / "absent.json"));
}

// Outputs on one file, or on an input, are refused before anything runs, however the path is
// spelled: an existing file by its identity, a new one by its directory's identity and its name.
TEST_F(Outputs, CollidingOutputsAreRefusedBeforeTheRun) {
    const std::string o = (Out / "o").string(), configuration = (Out / "cfg.xml").string();
    const std::string configurationText = ReadFile(Profiles);
    WriteFile(configuration, configurationText);
    WriteFile(Out / "a.json", "a");
    std::filesystem::create_hard_link(Out / "a.json", Out / "hard.json");
    std::filesystem::create_symlink("cfg.xml", Out / "cfg-link.xml");
    ASSERT_EQ(Run({"--json", (Out / "saved.json").string(), Profiles}).ExitStatus, 0);
    struct Case {
        std::string Label;
        std::vector<std::string> Arguments;
        std::string Fragment;
    };
    const Case cases[] = {
        {"three outputs on one path", {"--report", o, "--json", o, "--csv", o, Profiles},
         "the report and the JSON report would both go to '" + o + "'"},
        {"a new file spelled two ways", {"--report", o, "--markdown", (Out / "." / "o").string(), Profiles},
         "the report and the Markdown report would both go to"},
        {"through the parent", {"--raw", o, "--html", (Out / ".." / "out" / "o").string(), Profiles}, "would both go to"},
        {"hard links", {"--json", (Out / "a.json").string(), "--csv", (Out / "hard.json").string(), Profiles},
         "would both go to"},
        {"the configuration", {"--report", configuration, configuration}, "the report would overwrite the configuration"},
        {"the configuration through a link", {"--json", (Out / "cfg-link.xml").string(), configuration},
         "the JSON report would overwrite the configuration"},
        {"the saved report", {"--from", (Out / "saved.json").string(), "--json", (Out / "saved.json").string()},
         "the JSON report would overwrite the report it renders"},
    };
    for (const Case& c : cases) {
        const CommandResult result = Run(c.Arguments);
        ExpectErrorLine(result, 2, c.Fragment, c.Label);
        EXPECT_TRUE(Documents().empty()) << c.Label << ": refused before the run";
        EXPECT_FALSE(std::filesystem::exists(o)) << c.Label;
        EXPECT_EQ(ReadFile(configuration), configurationText) << c.Label;
        EXPECT_EQ(ReadFile(Out / "a.json"), "a") << c.Label;
    }

    const std::string saved = (Out / "saved.json").string();
    ExpectErrorLine(RunCommand(Command, {"compare", saved, saved, "--json", saved}, Cache), 2,
                    "the JSON comparison would overwrite the report '" + saved + "'", "compare onto an input");
    ExpectErrorLine(RunCommand(Command, {"compare", saved, saved, "--json", o, "--markdown", (Out / "." / "o").string()}, Cache),
                    2, "the JSON comparison and the Markdown comparison would both go to", "compare outputs on one path");
    EXPECT_FALSE(std::filesystem::exists(o));

    // A device takes any number of outputs.
    const CommandResult null = Run({"--report", "/dev/null", "--json", "/dev/null", Profiles});
    EXPECT_EQ(null.ExitStatus, 0) << null.Err;
}

// A FIFO is opened once, when its bytes are ready: a reader that stops at the first end of file
// gets the whole report, and without a reader the run goes ahead and the write waits for one.
TEST_F(Outputs, FifosAreOpenedOnlyWhenTheirBytesAreReady) {
    const auto fifo = Out / "fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const auto readAll = [&] {
        std::string bytes;
        const int fd = open(fifo.c_str(), O_RDONLY);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<size_t>(n));
        if (fd >= 0) close(fd);
        return bytes;
    };
    // Unblocks a reader still waiting in open after a hung command was killed.
    const auto releaseReader = [&] {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) close(fd);
    };

    std::string got;
    std::thread reader([&] { got = readAll(); });
    CommandResult result = Run({"--report", fifo.string(), Profiles});
    releaseReader();
    reader.join();
    EXPECT_FALSE(result.TimedOut) << "the command hung with a reader waiting";
    EXPECT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_NE(got.find("</Report>"), std::string::npos) << "the reader got " << got.size() << " bytes";

    got.clear();
    bool ran = false;
    result = Run({"--report", fifo.string(), Profiles}, {}, {}, [&](int) {
        ran = WaitUntil([&] { return std::filesystem::exists(Log); });
        if (ran) got = readAll();
    });
    EXPECT_TRUE(ran) << "with no reader the command hung before its run";
    EXPECT_FALSE(result.TimedOut);
    EXPECT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_NE(got.find("</Report>"), std::string::npos) << "the reader got " << got.size() << " bytes";
}
