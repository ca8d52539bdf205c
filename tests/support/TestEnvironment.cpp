// Linked into every test executable: the paths and the environment the suites expect, whether
// they are started by ctest or by hand.
#include <cstdlib>
#include <string>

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
// Leaks inside the Vulkan driver's own frames, listed with their reasons in tests/support/lsan.supp.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_options() {
    return "suppressions=" QRV_TEST_LSAN_SUPPRESSIONS;
}
#endif
