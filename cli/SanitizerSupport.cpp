// Built into the command only with QRV_SANITIZE (Linux): what the leak checker needs to tell the
// Vulkan driver's own allocations from ours, as the test suites have it (tests/support).
#include <dlfcn.h>

// Allocations the Vulkan driver and its compiler keep for the life of the process.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libvulkan_lvp.so\nleak:libLLVM\nleak:libvkd3d\n";
}

namespace {

// The Vulkan loader unloads the driver when the library's last instance goes; its allocations
// would then be reported from an unknown module, past the suppressions. Loaded here and never
// unloaded, they keep their module's name.
struct KeepVulkanDriverLoaded {
    KeepVulkanDriverLoaded() { dlopen("libvulkan_lvp.so", RTLD_NOW | RTLD_NODELETE); }
} keepVulkanDriverLoaded;

}  // namespace
