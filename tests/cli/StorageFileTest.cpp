// The storage test file the command keeps in the cache: made once however many runs start at
// the same moment, and really on disk when it is measured.
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <thread>
#include <vector>

#include "FakeHost.h"

using namespace CliTest;

namespace {

class CacheFile : public FakeHost {
protected:
    // Allocated bytes below the size: a sparse file, or this file system cannot tell.
    static bool IsSparse(const std::filesystem::path& path) {
        struct stat info{};
        return stat(path.c_str(), &info) == 0 && info.st_blocks * 512 < info.st_size;
    }
    // A file of `bytes` that is one hole; false where the file system allocates it anyway.
    static bool MakeSparse(const std::filesystem::path& path, uintmax_t bytes) {
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path, "");
        std::filesystem::resize_file(path, bytes);
        return IsSparse(path);
    }
};

}  // namespace

// Sixteen first runs at once: every one succeeds, and the cache holds one whole file.
TEST_F(CacheFile, ConcurrentFirstRunsAllSucceed) {
    constexpr int Runs = 16;
    const Environment size = {{"QRV_STORAGE_FILE_BYTES", std::to_string(4u << 20)}};
    std::vector<CommandResult> results(Runs);
    std::vector<std::thread> threads;
    for (int i = 0; i < Runs; ++i)
        threads.emplace_back([&, i] { results[i] = RunCommand(CommandCopy.string(), StorageRun, Cache, FakeEnvironment(size)); });
    for (std::thread& thread : threads) thread.join();
    size_t created = 0;
    for (const CommandResult& result : results) {
        EXPECT_EQ(result.ExitStatus, 0) << result.Err;
        created += Count(result.Err, "created the storage test file");
    }
    EXPECT_GE(created, 1u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(StorageFile().parent_path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"StorageSpeedTestFile.bin"}) << "no partial file left";
    EXPECT_EQ(std::filesystem::file_size(StorageFile()), 4u << 20);
    EXPECT_FALSE(IsSparse(StorageFile()));
    EXPECT_NE(ReadFile(StorageFile()).find_first_not_of('\0'), std::string::npos);
}

// A cache file with holes would be measured as memory, not storage: it is made again, saying so.
TEST_F(CacheFile, ASparseCacheFileIsRebuilt) {
    if (!MakeSparse(StorageFile(), 65536)) GTEST_SKIP() << "this file system allocates a file that is never written";
    const CommandResult result = Run(StorageRun);
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    EXPECT_EQ(Count(result.Err, "sparse"), 1u) << result.Err;
    EXPECT_NE(result.Err.find("qorvane-profile: the storage test file " + StorageFile().string() +
                              " was sparse (0 of 65536 bytes on disk); made it again\n"),
              std::string::npos)
        << result.Err;
    EXPECT_FALSE(IsSparse(StorageFile()));
    EXPECT_EQ(std::filesystem::file_size(StorageFile()), 65536u);
}

// A file the configuration names is the host's own: measured as it is, with a warning that
// stays with the results.
TEST_F(CacheFile, ASparseConfiguredFileIsMeasuredWithAWarning) {
    const auto file = Work.Path() / "mine.bin";
    if (!MakeSparse(file, 256u << 20)) GTEST_SKIP() << "this file system allocates a file that is never written";
    const std::string document =
        "<R><PropertyGroup><StorageSpeedTestFile>" + file.string() +
        "</StorageSpeedTestFile></PropertyGroup><Profile Name='S'><Group Type='System'><Tests><Test Name='StorageSpeed' "
        "Min='1'/></Tests></Group></Profile></R>";
    const auto json = Work.Path() / "r.json";
    const CommandResult result = Run({"--json", json.string(), "-"}, {}, document);
    ASSERT_EQ(result.ExitStatus, 0) << result.Err;
    const std::string warning = "the storage test file " + file.string() +
                                " is sparse (0 of 268435456 bytes on disk): its reads measure memory, not storage";
    EXPECT_NE(result.Err.find("qorvane-profile: warning: " + warning + "\n"), std::string::npos) << result.Err;
    const std::string text = ReadFile(json);
    EXPECT_NE(text.find("\"" + warning + "\"", text.find("\"warnings\": [")), std::string::npos) << text;
    EXPECT_EQ(Documents().size(), 1u) << "the host's file is used as it is";
}
