/*
 * Runs the storage speed instrument against real files and checks both its measurements and the
 * way it fails. A scratch directory shared by the suite holds sparse files of 128 MiB, 127 MiB and
 * no bytes; without a suitable directory the tests are skipped, or fail under CI. A test sets the
 * path property and usually calls RunInstrument, which resets the shared Run and guards the call
 * with a Watchdog. It then reads the value, the samples and the Description, and ExpectReleased
 * checks that the file is closed and no request is left over.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <thread>

#include "framework/WeightedAverage.h"
#include "host/HDDAnalyser.h"
#include "interface/QRVContext.h"
#include "support/PublishedRun.h"

using namespace QRVNativeInternal;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = 1048576;
// The f_type that statfs reports for tmpfs; set-up uses it to pass over directories held in
// memory.
constexpr long kTmpfsMagic = 0x01021994;

// Aborts the process when a test takes far too long, so that a read that blocks shows up as a
// failure instead of a hung suite.
class Watchdog {
public:
    explicit Watchdog(const char* what, std::chrono::seconds limit = std::chrono::seconds(30))
        : Thread([this, what, limit] {
              std::unique_lock lock(Mutex);
              // The predicate is checked before waiting and after each wake-up, so a notification
              // sent before this thread got here is not lost and a spurious wake-up does not end
              // the wait.
              if (!Done.wait_for(lock, limit, [this] { return Finished; })) {
                  std::fprintf(stderr, "watchdog: %s did not return within %llds\n", what,
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            // Finished is set under the lock, so the change cannot slip in between the thread's
            // check and its wait. The lock is released before the notify and the join, as the
            // thread needs it to leave.
            std::lock_guard lock(Mutex);
            Finished = true;
        }
        Done.notify_one();
        Thread.join();
    }

private:
    std::mutex Mutex;
    std::condition_variable Done;
    bool Finished = false;
    // Must stay the last member: members are initialised in order of declaration, and the thread
    // uses the mutex, the condition variable and the flag as soon as it starts.
    std::thread Thread;
};

// The count includes the descriptor the iterator itself opens on the directory, so it means
// something only when compared with another call.
size_t OpenDescriptors() {
    size_t count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// A file system without direct reads can refuse the flag at open, so opening is the whole test and
// nothing is read.
bool AcceptsDirectReads(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_DIRECT | O_CLOEXEC);
    if (fd >= 0) ::close(fd);
    return fd >= 0;
}

bool MakeSparseFile(const fs::path& file, uint64_t size) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    // Growing an empty file with ftruncate leaves a hole that reads as zeros, so 128 MiB takes
    // hardly any disk space or time.
    const bool ok = ::ftruncate(fd, static_cast<off_t>(size)) == 0;
    ::close(fd);
    return ok;
}

}  // namespace

// The test files are made once for the suite, in a scratch directory on a disk-backed file
// system that takes unbuffered reads. Sparse files serve: the instrument reads them as any other.
class StorageSpeedTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::vector<fs::path> candidates;
        if (const char* tmp = std::getenv("TMPDIR"); tmp && *tmp) candidates.emplace_back(tmp);
        candidates.emplace_back(QRV_HOST_TEST_SCRATCH);
        candidates.emplace_back("/var/tmp");
        candidates.emplace_back("/tmp");
        // The first directory that passes every step wins. If none does, Scratch stays empty,
        // which is the sign SetUp looks for.
        for (const fs::path& base : candidates) {
            struct statfs info {};
            if (::statfs(base.c_str(), &info) != 0 || info.f_type == kTmpfsMagic) continue;
            // mkdtemp replaces the six X characters in place, so it needs a writable string, and
            // pattern holds the real name afterwards.
            std::string pattern = (base / "qrv-storage-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) continue;
            const fs::path dir = pattern;
            if (MakeSparseFile(dir / "128MiB", 128 * kMiB) && AcceptsDirectReads(dir / "128MiB") &&
                MakeSparseFile(dir / "127MiB", 127 * kMiB) && MakeSparseFile(dir / "empty", 0)) {
                Scratch = dir;
                return;
            }
            // Clears what a candidate left half made before the next one is tried; the error code
            // overload keeps a failed removal from throwing.
            std::error_code ignored;
            fs::remove_all(dir, ignored);
        }
    }

    static void TearDownTestSuite() {
        if (Scratch.empty()) return;
        std::error_code ignored;
        // The file exists only if the test for unreadable files has run; otherwise this call fails
        // and the error is dropped.
        fs::permissions(Scratch / "unreadable", fs::perms::owner_all, ignored);
        fs::remove_all(Scratch, ignored);
        Scratch.clear();
    }

    void SetUp() override {
        if (!Scratch.empty()) return;
        const char* ci = std::getenv("CI");
        // FAIL returns from SetUp, so the skip below is not reached. Under CI a missing directory
        // thus turns the suite red instead of passing over it quietly.
        if (ci && std::string(ci) == "true") FAIL() << "no disk-backed directory accepting O_DIRECT for the test files";
        GTEST_SKIP() << "no disk-backed directory accepting O_DIRECT (tried $TMPDIR, the build tree, /var/tmp, /tmp)";
    }

    StorageSpeedTest() {
        Context.BuildInstrumentTables();
        Context.Cursor.CurrentTestRun = &Run;
        Test.Name = u"StorageSpeed";
    }

    void SetPath(const std::string& path) { Context.Configuration.Properties[u"StorageSpeedTestFile"] = FromUtf8(path); }

    HRESULT RunInstrument(HDDAnalyser& instrument, double& value) {
        // Assigned in place, because Context.Cursor keeps pointing at this member; the Description
        // and samples of the run before are gone.
        Run = TestRun();
        value = 0.0;
        Watchdog watchdog("a storage run");
        return instrument.Run(Context, Test, value);
    }

    // Nothing may stay behind after a run, whatever its outcome.
    static void ExpectReleased(const HDDAnalyser& instrument, const std::string& label) {
        EXPECT_FALSE(instrument.File.IsOpen()) << label;
        EXPECT_EQ(instrument.File.ReadsInFlight(), 0u) << label;
        EXPECT_TRUE(instrument.Requests.empty()) << label;
        EXPECT_TRUE(instrument.FreeRequests.empty()) << label;
    }

    static inline fs::path Scratch;
    QRVContext Context;
    TestRun Run;
    TestSpec Test;
};

TEST_F(StorageSpeedTest, BadInputFailsWithAReasonAndLeavesNothingBehind) {
    // Opening a FIFO for reading normally blocks until a writer comes, and there is none here, so
    // an instrument that simply opened it would be stopped by the Watchdog.
    ASSERT_EQ(::mkfifo((Scratch / "fifo").c_str(), 0600), 0);
    fs::create_symlink(Scratch / "fifo", Scratch / "link-to-fifo");

    // tmpfs took O_DIRECT only from Linux 6.6 on; procfs never does, and its files are regular.
    std::string noDirect = "/proc/version";
    if (fs::is_directory("/dev/shm")) {
        const fs::path shm = fs::path("/dev/shm") / ("qrv-storage-" + std::to_string(::getpid()));
        // The file has the full 128 MiB so that its size cannot be the reason for the failure. If
        // this tmpfs takes direct reads the file is of no use and /proc/version stays the choice.
        if (MakeSparseFile(shm, 128 * kMiB)) {
            if (!AcceptsDirectReads(shm)) noDirect = shm.string();
            else fs::remove(shm);
        }
    }

    struct Row {
        const char* Label;
        bool HasProperty;
        std::string Path;
        const char16_t* Reason;  // a part of the Description
        size_t Samples;
    };
    // The two files that are too small expect one sample where the other rows expect none. The NUL
    // row gives its length, 9 + 1 + 2 = 12, because a plain C string would end at /dev/null; the
    // Description shows the NUL as a question mark.
    const Row rows[] = {
        {"no property", false, "", u"No property StorageSpeedTestFile", 0},
        {"empty path", true, "", u"is empty", 0},
        {"missing file", true, (Scratch / "missing").string(), u"No such file", 0},
        {"directory", true, Scratch.string(), u"a directory", 0},
        {"FIFO", true, (Scratch / "fifo").string(), u"a pipe", 0},
        {"symbolic link to a FIFO", true, (Scratch / "link-to-fifo").string(), u"a pipe", 0},
        {"character device", true, "/dev/zero", u"a character device", 0},
        {"path with a NUL", true, std::string("/dev/null\0/x", 12), u"/dev/null?/x\": the path is empty or contains a NUL", 0},
        {"no O_DIRECT", true, noDirect, u"O_DIRECT", 0},
        {"empty file", true, (Scratch / "empty").string(), u"at least 128 MiB", 1},
        {"127 MiB file", true, (Scratch / "127MiB").string(), u"at least 128 MiB", 1},
    };

    HDDAnalyser instrument;
    // Taken before the first run; one instrument goes through all the rows, so a descriptor leaked
    // by any of them would still count at the end.
    const size_t descriptors = OpenDescriptors();
    for (const Row& row : rows) {
        Context.Configuration.Properties.clear();
        if (row.HasProperty) SetPath(row.Path);
        double value = 1.0;
        EXPECT_EQ(RunInstrument(instrument, value), E_FAIL) << row.Label;
        EXPECT_EQ(value, 0.0) << row.Label;
        EXPECT_NE(Run.Description.find(row.Reason), WideText::npos) << row.Label << ": " << ToUtf8(Run.Description);
        EXPECT_EQ(Run.Samples.size(), row.Samples) << row.Label;
        ExpectReleased(instrument, row.Label);
    }
    EXPECT_EQ(OpenDescriptors(), descriptors);
    // This file lies outside Scratch, so the suite's tear-down would not remove it.
    if (noDirect.starts_with("/dev/shm/")) fs::remove(noDirect);

    // The same object still measures afterwards.
    SetPath((Scratch / "128MiB").string());
    double value = 0.0;
    EXPECT_EQ(RunInstrument(instrument, value), S_OK) << ToUtf8(Run.Description);
    EXPECT_EQ(Run.Samples.size(), 4u);
    EXPECT_GT(value, 0.0);
    ExpectReleased(instrument, "after recovery");
    EXPECT_EQ(OpenDescriptors(), descriptors);
}

// Root reads files whatever their permissions, so as root the run takes the identity of the
// unprivileged user "nobody" (and the scratch directory becomes traversable for it) while it lasts.
class UnprivilegedScope {
public:
    explicit UnprivilegedScope(const fs::path& directory) : Directory(directory) {
        if (::geteuid() != 0) return;
        SavedMode = fs::status(directory).permissions();
        // mkdtemp makes the directory for its owner alone; without the search bit for others the
        // run would fail at the directory and not at the file.
        fs::permissions(directory, SavedMode | fs::perms::others_exec);
        Dropped = ::seteuid(kNobody) == 0;
    }
    ~UnprivilegedScope() {
        // Root comes back first, since the unprivileged user could not change the directory's
        // mode. If the process was not root to begin with, Dropped is false and SavedMode unknown,
        // and nothing is undone.
        if (Dropped && ::seteuid(0) != 0) std::abort();  // the rest of the suite needs root back
        if (SavedMode != fs::perms::unknown) fs::permissions(Directory, SavedMode);
    }
    bool Unprivileged() const { return ::geteuid() != 0; }

private:
    static constexpr uid_t kNobody = 65534;
    fs::path Directory;
    fs::perms SavedMode = fs::perms::unknown;
    bool Dropped = false;
};

TEST_F(StorageSpeedTest, UnreadableFileFails) {
    const fs::path file = Scratch / "unreadable";
    ASSERT_TRUE(MakeSparseFile(file, 128 * kMiB));
    // Permissions go after the file has its full size, so lack of access is the one thing wrong
    // with it.
    fs::permissions(file, fs::perms::none);
    SetPath(file.string());
    HDDAnalyser instrument;
    double value = 1.0;
    {
        UnprivilegedScope scope(Scratch);
        ASSERT_TRUE(scope.Unprivileged()) << "could not run as an unprivileged user";
        EXPECT_EQ(RunInstrument(instrument, value), E_FAIL);
    }
    EXPECT_EQ(value, 0.0);
    EXPECT_NE(Run.Description.find(u"Permission denied"), WideText::npos) << ToUtf8(Run.Description);
    ExpectReleased(instrument, "unreadable");
}

TEST_F(StorageSpeedTest, FullFileGivesFourSamplesAndTheWeightedMeanOfTheLastThree) {
    SetPath((Scratch / "128MiB").string());
    HDDAnalyser instrument;
    double value = 0.0;
    ASSERT_EQ(RunInstrument(instrument, value), S_OK) << ToUtf8(Run.Description);
    ASSERT_EQ(Run.Samples.size(), 4u);
    std::vector<double> counted;
    for (size_t i = 0; i < Run.Samples.size(); ++i) {
        const Sample& sample = Run.Samples[i];
        EXPECT_TRUE(sample.Name.empty() && sample.Parameter.empty()) << "pass " << i;
        EXPECT_GT(sample.Duration, 0.0) << "pass " << i;
        // Value is bytes per second: 134217728 bytes in 0.5 s would give 268435456. The tolerance
        // scales with the value, as a fixed one would not suit both slow and fast disks.
        EXPECT_NEAR(sample.Value, 128.0 * kMiB / sample.Duration, sample.Value * 1e-9) << "pass " << i;
        // The first pass is recorded as a sample but left out of the mean.
        if (i > 0) counted.push_back(sample.Value);
    }
    double expected = 0.0;
    WeightedAverage(counted, expected);
    // Exact equality holds because the same function gets the same numbers in the same order.
    EXPECT_EQ(value, expected);
    EXPECT_TRUE(Run.Description.empty());
    ExpectReleased(instrument, "full file");

    RunProfileRequest request{};
    request.Flags = QRV_REQUEST_FLAG_NO_SAMPLES;
    const Testing::PublishedRun published(Context, request);
    ASSERT_EQ(RunInstrument(instrument, value), S_OK);
    EXPECT_TRUE(Run.Samples.empty());
    EXPECT_GT(value, 0.0);
}

TEST_F(StorageSpeedTest, GroupRunsTheInstrumentAgainAfterAFailureAndCachesTheSuccess) {
    InstrumentGroup& group = Context.SystemGroup;
    double value = 0.0;
    SetPath((Scratch / "127MiB").string());
    EXPECT_EQ(group.RunTest(Context, Test, value), E_FAIL);
    // A failure must leave no entry, or the second RunTest could answer from it instead of
    // measuring the larger file.
    EXPECT_EQ(group.Values.count(u"StorageSpeed"), 0u);

    SetPath((Scratch / "128MiB").string());
    value = 0.0;
    {
        // This call goes through the group and not RunInstrument, so it needs a guard of its own.
        Watchdog watchdog("a storage run through the group");
        EXPECT_EQ(group.RunTest(Context, Test, value), S_OK) << ToUtf8(Run.Description);
    }
    EXPECT_GT(value, 0.0);
    EXPECT_EQ(group.Values.at(u"StorageSpeed"), value);
    ASSERT_EQ(group.Instruments.size(), 1u);
    ExpectReleased(static_cast<const HDDAnalyser&>(*group.Instruments.at(u"StorageSpeed")), "group");
}
