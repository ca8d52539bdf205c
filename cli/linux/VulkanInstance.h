// The command's own questions to the Vulkan loader (the drivers for the run context, the devices
// it lists): an instance with no layers and no extensions.
#pragma once

#include <vulkan/vulkan.h>

namespace QorvaneCli {

// VK_NULL_HANDLE when the loader makes none.
inline VkInstance CreatePlainInstance(PFN_vkCreateInstance create, uint32_t apiVersion) {
    VkApplicationInfo application{};
    application.sType = VK_STRUCTURE_TYPE_APPLICATION_INFO;
    application.pApplicationName = "qorvane-profile";
    application.apiVersion = apiVersion;
    VkInstanceCreateInfo info{};
    info.sType = VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.pApplicationInfo = &application;
    VkInstance instance = VK_NULL_HANDLE;
    return create(&info, nullptr, &instance) == VK_SUCCESS ? instance : VK_NULL_HANDLE;
}

}  // namespace QorvaneCli
