#include "platform/SystemServices.h"

#include <sys/sysinfo.h>

namespace QRVNativeInternal::Platform {

// The inventory is built from the Vulkan devices together with the GPU adapters; until then it is
// empty.
HRESULT QueryVideoControllers(std::vector<VideoController>&) { return S_OK; }

uint64_t TotalPhysicalMemory() {
    struct sysinfo info {};
    if (sysinfo(&info) != 0) return 0;
    return static_cast<uint64_t>(info.totalram) * info.mem_unit;
}

}  // namespace QRVNativeInternal::Platform
