// Windows half of the presentation window: a hidden window of the command's own for each context.
#include <windows.h>

#include <cstdint>

#include "run/PresentationWindow.h"

namespace QorvaneCli {

namespace {

constexpr const wchar_t* WindowClassName = L"QorvaneProfileWindow";

}  // namespace

PresentationWindow::~PresentationWindow() {
    if (Window != nullptr) DestroyWindow(static_cast<HWND>(Window));
}

uint64_t PresentationWindow::Handle() {
    if (Window == nullptr) {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = instance;
        windowClass.lpszClassName = WindowClassName;
        RegisterClassW(&windowClass);  // a second window finds the class already registered
        // Never shown (no WS_VISIBLE, no ShowWindow): the swap chain only needs a window to own it.
        Window = CreateWindowExW(0, WindowClassName, L"qorvane-profile", WS_OVERLAPPEDWINDOW, 0, 0, 1024, 1024, nullptr,
                                 nullptr, instance, nullptr);
    }
    return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(Window));
}

}  // namespace QorvaneCli
