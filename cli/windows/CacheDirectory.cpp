// Windows half of the command's cache directory: %LOCALAPPDATA%\qorvane.
#include <windows.h>

#include <cstdlib>

#include "run/ResultCache.h"

namespace QorvaneCli {

// %LOCALAPPDATA%\qorvane, in the narrow code page the store's file functions take.
bool CommandCacheDirectory(std::string& directory, std::string& error) {
    const char* localAppData = std::getenv("LOCALAPPDATA");
    if (localAppData == nullptr || *localAppData == 0) {
        error = "no cache directory: LOCALAPPDATA is not set";
        return false;
    }
    directory = std::string(localAppData) + "\\qorvane";
    if (!CreateDirectoryA(directory.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
        error = "cannot create the directory " + directory;
        return false;
    }
    const DWORD attributes = GetFileAttributesA(directory.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
        error = directory + " is not a plain directory; refusing to use it";
        return false;
    }
    return true;
}

}  // namespace QorvaneCli
