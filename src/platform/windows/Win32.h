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

// A kernel handle closed with CloseHandle; both null and INVALID_HANDLE_VALUE mean "none".
class ScopedHandle {
public:
    ScopedHandle() = default;
    explicit ScopedHandle(HANDLE handle) : Handle(handle) {}
    ~ScopedHandle() { Reset(); }
    ScopedHandle(const ScopedHandle&) = delete;
    ScopedHandle& operator=(const ScopedHandle&) = delete;
    ScopedHandle(ScopedHandle&& other) noexcept : Handle(std::exchange(other.Handle, nullptr)) {}
    ScopedHandle& operator=(ScopedHandle&& other) noexcept {
        if (this != &other) {
            Reset();
            Handle = std::exchange(other.Handle, nullptr);
        }
        return *this;
    }
    HANDLE Get() const { return Handle; }
    bool Valid() const { return Handle != nullptr && Handle != INVALID_HANDLE_VALUE; }
    void Reset() {
        if (Valid()) CloseHandle(Handle);
        Handle = nullptr;
    }

private:
    HANDLE Handle = nullptr;
};

// A reference to a loaded module, released with FreeLibrary.
class ScopedModule {
public:
    ScopedModule() = default;
    explicit ScopedModule(HMODULE module) : Module(module) {}
    ~ScopedModule() { Reset(); }
    ScopedModule(const ScopedModule&) = delete;
    ScopedModule& operator=(const ScopedModule&) = delete;
    ScopedModule(ScopedModule&& other) noexcept : Module(std::exchange(other.Module, nullptr)) {}
    ScopedModule& operator=(ScopedModule&& other) noexcept {
        if (this != &other) {
            Reset();
            Module = std::exchange(other.Module, nullptr);
        }
        return *this;
    }
    HMODULE Get() const { return Module; }
    explicit operator bool() const { return Module != nullptr; }
    void Reset() {
        if (Module) FreeLibrary(Module);
        Module = nullptr;
    }

private:
    HMODULE Module = nullptr;
};

// An entry point of a library from the system directory only (never the application's directory
// or the current one), loaded once and kept for the life of the process: objects it creates, such
// as blobs handed to the host, may outlive any one of our calls. Null when it cannot be found.
FARPROC SystemLibraryProcedure(const wchar_t* library, const char* procedure);

template <typename Function>
Function SystemProcedure(const wchar_t* library, const char* procedure) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(SystemLibraryProcedure(library, procedure)));
}

}  // namespace QRVNativeInternal::Platform
