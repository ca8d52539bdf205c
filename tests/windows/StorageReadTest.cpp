// The storage instrument through the overlapped, unbuffered Windows path.
#include <gtest/gtest.h>

#include <windows.h>

#include <array>
#include <filesystem>
#include <new>

#include "host/HDDAnalyser.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;
namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMiB = 1048576;

// Sets the size by moving the end of the file, without writing any data, so 128 MiB (134217728
// bytes) needs no buffer here. An existing file is replaced, size 0 gives an empty file, and the
// handle is closed whether or not sizing worked.
bool MakeFile(const fs::path& path, uint64_t size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(size);
    const bool ok = SetFilePointerEx(file, end, nullptr, FILE_BEGIN) && SetEndOfFile(file);
    CloseHandle(file);
    return ok;
}

// The scratch files are made once and shared by the suite, while the context, run record and test
// spec are new for each test.
class WindowsStorage : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wchar_t base[MAX_PATH + 1] = {};
        ASSERT_NE(GetTempPathW(MAX_PATH + 1, base), 0u);
        Scratch = fs::path(base) / ("qrv-storage-" + std::to_string(GetCurrentProcessId()));
        fs::create_directories(Scratch);
        ASSERT_TRUE(MakeFile(Scratch / "128MiB", 128 * kMiB));
        ASSERT_TRUE(MakeFile(Scratch / "127MiB", 127 * kMiB));
        ASSERT_TRUE(MakeFile(Scratch / "empty", 0));
    }
    static void TearDownTestSuite() {
        // The error_code overload keeps a file that cannot be removed from throwing out of the
        // teardown.
        std::error_code ignored;
        fs::remove_all(Scratch, ignored);
    }

    WindowsStorage() {
        Context.BuildInstrumentTables();
        // The context keeps the address of Run, so RunWith assigns a fresh TestRun into the same
        // object instead of replacing it.
        Context.Cursor.CurrentTestRun = &Run;
        Test.Name = u"StorageSpeed";
    }

    HRESULT RunWith(HDDAnalyser& instrument, const std::wstring& path, double& value) {
        // Copying by iterators keeps an embedded NUL, which a copy from c_str() would cut off; the
        // NUL row below depends on it.
        Context.Configuration.Properties[u"StorageSpeedTestFile"] = WideText(path.begin(), path.end());
        Run = TestRun();
        value = 0.0;
        return instrument.Run(Context, Test, value);
    }

    // Holds after success and failure alike: the file is closed, no read is pending and the
    // request list is empty, so the same instrument can run again.
    static void ExpectReleased(const HDDAnalyser& instrument, const std::string& label) {
        EXPECT_FALSE(instrument.File.IsOpen()) << label;
        EXPECT_EQ(instrument.File.ReadsInFlight(), 0u) << label;
        EXPECT_TRUE(instrument.Requests.empty()) << label;
    }

    static inline fs::path Scratch;
    QRVContext Context;
    TestRun Run;
    TestSpec Test;
};

TEST_F(WindowsStorage, ReadsA128MiBFileInFourPasses) {
    HDDAnalyser instrument;
    double value = 0.0;
    ASSERT_EQ(RunWith(instrument, (Scratch / "128MiB").wstring(), value), S_OK) << ToUtf8(Run.Description);
    EXPECT_GT(value, 0.0);
    ASSERT_EQ(Run.Samples.size(), 4u) << "the warm-up pass is recorded too";
    for (const Sample& sample : Run.Samples) {
        EXPECT_GT(sample.Duration, 0.0);
        EXPECT_GT(sample.Value, 0.0);
    }
    ExpectReleased(instrument, "after a good run");
}

