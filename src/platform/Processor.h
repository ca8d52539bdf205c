// The processor and memory facts the system instrument reports.
#pragma once

#include <cstdint>

namespace QRVNativeInternal::Platform {

struct CpuidRegisters {
    uint32_t Eax = 0;
    uint32_t Ebx = 0;
    uint32_t Ecx = 0;
    uint32_t Edx = 0;
};

// The raw cpuid instruction: no check against the highest supported leaf (callers decide). All
// zero on a processor without cpuid.
CpuidRegisters Cpuid(uint32_t leaf, uint32_t subLeaf);

// Logical processors the system runs on (GetNativeSystemInfo's dwNumberOfProcessors).
uint32_t NumberOfProcessors();

// GlobalMemoryStatusEx: physical memory and the commit limit ("page file"), which counts RAM plus
// the paging space.
struct MemoryStatus {
    uint64_t TotalPhys = 0;
    uint64_t TotalPageFile = 0;
};
MemoryStatus QueryMemoryStatus();

}  // namespace QRVNativeInternal::Platform
