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