TEST_F(WindowsStorage, BadInputFailsWithAReasonAndLeavesNothingBehind) {
    // A pipe with a server, so that opening it succeeds and only its type is refused.
    const std::wstring pipeName = L"\\\\.\\pipe\\qrv-storage-" + std::to_wstring(GetCurrentProcessId());
    HANDLE pipe = CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 4096, 4096, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);

    struct Row {
        const char* Label;
        std::wstring Path;
        const char16_t* Reason;
        size_t Samples;
    };
    // Samples is the count left behind by the failed run: 0 where the path is refused, 1 for the
    // two regular files that are too short. The NUL row passes its length, 6, because the string
    // would otherwise end after the x.
    const Row rows[] = {
        {"missing file", (Scratch / "missing").wstring(), u"cannot open the file", 0},
        {"directory", Scratch.wstring(), u"Cannot read the storage test file", 0},
        {"named pipe", pipeName, u"not name a regular file", 0},
        {"path with a NUL", std::wstring(L"C:\\x\0y", 6), u"contains a NUL", 0},
        {"empty file", (Scratch / "empty").wstring(), u"at least 128 MiB", 1},
        {"127 MiB file", (Scratch / "127MiB").wstring(), u"at least 128 MiB", 1},
    };
    HDDAnalyser instrument;
    for (const Row& row : rows) {
        double value = 1.0;
        EXPECT_EQ(RunWith(instrument, row.Path, value), E_FAIL) << row.Label;
        EXPECT_EQ(value, 0.0) << row.Label;
        EXPECT_NE(Run.Description.find(row.Reason), WideText::npos) << row.Label << ": " << ToUtf8(Run.Description);
        EXPECT_EQ(Run.Samples.size(), row.Samples) << row.Label;
        ExpectReleased(instrument, row.Label);
    }
    CloseHandle(pipe);

    // The same object still measures afterwards.
    double value = 0.0;
    EXPECT_EQ(RunWith(instrument, (Scratch / "128MiB").wstring(), value), S_OK) << ToUtf8(Run.Description);
}

TEST_F(WindowsStorage, ReaderDrainsSixtyFourReadsInFlight) {
    Platform::UnbufferedReader reader;
    WideText reason;
    const std::wstring path = (Scratch / "128MiB").wstring();
    ASSERT_EQ(reader.Open(WideText(path.begin(), path.end()), Platform::kMaxReadsInFlight, reason), S_OK)
        << ToUtf8(reason);
    // The same alignment has to be passed to the matching operator delete[] at the end.
    constexpr std::align_val_t alignment{Platform::kUnbufferedAlignment};
    std::array<uint8_t*, Platform::kMaxReadsInFlight> buffers{};
    for (uint8_t*& buffer : buffers) buffer = static_cast<uint8_t*>(::operator new[](kMiB, alignment));

    // Each refused call has one thing wrong: first the buffer is off by a byte, then the offset is
    // 512 with a good buffer. Neither may occupy request 0, which the loop below starts.
    EXPECT_EQ(reader.StartRead(0, 0, buffers[0] + 1, kMiB, reason), E_INVALIDARG) << "misaligned buffer";
    EXPECT_EQ(reader.StartRead(0, 512, buffers[0], kMiB, reason), E_INVALIDARG) << "misaligned offset";
    Platform::ReadCompletion completion;
    EXPECT_EQ(reader.WaitAny({}, completion, reason), E_INVALIDARG) << "nothing to wait for";

    // Read id starts at id MiB, so read 3 begins at byte 3145728. The ranges do not overlap and
    // each has its own buffer.
    for (uint32_t id = 0; id < Platform::kMaxReadsInFlight; ++id)
        ASSERT_EQ(reader.StartRead(id, id * kMiB, buffers[id], kMiB, reason), S_OK) << id << ": " << ToUtf8(reason);
    // Offset and buffer are valid, so only the busy request can be the reason. It stays busy until
    // its completion is collected, even if the disk has already finished.
    EXPECT_EQ(reader.StartRead(3, 0, buffers[3], kMiB, reason), E_INVALIDARG) << "request 3 is busy";
    // Request 0 is in flight, but WaitAny wants the full set of pending reads, so a partial list
    // is refused.
    const uint32_t notInFlight[] = {0};
    EXPECT_EQ(reader.WaitAny(notInFlight, completion, reason), E_INVALIDARG) << "not the reads in flight";

    std::array<uint32_t, Platform::kMaxReadsInFlight> ids{};
    for (uint32_t id = 0; id < ids.size(); ++id) ids[id] = id;
    ASSERT_EQ(reader.WaitAny(ids, completion, reason), S_OK) << ToUtf8(reason);
    // Overlapped reads may finish in any order, so only the range of the slot is checked.
    EXPECT_LT(completion.Slot, ids.size());
    EXPECT_EQ(completion.Status, S_OK);
    EXPECT_EQ(completion.Bytes, kMiB);
    EXPECT_EQ(reader.ReadsInFlight(), Platform::kMaxReadsInFlight - 1);

    // Must come before the buffers are freed, since a pending read could still write into them.
    reader.CancelAndDrain();
    EXPECT_EQ(reader.ReadsInFlight(), 0u);
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());
    for (uint8_t* buffer : buffers) ::operator delete[](buffer, alignment);
}

}  // namespace
