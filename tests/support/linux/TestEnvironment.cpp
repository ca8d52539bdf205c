// Linked into every test executable: the paths and the environment the suites expect, whether
// they are started by ctest or by hand.
#include <cstdlib>
#include <string>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        setenv("QRV_LIBRARY", QRV_TEST_LIBRARY, 0);
        setenv("QRV_FIXTURES", QRV_TEST_FIXTURES, 0);
        // The Vulkan loader and vkd3d want a private runtime directory: one per user, reused by
        // every test process, and only if it really is ours.
        if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
            const std::string dir = "/tmp/qrv-runtime-" + std::to_string(getuid());
            mkdir(dir.c_str(), 0700);
            struct stat info {};
            if (lstat(dir.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == getuid() &&
                (info.st_mode & 077) == 0)
                setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        }
    }
} environment;

}  // namespace

#if defined(QRV_TEST_SANITIZED)
namespace {

// The Vulkan loader unloads the driver when the last instance goes, before the leak report; the
// driver's allocations then carry no module name and no suppression can be matched to them. Kept
// loaded, they are attributed to the driver and suppressed there (nothing happens where the
// driver is another one). Commands the tests start (qorvane-profile) get the same through their
// environment: the driver preloaded, which the sanitizer accepts when it is told not to insist on
// coming first, and the same suppressions.
struct DriverKeptLoaded {
    DriverKeptLoaded() {
        dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE);
        setenv("LD_PRELOAD", "libvulkan_lvp.so", 0);
        setenv("ASAN_OPTIONS", "verify_asan_link_order=0:" QRV_TEST_ASAN_OPTIONS, 0);
        setenv("LSAN_OPTIONS", "suppressions=" QRV_TEST_LSAN_SUPPRESSIONS, 0);
    }
} driverKeptLoaded;

}  // namespace

// Leaks inside the Vulkan driver's own frames, listed with their reasons in tests/support/lsan.supp.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() {
    return "suppressions=" QRV_TEST_LSAN_SUPPRESSIONS;
}

// The sanitizer's own guess at dynamic TLS blocks is off (see QRV_TEST_ASAN_OPTIONS in
// tests/CMakeLists.txt): it crashed the leak checker whenever a block happened to start 16 bytes
// into a page. Weak: a suite that needs more options (imaging/SanitizerOptions.cpp) gives all of
// its own, these first.
extern "C" __attribute__((weak, visibility("default"))) const char* __asan_default_options() {
    return QRV_TEST_ASAN_OPTIONS;
}
#endif
