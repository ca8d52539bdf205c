/*
 * Reads the host's AGS information by copying each record into a local view before using its
 * fields or following its pointers. One path compares the packed driver version with a threshold,
 * the other searches devices and their displays for a name.
 */
#include "gpu/AgsGpuInfo.h"

#include <cstdio>
#include <cstring>

namespace QRVNativeInternal {

namespace {

template <typename View>
View CopyView(const void* record) {
    View view;
    std::memcpy(&view, record, sizeof(View));
    return view;
}

}  // namespace

uint32_t PackAgsDriverVersion(int major, int minor, int patch) {
    // Fields stay apart while minor is below 1024 and patch below 4096: 18.7.1 gives 18 * 1024 + 7
    // = 0x4807, then 0x4807001.
    return ((static_cast<uint32_t>(major) << 10 | static_cast<uint32_t>(minor)) << 12) | static_cast<uint32_t>(patch);
}

bool AgsDevicePathAllowed(uint32_t vendorId, const ContextDesc& desc) {
    constexpr uint32_t kAmdVendorId = 0x1002;
    constexpr uint32_t kOldestAgsDriver = 0x4807001;  // 18.7.1
    if (vendorId != kAmdVendorId || desc.UseAgs == 0 || desc.AgsGpuInfo == nullptr) return false;
    const char* version = CopyView<AgsGpuInfoView>(desc.AgsGpuInfo).RadeonSoftwareVersion;
    if (version == nullptr) return false;
    int major = 0, minor = 0, patch = 0;
    // Two numbers are enough and patch then stays 0: "18.7" packs to 0x4807000 and is refused,
    // "18.8" is allowed.
    if (std::sscanf(version, "%d.%d.%d", &major, &minor, &patch) < 2) return false;
    return PackAgsDriverVersion(major, minor, patch) > kOldestAgsDriver;
}

bool AgsTeraFlopsOfDisplay(const void* agsGpuInfo, const char* displayDeviceName, double& teraFlops) {
    const auto info = CopyView<AgsGpuInfoView>(agsGpuInfo);
    for (int32_t d = 0; info.Devices != nullptr && d < info.NumDevices; ++d) {
        const auto device = CopyView<AgsDeviceView>(info.Devices + d);
        for (int32_t k = 0; device.Displays != nullptr && k < device.NumDisplays; ++k) {
            const auto display = CopyView<AgsDisplayView>(device.Displays + k);
            if (std::strncmp(display.DisplayDeviceName, displayDeviceName, sizeof(display.DisplayDeviceName)) == 0) {
                teraFlops = static_cast<double>(device.TeraFlops);
                return true;
            }
        }
    }
    return false;
}

}  // namespace QRVNativeInternal
