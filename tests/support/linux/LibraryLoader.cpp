/*
 * Opens, searches and closes a shared library through dlopen, with undefined symbols resolved at
 * opening.
 */
#include "support/LibraryLoader.h"

#include <dlfcn.h>

namespace QRVNativeInternal::Testing {

void* OpenLibrary(const char* path) { return dlopen(path ? path : "libqorvane.so", RTLD_NOW | RTLD_LOCAL); }

void* FindSymbol(void* library, const char* name) { return dlsym(library, name); }

bool CloseLibrary(void* library) { return dlclose(library) == 0; }

// Reading the error clears it, so a second call returns an empty text.
std::string LibraryError() {
    const char* error = dlerror();
    return error ? error : "";
}

}  // namespace QRVNativeInternal::Testing
