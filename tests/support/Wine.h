// Whether a Windows test executable runs on wine rather than Windows. Wine's own XmlLite accepts
// some documents Windows refuses; tests skip exactly those cases there, and say so.
#pragma once

#if defined(_WIN32)
#include <windows.h>
#endif

namespace QRVNativeInternal::Testing {

inline bool RunningUnderWine() {
#if defined(_WIN32)
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

}  // namespace QRVNativeInternal::Testing
