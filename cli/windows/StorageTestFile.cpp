// Windows half of the storage test file: made once in the user's local application data.
#include <windows.h>

#include <cstdlib>
#include <vector>

#include "run/StorageTestFile.h"

namespace QorvaneCli {

namespace {

class ScopedHandle {
public:
    explicit ScopedHandle(HANDLE handle) : Handle(handle) {}
    ~ScopedHandle() {
        if (Handle != INVALID_HANDLE_VALUE) CloseHandle(Handle);
    }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    HANDLE Get() const { return Handle; }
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

std::string WindowsError(const std::string& what) { return what + " (Windows error " + std::to_string(GetLastError()) + ")"; }

bool WriteRandomFile(const std::wstring& partial, const std::wstring& final, uint64_t bytes, std::string& error) {
    DeleteFileW(partial.c_str());
    ScopedHandle file(CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        error = WindowsError("cannot create the storage test file");
        return false;
    }
    LARGE_INTEGER counter{};
    QueryPerformanceCounter(&counter);
    uint64_t state = static_cast<uint64_t>(counter.QuadPart) ^ (static_cast<uint64_t>(GetCurrentProcessId()) << 32);
    std::vector<unsigned char> block(1 << 20);
    for (uint64_t left = bytes; left > 0;) {
        const DWORD size = static_cast<DWORD>(left < block.size() ? left : block.size());
        FillRandom(state, block.data(), size);
        DWORD written = 0;
        if (!WriteFile(file.Get(), block.data(), size, &written, nullptr) || written != size) {
            error = WindowsError("cannot write the storage test file");
            file.Close();
            DeleteFileW(partial.c_str());
            return false;
        }
        left -= size;
    }
    if (!FlushFileBuffers(file.Get()) || !file.Close() ||
        !MoveFileExW(partial.c_str(), final.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = WindowsError("cannot write the storage test file");
        DeleteFileW(partial.c_str());
        return false;
    }
    return true;
}

}  // namespace

const char* StorageTestFileAlternatives() {
    return "a StorageSpeedTestFile property in the configuration, or LOCALAPPDATA set to another directory, "
           "avoids this";
}

bool EnsureStorageTestFile(uint64_t bytes, std::string& path, bool& created, std::string& error) {
    created = false;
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
    const DWORD directoryAttributes = GetFileAttributesW(directory.c_str());
    if (directoryAttributes == INVALID_FILE_ATTRIBUTES || !(directoryAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (directoryAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = Narrow(directory) + " is not a plain directory; refusing to use it";
        return false;
    }
    const std::wstring final = directory + L"\\StorageSpeedTestFile.bin";
    path = Narrow(final);
    WIN32_FILE_ATTRIBUTE_DATA info{};
    if (GetFileAttributesExW(final.c_str(), GetFileExInfoStandard, &info)) {
        if (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) {
            error = path + " is not a regular file; refusing to use it";
            return false;
        }
        const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
        if (size == bytes) return true;
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        error = WindowsError("cannot examine " + path);
        return false;
    }
    if (!WriteRandomFile(final + L".partial", final, bytes, error)) return false;
    created = true;
    return true;
}

}  // namespace QorvaneCli
