// Loads the library the way a host does, by path at run time, on either platform.
#pragma once

#include <string>

namespace QRVNativeInternal::Testing {

void* OpenLibrary(const char* path);
void* FindSymbol(void* library, const char* name);
// Why the last OpenLibrary failed, for the failure message.
std::string LibraryError();

}  // namespace QRVNativeInternal::Testing
