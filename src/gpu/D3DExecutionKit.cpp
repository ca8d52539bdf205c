#include "gpu/D3DExecutionKit.h"

#include <cstdio>
#include <cstring>

namespace QRVNativeInternal {

uint32_t PackAgsDriverVersion(int major, int minor, int patch) {
    return ((static_cast<uint32_t>(major) << 10 | static_cast<uint32_t>(minor)) << 12) | static_cast<uint32_t>(patch);
}

bool AgsDevicePathAllowed(uint32_t vendorId, const ContextDesc& desc) {
    constexpr uint32_t kAmdVendorId = 0x1002;
    constexpr uint32_t kOldestAgsDriver = 0x4807001;  // 18.7.1
    if (vendorId != kAmdVendorId || desc.UseAgs == 0 || desc.AgsGpuInfo == nullptr) return false;
    // The driver package version text sits at offset 24 of the host's AGS GPU information.
    const char* version = nullptr;
    std::memcpy(&version, static_cast<const uint8_t*>(desc.AgsGpuInfo) + 24, sizeof(version));
    if (version == nullptr) return false;
    int major = 0, minor = 0, patch = 0;
    if (std::sscanf(version, "%d.%d.%d", &major, &minor, &patch) < 2) return false;
    return PackAgsDriverVersion(major, minor, patch) > kOldestAgsDriver;
}

HRESULT D3DExecutionKit::CreateDevice(Platform::DisplayAdapter& adapter, const ContextDesc& desc) {
    constexpr D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_0};
    HRESULT hr = E_FAIL;
    for (D3D_FEATURE_LEVEL level : kLevels) {
        if (AgsDevicePathAllowed(VendorId, desc)) {
            int agsStatus = -1;
            ComPtr<ID3D12Device> agsDevice;
            if (SUCCEEDED(adapter.CreateDeviceThroughAgs(desc.AgsContext, level, agsStatus, agsDevice)) &&
                agsStatus == 0 && agsDevice) {
                Device = std::move(agsDevice);
                FeatureLevel = level;
                hr = S_OK;
                break;
            }
        }
        hr = adapter.CreateDevice(level, Device);
        if (SUCCEEDED(hr)) {
            FeatureLevel = level;
            break;
        }
    }
    if (SUCCEEDED(hr) && (desc.Flags & QRV_CONTEXT_FLAG_STABLE_POWER_STATE)) hr = Device->SetStablePowerState(TRUE);
    return hr;
}

// The queue, presentation buffers, command objects and queries come with the GPU instruments;
// until then an adapter group answers its tests from the values discovery filled in.
HRESULT D3DExecutionKit::Initialise(QRVContext&) { return S_OK; }

}  // namespace QRVNativeInternal
