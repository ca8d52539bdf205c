/*
 * Gives the machine's usable RAM in bytes, or 0 when sysinfo fails.
 */
#include "platform/SystemServices.h"

#include <sys/sysinfo.h>

namespace QRVNativeInternal::Platform {

uint64_t TotalPhysicalMemory() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

}  // namespace QRVNativeInternal::Platform
