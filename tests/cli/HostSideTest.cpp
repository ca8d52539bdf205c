// The command's own host-side work, against a fake library with canned answers: what it hands
// the library, the storage test file it makes, the files it writes and what it prints.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "FakeHost.h"

using namespace CliTest;

namespace {

// Adds nothing to its base: the empty class gives these tests a suite name of their own, while
// what they share, such as Run, Documents, StorageRun and AdapterRun, comes through FakeHost.h.
class HostSide : public FakeHost {};

}  // namespace

// Covers the three places a configuration can come from: a named file, standard input and the
// command's built-in text. The first two are compared whole with the fixture; the built-in one is
// checked by its start, its profile name and its counts.
TEST_F(HostSide, HandsTheDocumentOverUnchanged) {
    const std::string fixture = ReadFile(Fixture("Profiles.xml"));
    ASSERT_EQ(Run({Fixture("Profiles.xml").string()}).ExitStatus, 0);
    // An assertion rather than an expectation, because the next line indexes the vector, which is
    // undefined when it is empty.
    ASSERT_EQ(Documents().size(), 1u);
    EXPECT_EQ(Documents()[0], fixture);

    // The third argument of Run is the text the command finds on standard input, which "-" tells
    // it to read.
    ASSERT_EQ(Run({"-"}, {}, fixture).ExitStatus, 0);
    EXPECT_EQ(Documents().at(0), fixture);
    EXPECT_FALSE(std::filesystem::exists(Cache)) << "a profile without StorageSpeed needs no file";

    const CommandResult builtIn = Run({});
    EXPECT_EQ(builtIn.ExitStatus, 0) << builtIn.Err;
    EXPECT_EQ(Documents().at(0).substr(0, 5), "<?xml");
    EXPECT_NE(Documents()[0].find("<Profile Name=\"Default\">"), std::string::npos);
    // Pins the size of the built-in Default profile: adding or removing a test or group there
    // means changing these counts too.
    EXPECT_NE(builtIn.Err.find("running profile \"Default\": 15 tests in 2 groups"), std::string::npos) << builtIn.Err;
}

// Three runs share one cache directory, so their order matters: the first creates the file, the
// second must find and keep it, and the third asks for another size and must replace it.
TEST_F(HostSide, CreatesTheStorageFileOnceAndPassesItsPath) {
    CommandResult result = Run(StorageRun);
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_NE(result.Err.find("created the storage test file"), std::string::npos) << result.Err;

    // lstat does not follow a link, so a symbolic link in the file's place would fail the
    // regular-file check below instead of passing for its target.
    struct stat file{}, directory{};
    ASSERT_EQ(lstat(StorageFile().c_str(), &file), 0);
    ASSERT_EQ(lstat(StorageFile().parent_path().c_str(), &directory), 0);
    EXPECT_TRUE(S_ISREG(file.st_mode));
    // The size a plain run gets here; the last run of this test asks for another through
    // QRV_STORAGE_FILE_BYTES.
    EXPECT_EQ(file.st_size, 65536);
    // Masking with 0777 drops the file type bits from st_mode and leaves the permissions: 0600 for
    // the file and 0700 for its directory give the owner access and nobody else.
    EXPECT_EQ(file.st_mode & 0777, 0600u);
    EXPECT_EQ(directory.st_mode & 0777, 0700u);
    // st_blocks counts units of 512 bytes whatever the file system's own block size, so 65536
    // bytes need at least 128 of them. A file merely extended to its length would hold fewer.
    EXPECT_GE(file.st_blocks * 512, file.st_size) << "written data, not a sparse file";
    // Allocated blocks do not show what is in them: 65536 written zero bytes could pass the check
    // above, but not this one.
    EXPECT_NE(ReadFile(StorageFile()), std::string(65536, '\0'));
    // The empty braces make the end iterator, so the distance is the number of entries. A
    // temporary file left behind would make it 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(StorageFile().parent_path()), {}), 1)
        << "nothing but the file in its directory";

    // The host's document first, so a file it names itself would win; then the property.
    const std::vector<std::string> documents = Documents();
    ASSERT_EQ(documents.size(), 2u);
    // The cache directory's real name holds "& <co>", which has to arrive as XML text: & becomes
    // &amp;, < becomes &lt; and > becomes &gt;. The work path in front is not escaped here, so it
    // must hold none of these characters.
    const std::string escaped = (Work.Path() / "cache &amp; &lt;co&gt;" / "qorvane" / "StorageSpeedTestFile.bin").string();
    EXPECT_NE(documents[1].find("<PropertyGroup><StorageSpeedTestFile>" + escaped + "</StorageSpeedTestFile>"),
              std::string::npos)
        << documents[1];

    // Reused: no new file, same inode.
    result = Run(StorageRun);
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(result.Err.find("created"), std::string::npos) << result.Err;
    struct stat again{};
    ASSERT_EQ(lstat(StorageFile().c_str(), &again), 0);
    // A file written anew and renamed into place would have another inode while the old one still
    // existed, so the number taken before the second run is compared with the one after it.
    EXPECT_EQ(again.st_ino, file.st_ino);
    // Still 2 and not 4: Documents tells of the latest run alone, and a reused file is announced
    // in a second document just as a new one is.
    EXPECT_EQ(Documents().size(), 2u);

    // A file of the wrong size (an older size or a stray copy) is replaced.
    result = Run(StorageRun, {{"QRV_STORAGE_FILE_BYTES", "131072"}});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    // The file left by the runs above has 65536 bytes, half of what this run asks for, so the
    // mismatch must lead to a new file of 131072.
    EXPECT_EQ(std::filesystem::file_size(StorageFile()), 131072u);
}

