// Linux half of the run context: the distribution, the kernel, the load and the Vulkan driver stack.
#include <dlfcn.h>
#include <stdlib.h>
#include <sys/utsname.h>

#include <fstream>
#include <string>

#include "linux/VulkanInstance.h"
#include "run/ContextProbe.h"

namespace QorvaneCli {

namespace {

std::string Unquoted(std::string text) {
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        text = text.substr(1, text.size() - 2);
    return text;
}

// A library the process has loaded already; nothing is loaded here.
void* Loaded(const char* name) { return dlopen(name, RTLD_LAZY | RTLD_NOLOAD); }

std::string VulkanVersion(uint32_t version) {
    return std::to_string(VK_API_VERSION_MAJOR(version)) + "." + std::to_string(VK_API_VERSION_MINOR(version)) + "." +
           std::to_string(VK_API_VERSION_PATCH(version));
}

// The Vulkan drivers by their own words (VK_KHR_driver_properties, core in 1.2): Mesa's name
// its release, for example "llvmpipe: Mesa 22.3.6 (LLVM 15.0.6)". Asked only when the library
// has loaded the Vulkan loader, so that a run without it stays without it.
void AddVulkanDrivers(std::vector<std::pair<std::string, std::string>>& stack) {
    void* loader = Loaded("libvulkan.so.1");
    if (!loader) return;
    const auto getProc = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(loader, "vkGetInstanceProcAddr"));
    if (!getProc) return;
    const auto createInstance = reinterpret_cast<PFN_vkCreateInstance>(getProc(nullptr, "vkCreateInstance"));
    const auto instanceVersion =
        reinterpret_cast<PFN_vkEnumerateInstanceVersion>(getProc(nullptr, "vkEnumerateInstanceVersion"));
    if (!createInstance) return;
    uint32_t loaderVersion = VK_API_VERSION_1_0;
    if (instanceVersion) instanceVersion(&loaderVersion);
    stack.emplace_back("Vulkan loader", VulkanVersion(loaderVersion));
    if (loaderVersion < VK_API_VERSION_1_1) return;

    const VkInstance instance = CreatePlainInstance(createInstance, VK_API_VERSION_1_1);
    if (instance == VK_NULL_HANDLE) return;
    const auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(getProc(instance, "vkDestroyInstance"));
    const auto enumerate =
        reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(getProc(instance, "vkEnumeratePhysicalDevices"));
    const auto properties =
        reinterpret_cast<PFN_vkGetPhysicalDeviceProperties2>(getProc(instance, "vkGetPhysicalDeviceProperties2"));
    uint32_t count = 0;
    if (enumerate && properties && enumerate(instance, &count, nullptr) == VK_SUCCESS && count > 0) {
        std::vector<VkPhysicalDevice> devices(count);
        if (enumerate(instance, &count, devices.data()) >= 0) {
            devices.resize(count);
            for (VkPhysicalDevice device : devices) {
                VkPhysicalDeviceDriverProperties driver{};
                driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES;
                VkPhysicalDeviceProperties2 described{};
                described.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2;
                described.pNext = &driver;
                properties(device, &described);
                std::string text = driver.driverName[0] ? std::string(driver.driverName) : std::string("driver");
                if (driver.driverInfo[0]) text += std::string(": ") + driver.driverInfo;
                text += std::string(", for ") + described.properties.deviceName;
                stack.emplace_back("Vulkan driver", text);
            }
        }
    }
    if (destroy) destroy(instance, nullptr);
}

}  // namespace

std::string OperatingSystemName() {
    std::ifstream release("/etc/os-release");
    std::string line;
    while (std::getline(release, line))
        if (line.rfind("PRETTY_NAME=", 0) == 0) return Unquoted(line.substr(12));
    return "Linux";
}

std::string KernelName() {
    utsname names{};
    if (uname(&names) != 0) return "unknown";
    return std::string(names.sysname) + " " + names.release + " " + names.machine;
}

std::string HostName() {
    utsname names{};
    return uname(&names) == 0 ? std::string(names.nodename) : std::string();
}

std::optional<double> LoadAverage() {
    double load[1] = {0};
    if (getloadavg(load, 1) != 1) return std::nullopt;
    return load[0];
}

void AddDriverStack(std::vector<std::pair<std::string, std::string>>& stack) {
    // vkd3d names its release through vkd3d-shader, which it loads.
    if (void* shader = Loaded("libvkd3d-shader.so.1")) {
        using GetVersion = const char* (*)(unsigned*, unsigned*);
        if (const auto get = reinterpret_cast<GetVersion>(dlsym(shader, "vkd3d_shader_get_version"))) {
            unsigned major = 0, minor = 0;
            if (const char* text = get(&major, &minor)) stack.emplace_back("vkd3d", text);
        }
    }
    AddVulkanDrivers(stack);
}

}  // namespace QorvaneCli
