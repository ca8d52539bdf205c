// Windows half of the run context: the Windows (or wine) version; no load average, and the drivers come from the system record.
#include <windows.h>

#include <string>

#include "run/ContextProbe.h"
#include "text/TextUtil.h"

namespace QorvaneCli {

namespace {

// Wine says what it is through ntdll; Windows has no such export.
std::string WineVersion() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    if (!ntdll) return {};
    using GetVersion = const char*(CDECL*)();
    const auto get = reinterpret_cast<GetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
    return get ? std::string(get()) : std::string();
}

}  // namespace

std::string OperatingSystemName() {
    // GetVersionEx answers what the manifest allows; ntdll's RtlGetVersion answers the truth.
    using RtlGetVersion = LONG(WINAPI*)(OSVERSIONINFOW*);
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    const auto get = ntdll ? reinterpret_cast<RtlGetVersion>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")))
                           : nullptr;
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof info;
    if (!get || get(&info) != 0) return "Windows";
    return "Windows " + std::to_string(info.dwMajorVersion) + "." + std::to_string(info.dwMinorVersion) + " build " +
           std::to_string(info.dwBuildNumber);
}

std::string KernelName() {
    const std::string wine = WineVersion();
    return wine.empty() ? std::string("Windows NT") : "wine " + wine;
}

std::string HostName() {
    wchar_t name[256] = {};
    DWORD size = 256;
    if (!GetComputerNameExW(ComputerNameDnsHostname, name, &size)) return {};
    return Utf8FromRecord(name, size);  // QRV_WCHAR is wchar_t here
}

std::optional<double> LoadAverage() { return std::nullopt; }

// On Windows the display drivers are the stack; their versions come from the system record.
void AddDriverStack(std::vector<std::pair<std::string, std::string>>&) {}

}  // namespace QorvaneCli

// The conditions of the measurement: the storage test file's file system and the usable processors.
namespace QorvaneCli {

namespace {

std::wstring Wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(size > 0 ? static_cast<size_t>(size) : 0, L'\0');
    if (size > 0) MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
    return out;
}

std::string Narrow(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 1 ? static_cast<size_t>(size) : 1, '\0');
    if (size > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    out.resize(size > 1 ? static_cast<size_t>(size - 1) : 0);
    return out;
}

}  // namespace

StorageConditions StorageConditionsOf(const std::string& path) {
    StorageConditions storage;
    storage.Path = path;
    const std::wstring wide = Wide(path);
    wchar_t volume[MAX_PATH + 1] = {}, name[MAX_PATH + 1] = {};
    if (!GetVolumePathNameW(wide.c_str(), volume, MAX_PATH)) return storage;
    if (GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, nullptr, name, MAX_PATH)) storage.FileSystem = Narrow(name);
    storage.MemoryBacked = GetDriveTypeW(volume) == DRIVE_RAMDISK;
    return storage;
}

ProcessorConditions UsableProcessors() {
    ProcessorConditions processors;
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system))
        for (DWORD_PTR bits = process; bits; bits &= bits - 1) ++processors.Affinity;
    // A job's hard cap on CPU time, in hundredths of a percent of the whole machine.
    JOBOBJECT_CPU_RATE_CONTROL_INFORMATION rate{};
    if (QueryInformationJobObject(nullptr, JobObjectCpuRateControlInformation, &rate, sizeof rate, nullptr) &&
        (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_ENABLE) && (rate.ControlFlags & JOB_OBJECT_CPU_RATE_CONTROL_HARD_CAP)) {
        SYSTEM_INFO info{};
        GetSystemInfo(&info);
        processors.CpuQuota = rate.CpuRate / 10000.0 * info.dwNumberOfProcessors;
    }
    return processors;
}

}  // namespace QorvaneCli
