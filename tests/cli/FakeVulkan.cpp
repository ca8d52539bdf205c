// A stand-in for the Vulkan loader (libvulkan.so.1, found through LD_LIBRARY_PATH), for the
// command's own count of the devices the loader lists. QRV_FAKE_VULKAN_DEVICES: how many it
// lists (decimal, default 0).
#include <cstdint>
#include <cstdlib>

#define VK_NO_PROTOTYPES
#include <vulkan/vulkan.h>

namespace {

int Instance;  // the one instance handle handed out

uint32_t ListedDevices() {
    const char* text = std::getenv("QRV_FAKE_VULKAN_DEVICES");
    return text && *text ? static_cast<uint32_t>(std::strtoul(text, nullptr, 10)) : 0;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) VkResult vkCreateInstance(const VkInstanceCreateInfo*, const VkAllocationCallbacks*,
                                                                  VkInstance* instance) {
    *instance = reinterpret_cast<VkInstance>(&Instance);
    return VK_SUCCESS;
}

__attribute__((visibility("default"))) void vkDestroyInstance(VkInstance, const VkAllocationCallbacks*) {}

__attribute__((visibility("default"))) VkResult vkEnumeratePhysicalDevices(VkInstance, uint32_t* count,
                                                                            VkPhysicalDevice* devices) {
    static int device;
    const uint32_t listed = ListedDevices();
    if (!devices) {
        *count = listed;
        return VK_SUCCESS;
    }
    const uint32_t given = *count < listed ? *count : listed;
    for (uint32_t i = 0; i < given; ++i) devices[i] = reinterpret_cast<VkPhysicalDevice>(&device);
    *count = given;
    return given < listed ? VK_INCOMPLETE : VK_SUCCESS;
}

}  // extern "C"
