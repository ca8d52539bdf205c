#include "gpu/D3DExecutionKit.h"

#include "gpu/AgsGpuInfo.h"

namespace QRVNativeInternal {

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
