/*
 * Answers questions about the host machine: raw CPUID output, the number of online processors and
 * the memory totals. The functions share no state and report no errors; a failed query yields a
 * fallback value instead.
 */
#include "platform/Processor.h"

#include <sys/sysinfo.h>
#include <unistd.h>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace QRVNativeInternal::Platform {

CpuidRegisters Cpuid(uint32_t leaf, uint32_t subLeaf) {
    CpuidRegisters r;
#if defined(__x86_64__) || defined(__i386__)
    // __get_cpuid_count would refuse leaves above the reported maximum; the caller wants the
    // instruction itself.
    __cpuid_count(leaf, subLeaf, r.Eax, r.Ebx, r.Ecx, r.Edx);
#else
    (void)leaf;
    (void)subLeaf;
#endif
    return r;
}

uint32_t NumberOfProcessors() {
    // sysconf gives -1 on failure, which becomes 1 so that callers never see zero processors.
    const long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<uint32_t>(count) : 1u;
}

MemoryStatus QueryMemoryStatus() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return {};
    const uint64_t unit = info.mem_unit;
    MemoryStatus status;
    // sysinfo counts in blocks of mem_unit bytes, hence the scaling.
    status.TotalPhys = static_cast<uint64_t>(info.totalram) * unit;
    status.TotalPageFile = (static_cast<uint64_t>(info.totalram) + info.totalswap) * unit;
    return status;
}

}  // namespace QRVNativeInternal::Platform
