// A window that is never shown, for swap chains on Windows (wine has no composition swap chains,
// so a host there must hand the library a window).
#pragma once

#include <windows.h>

#include <cstdint>

namespace QRVNativeInternal::Testing {

class HiddenWindow {
public:
    HiddenWindow() {
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = DefWindowProcA;
        windowClass.hInstance = GetModuleHandleA(nullptr);
        windowClass.lpszClassName = "QorvaneTestWindow";
        RegisterClassA(&windowClass);  // fails harmlessly when another window registered it
        Window = CreateWindowExA(0, "QorvaneTestWindow", "Qorvane test", WS_OVERLAPPEDWINDOW, 0, 0, 1024, 1024,
                                 nullptr, nullptr, windowClass.hInstance, nullptr);
    }
    ~HiddenWindow() {
        if (Window != nullptr) DestroyWindow(Window);
    }
    HiddenWindow(const HiddenWindow&) = delete;
    HiddenWindow& operator=(const HiddenWindow&) = delete;

    // For ContextDesc::WindowHandle; 0 when the window could not be made.
    uint64_t Handle() const { return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Window)); }

private:
    HWND Window = nullptr;
};

}  // namespace QRVNativeInternal::Testing
