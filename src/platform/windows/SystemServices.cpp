/*
 * Reports physical memory in bytes as GlobalMemoryStatus gives it; that call returns no status.
 */
#include "platform/SystemServices.h"

#include <windows.h>

namespace QRVNativeInternal::Platform {

uint64_t TotalPhysicalMemory() {
    MEMORYSTATUS status{};
    status.dwLength = sizeof(status);
    GlobalMemoryStatus(&status);
    return status.dwTotalPhys;
}

}  // namespace QRVNativeInternal::Platform
