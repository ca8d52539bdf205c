// Windows half of the outputs: what a path names, and a file replaced whole.
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "export/OutputFile.h"

namespace QorvaneCli {

namespace {

// Tells what an output path names and writes a file by way of a temporary one. IdentifyPath keys
// an existing file by volume and index, and a missing one by its parent directory's key plus its
// lower-case name, so different spellings of a path can be compared before the file exists.
// ReplaceFileWhole fills a temporary file in the target's directory and then moves it over the
// target, so a failed write leaves the earlier file as it was.
void Split(const std::string& path, std::string& directory, std::string& name) {
    const size_t slash = path.find_last_of("/\\");
    // The separator stays with the directory: "C:\r.xml" gives "C:\", the root, whereas "C:" would
    // mean the current directory of that drive.
    directory = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// The volume and file index of what `path` names (a directory too); false when it cannot be opened.
bool FileKey(const std::string& path, uint64_t& device, uint64_t& node, DWORD& attributes) {
    // Access 0 asks only for information, and full sharing keeps out of the way of other openers;
    // without FILE_FLAG_BACKUP_SEMANTICS a directory could not be opened.
    const HANDLE handle = CreateFileA(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool ok = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    device = info.dwVolumeSerialNumber;
    // The index comes in two 32-bit halves: high 1 and low 2 make 0x100000002.
    node = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    attributes = info.dwFileAttributes;
    return ok;
}

std::string Lower(std::string text) {
    for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return text;
}

std::string WindowsError(DWORD code) {
    char text[256] = {};
    // System messages can contain inserts such as %1; with no arguments to fill them, they must be
    // left unexpanded.
    const DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text,
                                        sizeof text, nullptr);
    std::string message(text, length);
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == '.')) message.pop_back();
    return message.empty() ? "Windows error " + std::to_string(code) : message;
}

}  // namespace

PathIdentity IdentifyPath(const std::string& path) {
    PathIdentity identity;
    DWORD attributes = 0;
    if (FileKey(path, identity.Device, identity.Node, attributes)) {
        const DWORD type = GetFileAttributesA(path.c_str());
        identity.Type = (attributes & FILE_ATTRIBUTE_DIRECTORY) ? PathIdentity::Kind::Directory : PathIdentity::Kind::Regular;
        // A path that opens but has no file attributes is taken for a device.
        if (type == INVALID_FILE_ATTRIBUTES) identity.Type = PathIdentity::Kind::Device;
        return identity;
    }
    const std::string lower = Lower(path);
    if (lower == "nul" || lower == "con" || lower.rfind("\\\\.\\", 0) == 0) {
        identity.Type = PathIdentity::Kind::Device;
        return identity;
    }
    std::string directory;
    Split(path, directory, identity.Name);
    identity.Name = Lower(identity.Name);  // names differ by more than letter case
    // A path ending in a separator has an empty name and fails here, as does one whose parent is
    // missing or not a directory.
    if (identity.Name.empty() || !FileKey(directory, identity.Device, identity.Node, attributes) ||
        !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        identity.Error = ENOENT;
        return identity;
    }
    identity.Type = PathIdentity::Kind::Missing;
    return identity;
}

std::string TemporaryFileProblem(const std::string& path) {
    std::string directory, name;
    Split(path, directory, name);
    char temporary[MAX_PATH + 16];
    // With 0 as the unique number the call creates the file, which proves that the directory
    // accepts new files; it is deleted again at once.
    if (GetTempFileNameA(directory.c_str(), "qrv", 0, temporary) == 0) return WindowsError(GetLastError());
    DeleteFileA(temporary);
    return {};
}

bool ReplaceFileWhole(const std::string& path, const std::string& bytes, std::string& error) {
    std::string directory, name;
    Split(path, directory, name);
    char temporary[MAX_PATH + 16];
    if (GetTempFileNameA(directory.c_str(), "qrv", 0, temporary) == 0) {
        error = "cannot write '" + path + "': " + WindowsError(GetLastError());
        return false;
    }
    std::FILE* file = std::fopen(temporary, "wb");
    bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
    const int number = errno;
    // Closing can report a late write error, and the file must be closed before it can be moved or
    // deleted.
    if (file && std::fclose(file) != 0) ok = false;
    if (!ok) {
        DeleteFileA(temporary);
        error = "cannot write '" + path + "': " + std::strerror(number);
        return false;
    }
    // The temporary file lies in the same directory, so the move is a rename within one volume.
    if (!MoveFileExA(temporary, path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = "cannot write '" + path + "': " + WindowsError(GetLastError());
        DeleteFileA(temporary);
        return false;
    }
    return true;
}

}  // namespace QorvaneCli
