// Linux half of the run context: the distribution, the kernel, the load, the Vulkan driver stack, the
// storage test file's file system and the processors this process may use.
#include <dlfcn.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <sys/vfs.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "linux/VulkanInstance.h"
#include "run/ContextProbe.h"

namespace QorvaneCli {

namespace {

// Takes off one pair of equal quotes. A lone quote character or an unmatched pair stays.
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
    // Every step that can fail simply returns, so the stack keeps whatever was added before it.
    if (!getProc) return;
    // Functions needed before an instance exists are asked for with a null instance; the later
    // ones need the instance.
    const auto createInstance = reinterpret_cast<PFN_vkCreateInstance>(getProc(nullptr, "vkCreateInstance"));
    const auto instanceVersion =
        reinterpret_cast<PFN_vkEnumerateInstanceVersion>(getProc(nullptr, "vkEnumerateInstanceVersion"));
    if (!createInstance) return;
    uint32_t loaderVersion = VK_API_VERSION_1_0;
    // A loader of Vulkan 1.0 does not have this function, so the version then stays at the 1.0 set
    // above.
    if (instanceVersion) instanceVersion(&loaderVersion);
    stack.emplace_back("Vulkan loader", VulkanVersion(loaderVersion));
    // vkGetPhysicalDeviceProperties2 is core only from 1.1. An older loader is listed by its
    // version, without its drivers.
    if (loaderVersion < VK_API_VERSION_1_1) return;

