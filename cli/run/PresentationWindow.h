// The window a profiling context presents its frames to. On Windows this command makes one of
// its own, never shown: a context without a window gets a composition swap chain, which wine
// does not implement. On Linux the library presents offscreen and no window is made.
// windows/PresentationWindow.cpp and linux/PresentationWindow.cpp hold the platform halves.
#pragma once

#include <cstdint>

namespace QorvaneCli {

class PresentationWindow {
public:
    PresentationWindow() = default;
    ~PresentationWindow();
    PresentationWindow(const PresentationWindow&) = delete;
    PresentationWindow& operator=(const PresentationWindow&) = delete;

    // The handle for ContextDesc::WindowHandle, making the window on first use; 0 where there
    // is none (Linux, or a window the system refused), and the library then does without.
    uint64_t Handle();

private:
    void* Window = nullptr;
};

}  // namespace QorvaneCli
