// Linux half of loading the library: dlopen beside the command, in its libdir, or from QRV_LIBRARY.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <vector>

#define VK_NO_PROTOTYPES
#include "linux/VulkanInstance.h"
#include "run/LibraryLoader.h"

namespace QorvaneCli {

namespace {

constexpr const char* LibraryName = "libqorvane.so";

std::string ExecutableDirectory() {
    std::vector<char> buffer(4096);
    const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
    // readlink adds no terminator and cuts a long path silently, so a result that fills the buffer
    // counts as truncated.
    if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) return {};
    std::string path(buffer.data(), static_cast<size_t>(length));
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool IsRegularFile(const std::string& path) {
    struct stat info{};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Mapping fails for want of memory or address space (a ulimit -v); glibc says only "map".
bool IsMappingFailure(const std::string& reason) {
    return reason.find("map") != std::string::npos || reason.find("memory") != std::string::npos;
}

}  // namespace

// The library stays mapped until the process ends: its dependencies (the Vulkan loader and
// drivers) keep process-wide state that is not meant to be unloaded, and leak reports of a
// sanitizer build can only name their allocations while the code is still mapped.
LoadedLibrary::~LoadedLibrary() = default;

bool LoadedLibrary::Load(std::string& error) {
    std::vector<std::string> candidates;
    if (const std::string directory = ExecutableDirectory(); !directory.empty()) {
        const std::string besideUs = directory + "/" + LibraryName;
        if (IsRegularFile(besideUs)) candidates.push_back(besideUs);
        const std::string installed = directory + "/" QRV_LIBDIR_FROM_BINDIR "/" QRV_LIBRARY_SONAME;
        if (IsRegularFile(installed)) candidates.push_back(installed);
    }
    if (const char* fromEnvironment = std::getenv("QRV_LIBRARY"); fromEnvironment && *fromEnvironment)
        candidates.push_back(fromEnvironment);
    candidates.push_back(QRV_LIBRARY_SONAME);
    candidates.push_back(LibraryName);

    // The reason a file that is there could not be loaded says more than a later name not found.
    std::string firstError, lastError;
    for (const std::string& candidate : candidates) {
        Handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (Handle) {
            LoadedPath = candidate;
            break;
        }
        const char* reason = dlerror();
        lastError = reason ? reason : candidate;
        if (firstError.empty() && IsRegularFile(candidate)) firstError = lastError;
    }
    if (!Handle && !firstError.empty()) {
        error = "cannot load the Qorvane library: " + firstError +
                (IsMappingFailure(firstError) ? " (the process is short of memory or address space)" : "");
        return false;
    }
    if (!Handle) {
        error = "cannot load the Qorvane library: " + lastError + " (set QRV_LIBRARY to its path)";
        return false;
    }
    QorvaneApi api;
    if (const char* missing = api.Bind([&](const char* name) { return dlsym(Handle, name); })) {
        error = std::string("the library has no function ") + missing + " (" + LoadedPath + ")";
        return false;
    }
    Functions = api;
    return true;
}

std::string LoadedLibrary::FileVersion(std::string& file) const {
    Dl_info info{};
    // Asks which mapped file holds the function, because LoadedPath may be a bare name without a
    // directory.
    if (!Functions.CreateContext || !dladdr(reinterpret_cast<void*>(Functions.CreateContext), &info) || !info.dli_fname)
        return "unknown";
    char resolved[PATH_MAX];
    file = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    // libqorvane.so.0.1.0: what follows ".so." is the version the file was built with.
    const std::string name = file.substr(file.rfind('/') + 1);
    // In "libqorvane.so.0.1.0" the match is at 10, so the text from 14 on, "0.1.0", is returned.
    const size_t suffix = name.find(".so.");
    if (suffix == std::string::npos) return "unknown (the file name carries no version)";
    return name.substr(suffix + 4);
}

std::optional<uint32_t> ListedDisplayDevices() {
    // The loader stays mapped, as the library's own use of it does.
    void* loader = dlopen("libvulkan.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!loader) return std::nullopt;
    const auto create = reinterpret_cast<PFN_vkCreateInstance>(dlsym(loader, "vkCreateInstance"));
    const auto enumerate = reinterpret_cast<PFN_vkEnumeratePhysicalDevices>(dlsym(loader, "vkEnumeratePhysicalDevices"));
    const auto destroy = reinterpret_cast<PFN_vkDestroyInstance>(dlsym(loader, "vkDestroyInstance"));
    if (!create || !enumerate || !destroy) return std::nullopt;
    const VkInstance instance = CreatePlainInstance(create, VK_API_VERSION_1_0);
    if (instance == VK_NULL_HANDLE) return std::nullopt;
    uint32_t count = 0;
    const VkResult listed = enumerate(instance, &count, nullptr);
    destroy(instance, nullptr);
    if (listed != VK_SUCCESS && listed != VK_INCOMPLETE) return std::nullopt;
    return count;
}

std::string UnmappableLibrary(const std::vector<std::string>& libraries) {
    for (const std::string& library : libraries) {
        if (void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            dlclose(handle);
            continue;
        }
        const char* reason = dlerror();
        if (reason && IsMappingFailure(reason)) return library + " cannot be loaded: " + reason;
    }
    return {};
}

}  // namespace QorvaneCli