    const VkInstance instance = CreatePlainInstance(createInstance, VK_API_VERSION_1_1);
    if (instance == VK_NULL_HANDLE) return;
    // Looked up before the devices are asked, so that the instance is destroyed at the end whether
    // or not the enumeration works.
    const auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(getProc(instance, "vkDestroyInstance"));
    const auto enumerate =
        reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(getProc(instance, "vkEnumeratePhysicalDevices"));
    const auto properties =
        reinterpret_cast<PFN_vkGetPhysicalDeviceProperties2>(getProc(instance, "vkGetPhysicalDeviceProperties2"));
    uint32_t count = 0;
    // The usual two calls: the first gives the count, the second fills the array.
    if (enumerate && properties && enumerate(instance, &count, nullptr) == VK_SUCCESS && count > 0) {
        std::vector<VkPhysicalDevice> devices(count);
        // VK_INCOMPLETE is positive and still leaves usable handles, so any result that is not an
        // error is accepted. The resize then drops the entries that were not filled.
        if (enumerate(instance, &count, devices.data()) >= 0) {
            devices.resize(count);
            for (VkPhysicalDevice device : devices) {
                // Zeroed first, so that a driver that does not fill this chained structure leaves
                // empty names. The entry then reads "driver, for" and the device's name.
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
    // The prefix is 12 characters long, and what follows it may be quoted: PRETTY_NAME="Debian
    // GNU/Linux 12" gives Debian GNU/Linux 12. A file that cannot be opened yields no lines, and
    // the plain "Linux" is returned.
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
    // Asks for one sample only, which is the average over the last minute.
    if (getloadavg(load, 1) != 1) return std::nullopt;
    return load[0];
}

void AddDriverStack(std::vector<std::pair<std::string, std::string>>& stack) {
    // vkd3d names its release through vkd3d-shader, which it loads.
    if (void* shader = Loaded("libvkd3d-shader.so.1")) {
        using GetVersion = const char* (*)(unsigned*, unsigned*);
        if (const auto get = reinterpret_cast<GetVersion>(dlsym(shader, "vkd3d_shader_get_version"))) {
            // The call takes places for the two numbers, but only the returned text is listed.
            unsigned major = 0, minor = 0;
            if (const char* text = get(&major, &minor)) stack.emplace_back("vkd3d", text);
        }
    }
    AddVulkanDrivers(stack);
}

}  // namespace QorvaneCli

// The conditions of the measurement: the storage test file's file system and the usable processors.
namespace QorvaneCli {

namespace {

constexpr long TmpfsMagic = 0x01021994, RamfsMagic = 0x858458f6, HugetlbfsMagic = 0x958458f6;

bool MemoryBackedType(const std::string& type) {
    return type == "tmpfs" || type == "ramfs" || type == "devtmpfs" || type == "hugetlbfs" || type == "shm";
}

// The type of the mount the device `device` is: field 3 of mountinfo is major:minor, and the
// type follows the " - " separator.
std::string MountType(dev_t device) {
    std::ifstream mounts("/proc/self/mountinfo");
    // The device number is compared as text with the third field. For device 0:45, the line "36 35
    // 0:45 / /tmp rw - tmpfs tmpfs rw" matches and gives "tmpfs". The separator is searched for
    // because the number of optional fields before it varies.
    const std::string wanted = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    std::string found;
    for (std::string line; std::getline(mounts, line);) {
        std::istringstream fields(line);
        std::string id, parent, numbers;
        fields >> id >> parent >> numbers;
        if (numbers != wanted) continue;
        const size_t separator = line.find(" - ");
        if (separator == std::string::npos) continue;
        std::istringstream rest(line.substr(separator + 3));
        rest >> found;  // the last match is the mount on top
    }
    return found;
}

// A file that is missing or cannot be read gives an empty line, which CgroupQuota takes as no
// limit.
std::string ReadLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// cgroup v2: the tightest cpu.max from this process's cgroup up to the root; v1: the cpu
// controller's cfs quota of its cgroup.
std::optional<double> CgroupQuota() {
    std::ifstream groups("/proc/self/cgroup");
    std::optional<double> quota;
    // Quotas are counted in processors, and the smallest one found is kept. With none found the
    // result stays empty, which differs from a quota of zero.
    const auto take = [&](double value) { quota = quota ? std::min(*quota, value) : value; };
    for (std::string line; std::getline(groups, line);) {
        // A line has the form id:controllers:path. Only the first two colons split it, so a path
        // with a colon in it stays whole.
        const size_t first = line.find(':'), second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos) continue;
        const std::string controllers = line.substr(first + 1, second - first - 1);
        std::string path = line.substr(second + 1);
        // An empty controller list marks the cgroup v2 line, as in "0::/a/b".
        if (controllers.empty()) {
            for (;;) {
                std::istringstream max(ReadLine("/sys/fs/cgroup" + path + "/cpu.max"));
                std::string limit;
                double period = 0;
                // The file holds a limit and a period: "200000 100000" is 2 processors, and "max
                // 100000" sets no limit. An empty line fails to parse and is passed over.
                if (max >> limit >> period && limit != "max" && period > 0) take(std::strtod(limit.c_str(), nullptr) / period);
                // The test comes after the read, so the root is read too: "/a/b" goes on to "/a",
                // then to the empty path, and stops there.
                if (path.empty() || path == "/") break;
                path = path.substr(0, path.find_last_of('/'));
            }
        } else if (("," + controllers + ",").find(",cpu,") != std::string::npos) {
            // The commas put around the list make "cpu" match as a whole name, and not within
            // "cpuset" or "cpuacct". The first of the two mount points that has a quota file
            // decides.
            for (const std::string root : {"/sys/fs/cgroup/cpu,cpuacct", "/sys/fs/cgroup/cpu"}) {
                const std::string limit = ReadLine(root + path + "/cpu.cfs_quota_us");
                const double period = std::strtod(ReadLine(root + path + "/cpu.cfs_period_us").c_str(), nullptr);
                if (limit.empty()) continue;
                const double microseconds = std::strtod(limit.c_str(), nullptr);
                // An unlimited group has a quota of -1, which is not taken. 150000 over a period
                // of 100000 gives 1.5 processors.
                if (microseconds > 0 && period > 0) take(microseconds / period);
                break;
            }
        }
    }
    return quota;
}

}  // namespace

StorageConditions StorageConditionsOf(const std::string& path) {
    StorageConditions storage;
    storage.Path = path;
    struct stat file{};
    // The mount table gives the type's name, and statfs below gives its number. Each call is
    // checked by itself, so one can still answer when the other fails.
    if (stat(path.c_str(), &file) == 0) storage.FileSystem = MountType(file.st_dev);
    struct statfs system{};
    if (statfs(path.c_str(), &system) == 0) {
        const long type = static_cast<long>(system.f_type);
        storage.MemoryBacked = type == TmpfsMagic || type == RamfsMagic || type == HugetlbfsMagic;
        // Only when the mount table had no match is a name derived from the number, and only for
        // these two types; otherwise it stays empty.
        if (storage.FileSystem.empty())
            storage.FileSystem = type == TmpfsMagic ? "tmpfs" : type == RamfsMagic ? "ramfs" : "";
    }
    // The name can also settle it, for types such as "devtmpfs" that have no number of their own
    // in the comparison above.
    storage.MemoryBacked = storage.MemoryBacked || MemoryBackedType(storage.FileSystem);
    return storage;
}

ProcessorConditions UsableProcessors() {
    ProcessorConditions processors;
    // Room for 4096 processors; a larger machine counts its first 4096.
    constexpr int Room = 4096;
    cpu_set_t* set = CPU_ALLOC(Room);
    const size_t size = CPU_ALLOC_SIZE(Room);
    // The size is in bytes and must be the one that belongs to the allocated set. The call fails
    // if the kernel's mask does not fit into it, and Affinity then keeps its initial value.
    if (set && sched_getaffinity(0, size, set) == 0) processors.Affinity = static_cast<unsigned>(CPU_COUNT_S(size, set));
    if (set) CPU_FREE(set);
    // Kept apart from the affinity: that is a whole count of processors, while a quota may be a
    // fraction such as 1.5, or absent.
    processors.CpuQuota = CgroupQuota();
    return processors;
}

}  // namespace QorvaneCli
