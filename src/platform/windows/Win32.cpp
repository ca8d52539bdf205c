#include "platform/windows/Win32.h"

namespace QRVNativeInternal::Platform {

HRESULT FailureFromWin32(uint32_t error) {
    return error == ERROR_SUCCESS ? E_FAIL : HRESULT_FROM_WIN32(error);
}

HRESULT LastErrorStatus() { return FailureFromWin32(GetLastError()); }

FARPROC SystemLibraryProcedure(const wchar_t* library, const char* procedure) {
    // Deliberately never freed; LoadLibraryExW counts the references of repeated loads.
    HMODULE module = LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module ? GetProcAddress(module, procedure) : nullptr;
}

}  // namespace QRVNativeInternal::Platform
