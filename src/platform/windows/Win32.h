// Small Windows helpers shared by this platform's services: wide text at the API edge, owned
// handles, the one translation of Win32 error codes, and loading system libraries safely.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "base/HResult.h"
#include "base/Text.h"
#include "base/UniqueHandle.h"

namespace QRVNativeInternal::Platform {

// WCHAR and char16_t are both UTF-16 code units here.
static_assert(sizeof(wchar_t) == sizeof(char16_t));
inline const wchar_t* AsWide(const WideText& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }
inline WideText FromWide(const wchar_t* text) {
    return text ? WideText(reinterpret_cast<const char16_t*>(text)) : WideText();
}
inline WideText FromWide(const wchar_t* text, size_t length) {
    return WideText(reinterpret_cast<const char16_t*>(text), length);
}
// A fixed WCHAR array up to its NUL, or its whole length when it has none.
template <size_t N>
WideText FromWideArray(const wchar_t (&text)[N]) {
    return FromWide(text, std::min(std::wstring_view(text, N).find(L'\0'), N));
}

// The calling thread's last error as an HRESULT; E_FAIL when the call set none.
HRESULT LastErrorStatus();
// A Win32 error as a failing HRESULT, never a success: ERROR_SUCCESS becomes E_FAIL (compare
// HResultFromWin32, which turns 0 into S_OK).
HRESULT FailureFromWin32(uint32_t error);

struct KernelHandleTraits {
    using Type = HANDLE;
    static constexpr Type None = nullptr;
    static bool IsValid(HANDLE handle) { return handle != nullptr && handle != INVALID_HANDLE_VALUE; }
    static void Close(HANDLE handle) { CloseHandle(handle); }
};
// A kernel handle closed with CloseHandle; both null and INVALID_HANDLE_VALUE mean "none".
using ScopedHandle = UniqueHandle<KernelHandleTraits>;

struct ModuleTraits {
    using Type = HMODULE;
    static constexpr Type None = nullptr;
    static bool IsValid(HMODULE module) { return module != nullptr; }
    static void Close(HMODULE module) { FreeLibrary(module); }
};
// A reference to a loaded module, released with FreeLibrary.
using ScopedModule = UniqueHandle<ModuleTraits>;

// An entry point of a library from the system directory only (never the application's directory
// or the current one), loaded once and kept for the life of the process: objects it creates, such
// as blobs handed to the host, may outlive any one of our calls. Null when it cannot be found.
FARPROC SystemLibraryProcedure(const wchar_t* library, const char* procedure);

template <typename Function>
Function SystemProcedure(const wchar_t* library, const char* procedure) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(SystemLibraryProcedure(library, procedure)));
}

}  // namespace QRVNativeInternal::Platform
