// The display-adapter service (DXGI's role): adapters with their descriptions and outputs, and
// Direct3D 12 device creation on one of them. Windows implements it with DXGI; Linux with Vulkan
// physical devices and vkd3d. Adapter discovery is written against this interface only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "base/ComPtr.h"
#include "base/HResult.h"
#include "base/Text.h"

namespace QRVNativeInternal::Platform {

// DXGI_ADAPTER_FLAG values.
constexpr uint32_t kAdapterFlagRemote = 0x1;
constexpr uint32_t kAdapterFlagSoftware = 0x2;

struct AdapterDescription {
    WideText Description;
    uint32_t VendorId = 0;
    uint32_t DeviceId = 0;
    uint32_t SubSysId = 0;
    uint32_t Revision = 0;
    uint64_t DedicatedVideoMemory = 0;
    uint64_t DedicatedSystemMemory = 0;
    uint64_t SharedSystemMemory = 0;
    LUID AdapterLuid{};
    uint32_t Flags = 0;
};

struct OutputDescription {
    WideText DeviceName;
    bool AttachedToDesktop = false;
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    uint32_t Rotation = 0;  // DXGI_MODE_ROTATION
};

class DisplayOutput {
public:
    virtual ~DisplayOutput() = default;
    virtual HRESULT GetDesc(OutputDescription& description) = 0;
    // MONITORINFOEXA::szDevice of the output's monitor (GetMonitorInfoA); fails where the platform
    // has no such name.
    virtual HRESULT GetMonitorDeviceName(std::string& name) = 0;
};

class DisplayAdapter {
public:
    virtual ~DisplayAdapter() = default;
    virtual HRESULT GetDesc1(AdapterDescription& description) = 0;
    // DXGI_ERROR_NOT_FOUND past the last output.
    virtual HRESULT EnumOutputs(uint32_t index, std::unique_ptr<DisplayOutput>& output) = 0;
    // IDXGIAdapter3 and its DXGI_ADAPTER_DESC2.
    virtual HRESULT QueryAdapter3() = 0;
    virtual HRESULT GetDesc2(AdapterDescription& description) = 0;
    // The vendor id as the plain description gives it.
    virtual HRESULT GetVendorId(uint32_t& vendorId) = 0;
    virtual HRESULT CreateDevice(D3D_FEATURE_LEVEL level, ComPtr<ID3D12Device>& device) = 0;
    // agsDriverExtensionsDX12_CreateDevice with the host's AGS context; the AGS status (0 is
    // success) goes to `agsStatus`. Fails where the platform has no AGS.
    virtual HRESULT CreateDeviceThroughAgs(void* agsContext, D3D_FEATURE_LEVEL level, int& agsStatus,
                                           ComPtr<ID3D12Device>& device) = 0;
};

class DisplayFactory {
public:
    virtual ~DisplayFactory() = default;
    // DXGI_ERROR_NOT_FOUND past the last adapter.
    virtual HRESULT EnumAdapters(uint32_t index, std::unique_ptr<DisplayAdapter>& adapter) = 0;
};

HRESULT CreateDisplayFactory(std::shared_ptr<DisplayFactory>& factory);

}  // namespace QRVNativeInternal::Platform
