// Loads the library the way a host does, by path at run time, on either platform.
#pragma once

#include <string>

namespace QRVNativeInternal::Testing {

void* OpenLibrary(const char* path);
void* FindSymbol(void* library, const char* name);
// Unloads the library as a host does when it is done with it; false when that failed.
bool CloseLibrary(void* library);
// Why the last OpenLibrary failed, for the failure message.
std::string LibraryError();

}  // namespace QRVNativeInternal::Testing
