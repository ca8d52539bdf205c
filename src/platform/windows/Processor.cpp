/*
 * Answers processor and memory questions through the CPUID instruction and two Win32 queries,
 * keeping no state between calls.
 */
#include "platform/Processor.h"

#include <intrin.h>
#include <windows.h>

namespace QRVNativeInternal::Platform {

CpuidRegisters Cpuid(uint32_t leaf, uint32_t subLeaf) {
    int registers[4] = {};
    __cpuidex(registers, static_cast<int>(leaf), static_cast<int>(subLeaf));
    CpuidRegisters r;
    r.Eax = static_cast<uint32_t>(registers[0]);
    r.Ebx = static_cast<uint32_t>(registers[1]);
    r.Ecx = static_cast<uint32_t>(registers[2]);
    r.Edx = static_cast<uint32_t>(registers[3]);
    return r;
}

uint32_t NumberOfProcessors() {
    SYSTEM_INFO info{};
    GetNativeSystemInfo(&info);
    return info.dwNumberOfProcessors;
}

MemoryStatus QueryMemoryStatus() {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless dwLength holds the structure's size beforehand.
    status.dwLength = sizeof(status);  // 64
    // A failure gives the caller a value-initialized MemoryStatus, with no status code to tell it
    // apart.
    if (!GlobalMemoryStatusEx(&status)) return {};
    MemoryStatus result;
    result.TotalPhys = status.ullTotalPhys;
    result.TotalPageFile = status.ullTotalPageFile;
    return result;
}

}  // namespace QRVNativeInternal::Platform
