// Linked into every test executable: the paths and the environment the suites expect, whether
// they are started by ctest or by hand.
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        setenv("QRV_LIBRARY", QRV_TEST_LIBRARY, 0);
        setenv("QRV_FIXTURES", QRV_TEST_FIXTURES, 0);
        // The Vulkan loader and vkd3d want a private runtime directory.
        if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
            static char dir[] = "/tmp/qrv-runtime-XXXXXX";
            if (mkdtemp(dir) != nullptr) setenv("XDG_RUNTIME_DIR", dir, 1);
        }
    }
} environment;

}  // namespace

#if defined(QRV_TEST_SANITIZED)
// Allocations the Vulkan driver and its compiler keep for the life of the process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libvulkan_lvp.so\nleak:libLLVM\nleak:libvkd3d\n";
}
#endif
