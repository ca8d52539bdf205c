#include "support/LibraryLoader.h"

#include <windows.h>

namespace QRVNativeInternal::Testing {

void* OpenLibrary(const char* path) {
    // A full path, with the library's own directory searched for its dependencies.
    return LoadLibraryExA(path ? path : "qorvane.dll", nullptr,
                          LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
}

void* FindSymbol(void* library, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

bool CloseLibrary(void* library) { return FreeLibrary(static_cast<HMODULE>(library)) != 0; }

std::string LibraryError() { return "LoadLibraryExA failed with error " + std::to_string(GetLastError()); }

}  // namespace QRVNativeInternal::Testing