// Plants something other than a regular file where the storage file belongs, then does the same
// with its directory. The command must stop with status 1 and leave both the planted thing's
// target and the work directory alone.
TEST_F(HostSide, RefusesAnythingButARegularFileInItsPlace) {
    // Lies outside the cache directory and is what the planted link points to: writing through the
    // link would change its text.
    const std::filesystem::path target = Work.Path() / "precious.txt";
    WriteFile(target, "keep me");
    struct Case {
        std::string Label;
        // A plain function pointer, which the lambdas below convert to because they capture
        // nothing; that is why the target is passed in as a parameter.
        void (*Plant)(const std::filesystem::path& place, const std::filesystem::path& target);
    };
    // The FIFO row also guards against hanging, since an ordinary open of a FIFO waits for its
    // other end. The ASSERT_EQ there leaves the lambda when it fails, not the test.
    const Case cases[] = {
        {"symbolic link", [](const auto& place, const auto& target) { std::filesystem::create_symlink(target, place); }},
        {"directory", [](const auto& place, const auto&) { std::filesystem::create_directory(place); }},
        {"FIFO", [](const auto& place, const auto&) { ASSERT_EQ(mkfifo(place.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        // Clears what the previous case planted. remove_all deletes a symbolic link itself and not
        // what it points to, so the target file outlives the first case. The parent directory must
        // then exist before Plant can put anything in it.
        std::filesystem::remove_all(Cache);
        std::filesystem::create_directories(StorageFile().parent_path());
        c.Plant(StorageFile(), target);
        const CommandResult result = Run(StorageRun);
        ExpectErrorLine(result, 1, "refusing to use it", c.Label);
        EXPECT_EQ(ReadFile(target), "keep me");
        EXPECT_TRUE(Documents().empty()) << "a refused file is found before the library reads anything";
    }

    std::filesystem::remove_all(Cache);
    std::filesystem::create_directories(Cache);
    // Now the link stands one level up: the cache's own subdirectory leads back to the work
    // directory. Had the command followed it, the storage file would have appeared directly in the
    // work directory, which is where the last check looks.
    std::filesystem::create_directory_symlink(Work.Path(), Cache / "qorvane");
    ExpectErrorLine(Run(StorageRun), 1, "refusing to use it", "linked cache directory");
    EXPECT_FALSE(std::filesystem::exists(Work.Path() / "StorageSpeedTestFile.bin"));
}

// The profile holds a StorageSpeed test, which would otherwise cause a file to be made. As the
// document names one itself, the library gets that single document, without the second one
// carrying the property, and the cache directory is not even created.
TEST_F(HostSide, AConfigurationNamingItsOwnFileGetsNoOther) {
    const std::string document =
        "<R><PropertyGroup><StorageSpeedTestFile>/data/mine.bin</StorageSpeedTestFile></PropertyGroup>"
        "<Profile Name='S'><Group Type='System'><Tests><Test Name='StorageSpeed' Min='1'/></Tests></Group></Profile></R>";
    ASSERT_EQ(Run({"-"}, {}, document).ExitStatus, 0);
    EXPECT_EQ(Documents().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(Cache));
}

// One run writes both output files and prints the summary, so the three can be held against the
// same canned result.
TEST_F(HostSide, WritesReportAndRawByteForByteAndPrintsTheSummary) {
    const auto report = Work.Path() / "report.xml", raw = Work.Path() / "raw.txt";
    const CommandResult result = Run(
        {"--report", report.string(), "--raw", raw.string(), "--identity", "2", Fixture("Profiles.xml").string()});
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;

    const std::string reportBytes = ReadFile(report);
    // The first three bytes are the UTF-8 byte order mark; with the five characters of "<?xml"
    // they make the 8 compared.
    EXPECT_EQ(reportBytes.substr(0, 8), "\xEF\xBB\xBF<?xml");
    EXPECT_NE(reportBytes.find("?>\r\n<Report"), std::string::npos) << "line ends kept as the library wrote them";
    // The closing tag is 9 characters long and must be the very last thing in the file, so an
    // added final newline would fail here.
    EXPECT_EQ(reportBytes.substr(reportBytes.size() - 9), "</Report>");
    // 17179869184 is 16 times 2 to the 30th, the same memory the summary below shows as 16.0 GiB:
    // the raw file keeps the plain number.
    EXPECT_EQ(ReadFile(raw), "NumProcessors\n4.0\nSystemMemory\n17179869184.0\n");

    // Fragments are looked for anywhere in the output, so their order is not checked. Those ending
    // in a newline also pin the end of their line.
    for (const char* expected : {
             "Machine: Fake Processor, 4 logical processors, 16.0 GiB memory\n",
             "Display adapters: none usable\n",
             "Profile Quick: Medium (mask 0x00000003)\n",
             "System (host): Medium, mask 0x00000003, score 0.500, total 1.000, 0.250 s\n",
             "16.00 GiB",        // the report's readable value, its unit spaced
             "R&D <box>",        // description with its markup decoded
             "pass 1.50 KiB",    // a sample with its value
             "DrawCount=7",      // and its parameter
             "\nSystemInfo:\n  Format: 2\n",
         })
        EXPECT_NE(result.Out.find(expected), std::string::npos) << expected << "\n" << result.Out;

    // Progress goes to standard error, apart from the summary on standard output. The first line
    // also pins the singular "1 group"; the elapsed time is left out because it varies.
    for (const char* expected : {"running profile \"Quick\": 2 tests in 1 group\n", "profile finished in"})
        EXPECT_NE(result.Err.find(expected), std::string::npos) << expected << "\n" << result.Err;
}

// Makes the fake fail either while reading the configuration or while running the profile, and
// checks the exit status, the wording and what the summary still says.
TEST_F(HostSide, LibraryFailuresNameTheirStatus) {
    struct Case {
        // Read and RunResult are status codes in hexadecimal, handed to the fake through its
        // environment; "0" for Read lets the run begin.
        std::string Read, RunResult, Fragment;
        // True where the run started and then failed, so the summary must say where it stopped;
        // false where the configuration was refused and there was no run to describe.
        bool PartialResult;
        int Status;  // 4: the configuration is a bad input document
    };
    // The first three rows fail in the read and end with 4, the other four in the run and end with
    // 1. Codes without a name of their own are covered too: 0xc00cee2d is called an XML reader
    // error and 0x81234567 unknown.
    const Case cases[] = {
        {"c00cee4f", "", "refused the configuration from '" + Fixture("Profiles.xml").string() +
                             "': document type declarations (<!DOCTYPE ...>) are refused (0xc00cee4f WC_E_DTDPROHIBITED)", false, 4},
        {"8007000d", "", "(0x8007000d ERROR_INVALID_DATA)", false, 4},
        {"c00cee2d", "", "(0xc00cee2d XML reader error)", false, 4},
        {"0", "80004005", "the profile run failed in group System (host) (0x80004005 E_FAIL)", true, 1},
        {"0", "8007007a",
         "the profile makes more group passes than the 16 its result holds (an adapter group runs once per adapter) "
         "(0x8007007a ERROR_INSUFFICIENT_BUFFER)",
         true, 1},
        {"0", "8007000e", "(0x8007000e E_OUTOFMEMORY)", true, 1},
        {"0", "81234567", "(0x81234567 unknown)", true, 1},
    };
    for (const Case& c : cases) {
        const CommandResult result =
            Run({Fixture("Profiles.xml").string()}, {{"QRV_FAKE_READ", c.Read}, {"QRV_FAKE_RUN", c.RunResult}});
        ExpectErrorLine(result, c.Status, c.Fragment, c.Read + "/" + c.RunResult);
        // The record of a failed run holds a mask folded so far, which is no result.
        EXPECT_EQ(result.Out.find("Medium"), std::string::npos) << result.Out;
        // Compares presence with PartialResult, so it works both ways: the text must be there
        // after a failed run and must be absent after a refused configuration.
        EXPECT_EQ(result.Out.find("Run failed: no result (stopped in group System (host))\n  System (host): did not finish\n") !=
                      std::string::npos,
                  c.PartialResult)
            << result.Out;
    }
}

TEST_F(HostSide, AnOutputThatFailsAtTheEndStillGetsTheSummary) {
    // /dev/full can be opened, but writing to it fails as on a full disk. The failure therefore
    // comes after the profile has run, when there is a summary worth printing.
    const CommandResult result = Run({"--report", "/dev/full", Fixture("Profiles.xml").string()});
    ExpectErrorLine(result, 1, "cannot write '/dev/full'", "full device");
    EXPECT_NE(result.Out.find("Profile Quick: Medium (mask 0x00000003)"), std::string::npos) << result.Out;
}

TEST_F(HostSide, AnUnusableCacheDirectorySaysWhatAvoidsIt) {
    // A file where a directory should be stops even root.
    WriteFile(Work.Path() / "plain", "");
    // "plain" is a regular file, so no directory can be made under it, and the command has to give
    // up on its storage file.
    const CommandResult result = Run(StorageRun, {{"XDG_CACHE_HOME", (Work.Path() / "plain" / "cache").string()}});
    ExpectErrorLine(result, 1, "a StorageSpeedTestFile property in the configuration, or XDG_CACHE_HOME set to another "
                               "directory, avoids this", "cache under a file");
    // This failure is the command's own and not a status from the library, so no hexadecimal code
    // may follow it.
    EXPECT_EQ(result.Err.find("(0x"), std::string::npos) << result.Err;
}

// Sends a signal while the storage file is being written and checks that neither the temporary
// file nor one under the final name remains.
TEST_F(HostSide, InterruptedCreationOfTheStorageFileLeavesNoPartialFile) {
    // Each run writes under a name of its own, ending in ".partial".
    const auto partials = [&] {
        size_t n = 0;
        // The directory may not exist yet when this is polled. With an error code the iterator
        // reports that instead of throwing, the loop ends and the count stays 0; increment is used
        // rather than ++ for the same reason.
        std::error_code error;
        for (std::filesystem::directory_iterator entry(StorageFile().parent_path(), error), end; !error && entry != end;
             entry.increment(error))
            n += entry->path().extension() == ".partial" ? 1 : 0;
        return n;
    };
    for (const int signal : {SIGINT, SIGTERM}) {
        std::filesystem::remove_all(Cache);
        bool seen = false;
        // 4294967296 bytes are 4 GiB, enough writing for the poll to catch the partial file before
        // it is complete. The last argument is called with the process id while the command runs.
        const CommandResult result = Run(StorageRun, {{"QRV_STORAGE_FILE_BYTES", "4294967296"}}, {}, [&](int pid) {
            seen = WaitUntil([&] { return partials() > 0; });
            // Sent even if the wait gave up, so that the command does not go on to write the whole
            // file; the check on "seen" reports that case afterwards.
            kill(pid, signal);
        });
        EXPECT_TRUE(seen) << "the partial file never appeared";
        // The process must end by the signal itself and not with an ordinary exit status, so its
        // caller can tell that it was interrupted.
        EXPECT_EQ(result.Signal, signal) << result.Err;
        EXPECT_EQ(partials(), 0u) << "signal " << signal;
        EXPECT_FALSE(std::filesystem::exists(StorageFile()));
    }
}

TEST_F(HostSide, SoftwareFallbackMeasuresTheOnlyAdapterAndSaysSo) {
    struct Case {
        std::vector<std::string> Arguments;
        bool Measured;
    };
    // With both options --hardware-only wins over --software-fallback, and without either the
    // software adapter is left alone.
    const Case cases[] = {
        {{"--software-fallback"}, true},
        {{"--software-fallback", "--hardware-only"}, false},
        {{}, false},
    };
    // A copy, because AdapterRun's arguments are appended to it. That also gives the third row,
    // which starts empty, a first argument for the failure message below.
    for (Case c : cases) {
        c.Arguments.insert(c.Arguments.end(), AdapterRun.begin(), AdapterRun.end());
        const CommandResult result = Run(c.Arguments, {{"QRV_FAKE_SOFTWARE_ADAPTER", "Fake Rasteriser"}});
        ASSERT_EQ(result.ExitStatus, 0) << result.Err;
        const bool said =
            result.Err.find("no hardware display adapter found; measuring the software adapter \"Fake Rasteriser\" instead") !=
            std::string::npos;
        EXPECT_EQ(said, c.Measured) << c.Arguments.front() << "\n" << result.Err;
        // The two messages exclude each other: the one saying that no adapter will be reported
        // must be missing exactly where the software adapter was measured.
        EXPECT_EQ(result.Err.find("adapter groups will report no adapter") == std::string::npos, c.Measured) << result.Err;
        EXPECT_EQ(result.Out.find("Fake Rasteriser") != std::string::npos, c.Measured) << result.Out;
    }
    // Without any software adapter the fallback changes nothing.
    std::vector<std::string> fallback = AdapterRun;
    fallback.insert(fallback.begin(), "--software-fallback");
    const CommandResult none = Run(fallback);
    EXPECT_NE(none.Err.find("no usable display adapter found"), std::string::npos) << none.Err;
}

// Why no adapter is usable, each cause in its own words; when discovery itself failed the command
// still runs the host groups and prints their results, then ends non-zero.
TEST_F(HostSide, MissingAdaptersAreExplainedByTheirCause) {
    struct Case {
        const char* What;
        Environment Extra;
        const char* Message;
        int ExitStatus;
    };
    // VK_ICD_FILENAMES makes the Vulkan loader use the driver manifests it names in place of the
    // installed ones. A path that does not exist leaves it without a driver whatever this machine
    // has.
    const std::string nowhere = (Work.Path() / "no-such-driver.json").string();
    // Status 1 goes with the rows where discovery itself went wrong: no driver, no memory, or
    // devices listed but none kept. Finding just a software adapter, or nothing, is an ordinary
    // answer and ends with 0. The messages are matched from the command's name to the newline.
    const Case cases[] = {
        {"no Vulkan driver", {{"VK_ICD_FILENAMES", nowhere}},
         "qorvane-profile: no Vulkan driver is installed; adapter groups will report no adapter "
         "(on Debian: apt-get install mesa-vulkan-drivers)\n",
         1},
        {"only a software adapter", {{"QRV_FAKE_SOFTWARE_ADAPTER", "Fake Rasteriser"}},
         "qorvane-profile: the only adapter is a software one (--software-adapters accepts it); adapter groups will "
         "report no adapter\n",
         0},
        {"device creation out of memory", {{"QRV_FAKE_SOFTWARE_ADAPTER", "Fake Rasteriser"}, {"QRV_FAKE_SOFTWARE_READ", "8007000e"}},
         "qorvane-profile: device creation failed: out of memory (E_OUTOFMEMORY); adapter groups will report no adapter\n",
         1},
        {"nothing at all", {}, "qorvane-profile: no usable display adapter found; adapter groups will report no adapter\n", 0},
        {"devices listed, none kept", {{"QRV_FAKE_VULKAN_DEVICES", "2"}},
         "qorvane-profile: the Vulkan loader lists 2 display adapters, but none could be used (short of memory, or "
         "their driver cannot make a device); adapter groups will report no adapter\n",
         1},
    };
    for (const Case& c : cases) {
        const CommandResult result = Run(AdapterRun, c.Extra);
        EXPECT_EQ(result.ExitStatus, c.ExitStatus) << c.What << "\n" << result.Err;
        EXPECT_NE(result.Err.find(c.Message), std::string::npos) << c.What << "\n" << result.Err;
        EXPECT_EQ(result.Err.find("--software-adapters accepts a software rasteriser"), std::string::npos) << c.What;
        // Holds for the rows ending with 1 as well: the host groups' result is printed whatever
        // became of the adapters.
        EXPECT_NE(result.Out.find("Profile Quick: Medium (mask 0x00000003)"), std::string::npos) << c.What << "\n" << result.Out;
    }
    // The configuration read itself running out of memory ends the command at once.
    const CommandResult result = Run(AdapterRun, {{"QRV_FAKE_READ", "8007000e"}});
    // Unlike the rows above, where the same code met a software adapter, here it comes from
    // reading the configuration, so there is no profile to run.
    ExpectErrorLine(result, 1, "device creation failed: out of memory (E_OUTOFMEMORY)", "read out of memory");
}

// A profile of host groups alone needs no display adapter: whatever discovery met, nothing is said
// of adapters, discovery is not asked again, no software adapter is taken, and the run succeeds.
TEST_F(HostSide, AHostOnlyProfileIsSilentAboutAdapters) {
    const std::string nowhere = (Work.Path() / "no-such-driver.json").string();
    const auto probes = Work.Path() / "probes.log";
    struct Case {
        const char* What;
        std::vector<std::string> Arguments;
        Environment Extra;
    };
    const std::vector<std::string> quick = {Fixture("Profiles.xml").string()}, host = {"--profile", "Host"};
    // Mostly the same conditions as in the test above, some of which ended with status 1 there.
    // With no adapter group in the profile, every row must end with 0.
    const Case cases[] = {
        {"no Vulkan driver", quick, {{"VK_ICD_FILENAMES", nowhere}}},
        {"devices listed, none kept", quick, {{"QRV_FAKE_VULKAN_DEVICES", "2"}}},
        {"device creation out of memory", quick,
         {{"QRV_FAKE_SOFTWARE_ADAPTER", "Fake Rasteriser"}, {"QRV_FAKE_SOFTWARE_READ", "8007000e"}}},
        {"only a software adapter", quick, {{"QRV_FAKE_SOFTWARE_ADAPTER", "Fake Rasteriser"}}},
        {"software fallback", {"--software-fallback", quick[0]}, {{"QRV_FAKE_SOFTWARE_ADAPTER", "Fake Rasteriser"}}},
        {"the built-in Host profile", host, {{"VK_ICD_FILENAMES", nowhere}}},
    };
    for (const Case& c : cases) {
        for (const bool quiet : {false, true}) {
            SCOPED_TRACE(std::string(c.What) + (quiet ? ", --quiet" : ""));
            // Removed before each run, so that whatever the log holds afterwards was written by
            // that run.
            std::filesystem::remove(probes);
            std::vector<std::string> arguments = c.Arguments;
            // Goes in front, where it cannot come between an option such as --profile and its
            // value.
            if (quiet) arguments.insert(arguments.begin(), "--quiet");
            Environment extra = c.Extra;
            extra.emplace_back("QRV_FAKE_PROBE_LOG", probes.string());
            const CommandResult result = Run(arguments, extra);
            EXPECT_EQ(result.ExitStatus, 0) << result.Err;
            // Counts the bare word, so a message about adapters in any wording fails here.
            EXPECT_EQ(Count(result.Err, "adapter"), 0u) << result.Err;
            EXPECT_EQ(result.Out.find("Fake Rasteriser"), std::string::npos) << "no software adapter taken\n" << result.Out;
            EXPECT_EQ(ReadFile(probes), "");
            // The built-in Host row expects "Profile Quick" too, because the fake's report is
            // canned and does not follow the profile asked for.
            if (quiet) EXPECT_EQ(result.Err, "");
            else EXPECT_NE(result.Out.find("Profile Quick: Medium (mask 0x00000003)"), std::string::npos) << result.Out;
        }
    }
}

// Short of address space, the loader cannot map a driver and lists nothing: the driver is named
// and the run fails, where a driver that maps changes nothing. A run that takes software adapters
// already asked discovery everything, so the driver is not asked a second time.
TEST_F(HostSide, ADriverThatCannotBeMappedIsNamed) {
#ifdef QRV_TEST_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve far more address space than the limit leaves";
#endif
    const auto manifest = Work.Path() / "big-driver.json";
    // A minimal driver manifest for the Vulkan loader. The path goes in as it is, so it must hold
    // no quote or backslash, which JSON would need escaped.
    WriteFile(manifest, std::string("{\"file_format_version\": \"1.0.0\", \"ICD\": {\"library_path\": \"") + QRV_FAKE_DRIVER +
                            "\", \"api_version\": \"1.0.0\"}}");
    const Environment driver = {{"VK_ICD_FILENAMES", manifest.string()}};
    // The limit is in KiB, so about 390 MiB. It is set in the shell that starts the command and
    // leaves the test itself unlimited. It must leave room for the command and the fake library
    // but not for the driver.
    CommandResult result = RunAfter("ulimit -v 400000", AdapterRun, driver);
    EXPECT_EQ(result.ExitStatus, 1) << result.Err;
    // Together with the next check this brackets the reason given for the failed load, whose own
    // text is not compared.
    EXPECT_NE(result.Err.find("qorvane-profile: the Vulkan driver " + std::string(QRV_FAKE_DRIVER) + " cannot be loaded: "),
              std::string::npos)
        << result.Err;
    EXPECT_NE(result.Err.find("(the process is short of memory or address space); adapter groups will report no adapter\n"),
              std::string::npos)
        << result.Err;

    // The same manifest without the limit: the driver maps, nothing is said of it and the status
    // is 0, which shows that the limit caused the failure above.
    result = Run(AdapterRun, driver);
    EXPECT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_NE(result.Err.find("qorvane-profile: no usable display adapter found;"), std::string::npos) << result.Err;

    const auto probes = Work.Path() / "probes.log";
    for (const bool software : {false, true}) {
        std::filesystem::remove(probes);
        std::vector<std::string> run = AdapterRun;
        if (software) run.insert(run.begin(), "--software-adapters");
        result = Run(run, {{"QRV_FAKE_VULKAN_DEVICES", "2"}, {"QRV_FAKE_PROBE_LOG", probes.string()}});
        EXPECT_EQ(result.ExitStatus, 1) << result.Err;
        EXPECT_NE(result.Err.find("the Vulkan loader lists 2 display adapters, but none could be used"), std::string::npos)
            << result.Err;
        // "probe\n" once means that discovery was asked one more time to find the cause; with
        // software adapters already taken the log must stay empty.
        EXPECT_EQ(ReadFile(probes), software ? "" : "probe\n") << "software adapters taken: " << software;
    }
}

// --cached answers from its store exactly while the identity text, the configuration, the profile,
// the library's file version and the run settings are those it was stored with; any change
// profiles again, says which, and stores anew. One row per launch, in order, on one store.
TEST_F(HostSide, CachedAnswersUntilSomethingChanges) {
    const std::filesystem::path configuration = Work.Path() / "profiles.xml", changed = Work.Path() / "changed.xml";
    std::filesystem::copy_file(Fixture("Profiles.xml"), configuration);
    // The added XML comment alters the bytes but not the profiles. A launch below must still say
    // that the configuration changed.
    WriteFile(changed, ReadFile(configuration) + "<!-- new thresholds -->\n");
    // The library's file version is what follows ".so." in its file's name.
    const std::filesystem::path newer = Work.Path() / "libqorvane.so.9.9.9";
    std::filesystem::copy_file(QRV_FAKE_LIBRARY, newer);
    // a and b differ in the driver version alone, so the message about the change has to pick out
    // that line, without its leading spaces.
    const std::string a = "SystemInfo:\n     Processor Name: A\n             Adapter#: 0\n       Driver Version: 1\n";
    const std::string b = "SystemInfo:\n     Processor Name: A\n             Adapter#: 0\n       Driver Version: 2\n";
    // Says is a fragment of standard error: for a stored answer why it was good enough, otherwise
    // what made the command profile again or refuse.
    struct Launch {
        std::vector<std::string> Arguments;
        Environment Extra;
        int Status;
        bool FromStore;
        const char* Says;
    };
    const std::string config = configuration.string(), other = changed.string();
    // Each "was" depends on what earlier rows stored, so moving a row changes what later ones must
    // say. For example, the row with mask 1 stores a result below High; the next sets no mask yet
    // ends with 3, which can only come from the store. In the --repeat rows the runs give 3, 3 and
    // 1, and the later --fail-below High passes, so the last run alone did not decide what was
    // stored.
    const std::vector<Launch> launches = {
        {{"--cached", "--profile", "Quick", config}, {{"QRV_FAKE_IDENTITY", a}}, 0, false, "no stored result in "},
        {{"--cached", "--profile", "Quick", config}, {{"QRV_FAKE_IDENTITY", a}}, 0, true, "nothing changed since it was stored"},
        {{"--cached", "--profile", "quick", config}, {{"QRV_FAKE_IDENTITY", a}}, 0, true, "nothing changed"},
        {{"--cached", "--profile", "Quick", config}, {{"QRV_FAKE_IDENTITY", b}}, 0, false,
         "the adapter line changed: \"Driver Version: 2\", was \"Driver Version: 1\" (--cached: profiling again)"},
        {{"--cached", "--profile", "Quick", config}, {{"QRV_FAKE_IDENTITY", b}}, 0, true, "nothing changed"},
        {{"--cached", "--profile", "Quick", other}, {{"QRV_FAKE_IDENTITY", b}}, 0, false, "the configuration changed"},
        {{"--cached", "--profile", "Storage & More", other}, {{"QRV_FAKE_IDENTITY", b}}, 0, false,
         "the profile changed: Storage & More, was Quick"},
        {{"--cached", "--profile", "Storage & More", other}, {{"QRV_FAKE_IDENTITY", b}, {"QRV_LIBRARY", newer.string()}}, 0,
         false, "the library changed: version 9.9.9, was unknown"},
        {{"--cached", "--profile", "Storage & More", other}, {{"QRV_FAKE_IDENTITY", b}, {"QRV_LIBRARY", newer.string()}}, 0,
         true, "nothing changed"},
        // A failed run stores nothing: the stored result stays.
        {{"--cached", "--profile", "Storage & More", other}, {{"QRV_FAKE_IDENTITY", a}, {"QRV_FAKE_RUN", "80004005"},
          {"QRV_LIBRARY", newer.string()}}, 1, false, "the adapter line changed"},
        {{"--cached", "--profile", "Storage & More", other}, {{"QRV_FAKE_IDENTITY", b}, {"QRV_LIBRARY", newer.string()}}, 0,
         true, "nothing changed"},
        // The stored mask meets --fail-below like a run's.
        {{"--cached", "--profile", "Quick", config}, {{"QRV_FAKE_IDENTITY", b}, {"QRV_FAKE_MASK", "1"}}, 0, false,
         "the profile changed: Quick, was Storage & More"},
        {{"--cached", "--fail-below", "High", "--profile", "Quick", config}, {{"QRV_FAKE_IDENTITY", b}}, 3, true,
         "(--fail-below): exit status 3"},
        // What the run is asked beyond its profile changes the answer too: the result's name, the
        // adapters that take part.
        {{"--cached", "--highest-only", "--profile", "Quick", config}, {{"QRV_FAKE_IDENTITY", b}}, 0, false,
         "the run settings changed: 1 run, highest result only, was 1 run (--cached: profiling again)"},
        {{"--cached", "--highest-only", "--profile", "Quick", config}, {{"QRV_FAKE_IDENTITY", b}}, 0, true, "nothing changed"},
        {{"--cached", "--exclude", "0x1:0x2", "--exclude", "3", "--profile", "Quick", config}, {{"QRV_FAKE_IDENTITY", b}}, 0,
         false, "the run settings changed: 1 run, adapters left out: 0x1:0x00000002 0x0:0x00000003, was 1 run, highest "
                "result only (--cached: profiling again)"},
        // With --repeat the result judged over the runs is stored (the last run's is below High),
        // and the number of runs is a setting.
        {{"--cached", "--repeat", "3", "--profile", "Quick", config}, {{"QRV_FAKE_IDENTITY", b}, {"QRV_FAKE_MASKS", "3,3,1"}}, 0,
         false, "the run settings changed: 3 runs, was 1 run, adapters left out"},
        {{"--cached", "--repeat", "3", "--fail-below", "High", "--profile", "Quick", config}, {{"QRV_FAKE_IDENTITY", b}}, 0,
         true, "nothing changed since it was stored (--cached; the result judged over 3 runs)"},
        {{"--cached", "--profile", "Quick", config}, {{"QRV_FAKE_IDENTITY", b}, {"QRV_FAKE_MASK", "1"}}, 0, false,
         "the run settings changed: 1 run, was 3 runs"},
        {{"--cached", "--json", "out.json", config}, {}, 2, false, "--cached answers with the stored result alone"},
    };
    // A stored answer is recognised by its start and its length: 30 characters up to the mask's
    // last digit, then that digit, the bracket and the newline make 33. More output than this one
    // line means a fresh run.
    for (size_t i = 0; i < launches.size(); ++i) {
        const Launch& launch = launches[i];
        const CommandResult result = Run(launch.Arguments, launch.Extra);
        SCOPED_TRACE("launch " + std::to_string(i + 1) + ": " + result.Err);
        EXPECT_EQ(result.ExitStatus, launch.Status);
        EXPECT_NE(result.Err.find(launch.Says), std::string::npos);
        // From the store: the one result line on standard output.
        EXPECT_EQ(result.Out.rfind("Result: Medium (mask 0x0000000", 0) == 0 && result.Out.size() == 33, launch.FromStore)
            << result.Out;
        // Leaves out refused arguments, status 2, and answers from the store. Of the launches that
        // did profile, just the successful ones may say that they stored something.
        if (launch.Status < 2 && !launch.FromStore) {
            EXPECT_EQ(result.Err.find("stored the result in ") != std::string::npos, launch.Status == 0);
        }
    }
    // Holds the last successful fresh launch, the one with mask 1 and a single run; the launch
    // after it was refused for its arguments and must leave the store as it was.
    const std::string store = ReadFile(Cache / "qorvane" / "cached-result.txt");
    EXPECT_EQ(store.rfind("Qorvane result store 2\nResult: Medium\nMask: 0x00000001\nProfile: Quick\nLibrary: unknown", 0),
              0u) << store;
    EXPECT_NE(store.find("\nSettings: 1 run\nConfiguration: fnv1a64:"), std::string::npos) << store;
    // The identity text comes last in the store and is kept exactly, line breaks included, so the
    // file must end with b.
    EXPECT_EQ(store.substr(store.size() - b.size()), b);
}
