// Windows half of the storage test file: made once in the user's local application data.
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "run/StorageTestFile.h"

namespace QorvaneCli {

namespace {

// Provides the random-filled file for the storage test and keeps it in the user's local
// application data for later runs. EnsureStorageTestFile examines the directory and then the file,
// returns early when the size is right and nothing is missing on disk, and otherwise has
// WriteRandomFile fill a partial file and move it into place. SparseText serves both that check
// and SparseFileWarning. Error texts take their code from GetLastError, so the order of calls
// after a failure matters.
class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle) : Handle(handle) {}
    ~ScopedHandle() {
        if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
    }
    // A copy would close the same handle twice.
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    HANDLE Get() const { return Handle; }
    // Reports the result of closing, which the destructor cannot, and marks the handle as gone so
    // that the destructor does not close it again.
    bool Close() {
        const BOOL ok = CloseHandle(Handle);
        Handle = INVALID_HANDLE_VALUE;
        return ok != 0;
    }

private:
    HANDLE Handle;
};

std::string Narrow(const std::wstring& text) {
    if (text.empty()) return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size > 0 ? size : 0), '\0');
    if (size > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size, nullptr, nullptr);
    return out;
}

// The code is read at the time of the call, so clean-up that may change it has to come afterwards.
std::string WindowsError(const std::string& what) { return what + " (Windows error " + std::to_string(GetLastError()) + ")"; }

// Each run writes a partial file of its own; a new file goes in place only when none is there yet,
// so that of runs started together the first to finish wins and the others use its file.
bool WriteRandomFile(const std::wstring& final, uint64_t bytes, bool replace, std::string& error) {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    // Process id and counter make the name differ between runs, and CREATE_NEW below fails rather
    // than write into a file that exists.
    const std::wstring partial = final + L"." + std::to_wstring(GetCurrentProcessId()) + L"." +
                                 std::to_wstring(static_cast<unsigned long long>(now.QuadPart)) + L".partial";
    ScopedHandle file(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        error = WindowsError("cannot create the storage test file");
        return false;
    }
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    // The process id goes into the upper half, so runs that read the same counter value still
    // start from different states.
    uint64_t state = static_cast<uint64_t>(counter.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
    std::vector<unsigned char> block(1 << 20);
    for (uint64_t left = bytes; left > 0;) {
        // The last block may be short: 2621440 bytes are written as 1048576, 1048576 and 524288.
        const DWORD size = static_cast<DWORD>(left < block.size() ? left : block.size());
        // Random bytes give a compressing volume almost nothing to shrink; a compressed file would
        // look sparse to SparseText.
        FillRandom(state, block.data(), size);
        DWORD written = 0;
        if (!WriteFile(file.Get(), block.data(), size, &written, nullptr) || written != size) {
            error = WindowsError("cannot write the storage test file");
            // The file was opened without sharing, so it must be closed before it can be deleted.
            file.Close();
            DeleteFileW(partial.c_str());
            return false;
        }
        left -= size;
    }
    // The data is forced to disk and the handle closed before the move, so the final name does not
    // appear before its contents are written.
    if (!FlushFileBuffers(file.Get()) || !file.Close()) {
        error = WindowsError("cannot write the storage test file");
        DeleteFileW(partial.c_str());
        return false;
    }
    // Without the replace flag the move fails if the name is taken, which is how a run learns that
    // another finished first.
    if (!MoveFileExW(partial.c_str(), final.c_str(), MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0))) {
        const DWORD code = GetLastError();
        DeleteFileW(partial.c_str());
        if (!replace && (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS)) return true;  // another run was first
        // DeleteFileW may have changed the last error, so the move's own code is put back for
        // WindowsError to read.
        SetLastError(code);
        error = WindowsError("cannot put the storage test file in place");
        return false;
    }
    return true;
}

// Bytes on disk below the size: empty, or how many there are.
std::string SparseText(const std::wstring& file, uint64_t size) {
    DWORD high = 0;
    const DWORD low = GetCompressedFileSizeW(file.c_str(), &high);
    // 0xFFFFFFFF is also a possible low half of a real size; only the last error tells the two
    // apart.
    if (low == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) return {};
    const uint64_t allocated = (static_cast<uint64_t>(high) << 32) | low;
    // A file of 1048576 bytes with 65536 allocated gives "65536 of 1048576 bytes on disk".
    return allocated >= size ? std::string() : std::to_string(allocated) + " of " + std::to_string(size) + " bytes on disk";
}

std::wstring Widen(const std::string& text) {
    if (text.empty()) return {};
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<size_t>(size > 0 ? size : 0), L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

}  // namespace

const char* StorageTestFileAlternatives() {
    return "a StorageSpeedTestFile property in the configuration, or LOCALAPPDATA set to another directory, "
           "avoids this";
}

std::string SparseFileWarning(const std::string& path) {
    const std::wstring file = Widen(path);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    // A path that cannot be examined, or is a directory, gives no warning.
    if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &info) || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return {};
    const std::string holes = SparseText(file, (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    return holes.empty() ? std::string()
                         : "the storage test file " + path + " is sparse (" + holes + "): its reads measure memory, not storage";
}

bool EnsureStorageTestFile(uint64_t bytes, std::string& path, bool& created, std::string& rebuilt, std::string& error) {
    // Both results are reset first, so they hold defined values on every early return.
    created = false;
    rebuilt.clear();
    const wchar_t* localAppData = _wgetenv(L"LOCALAPPDATA");
    if (localAppData == nullptr || *localAppData == 0) {
        error = "no cache directory: LOCALAPPDATA is not set";
        return false;
    }
    const std::wstring directory = std::wstring(localAppData) + L"\\qorvane";
    if (!CreateDirectoryW(directory.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = WindowsError("cannot create the directory " + Narrow(directory));
        return false;
    }
    // ERROR_ALREADY_EXISTS also comes back when the name belongs to a file or a link, so what is
    // there is examined before use.
    const DWORD directoryAttributes = GetFileAttributesW(directory.c_str());
    if (directoryAttributes == INVALID_FILE_ATTRIBUTES || !(directoryAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (directoryAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = Narrow(directory) + " is not a plain directory; refusing to use it";
        return false;
    }
    const std::wstring final = directory + L"\\StorageSpeedTestFile.bin";
    path = Narrow(final);
    bool replace = false;
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (GetFileAttributesExW(final.c_str(), GetFileExInfoStandard, &info)) {
        if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
            error = path + " is not a regular file; refusing to use it";
            return false;
        }
        const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        // Holes are looked for only when the size is right; a file of another size is replaced in
        // any case, without a text in rebuilt.
        const std::string holes = size == bytes ? SparseText(final, size) : std::string();
        if (size == bytes && holes.empty()) return true;
        if (!holes.empty()) rebuilt = "the storage test file " + path + " was sparse (" + holes + "); made it again";
        replace = true;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        // Only a missing file leads on to making one; another error, such as denied access, ends
        // here.
        error = WindowsError("cannot examine " + path);
        return false;
    }
    if (!WriteRandomFile(final, bytes, replace, error)) return false;
    // A file replaced for its holes is announced through rebuilt instead, so the two results do
    // not both report it.
    created = rebuilt.empty();
    return true;
}

}  // namespace QorvaneCli
