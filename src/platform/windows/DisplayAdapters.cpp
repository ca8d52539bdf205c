// The display-adapter service on DXGI: adapters and outputs as DXGI enumerates them, devices from
// D3D12CreateDevice or, for the host's AMD adapters, from AGS.
#include <d3d12.h>
#include <dxgi1_4.h>

#include "platform/windows/AgsDevice.h"
#include "platform/windows/DxgiDisplayFactory.h"
#include "platform/windows/Win32.h"

namespace QRVNativeInternal::Platform {

namespace {

// A template because DXGI_ADAPTER_DESC1 and DXGI_ADAPTER_DESC2 are unrelated structs that share
// these member names. DXGI_ADAPTER_DESC has no Flags member, so it cannot be passed here.
template <typename Desc>
void CopyAdapterDesc(const Desc& from, AdapterDescription& to) {
    to.Description = FromWideArray(from.Description);
    to.VendorId = from.VendorId;
    to.DeviceId = from.DeviceId;
    to.SubSysId = from.SubSysId;
    to.Revision = from.Revision;
    to.DedicatedVideoMemory = from.DedicatedVideoMemory;
    to.DedicatedSystemMemory = from.DedicatedSystemMemory;
    to.SharedSystemMemory = from.SharedSystemMemory;
    to.AdapterLuid = from.AdapterLuid;
    to.Flags = from.Flags;
}

class DxgiDisplayOutput final : public DisplayOutput {
public:
    explicit DxgiDisplayOutput(ComPtr<IDXGIOutput> output) : Output(std::move(output)) {}

    // The description is written only once DXGI has succeeded. The rectangle is in desktop
    // coordinates, so Left 1920 and Right 3840 mean a width of 1920, and a monitor left of the
    // primary one has negative values.
    HRESULT GetDesc(OutputDescription& description) override {
        DXGI_OUTPUT_DESC desc{};
        const HRESULT hr = Output->GetDesc(&desc);
        if (FAILED(hr)) return hr;
        description.DeviceName = FromWideArray(desc.DeviceName);
        description.AttachedToDesktop = desc.AttachedToDesktop != FALSE;
        description.Left = desc.DesktopCoordinates.left;
        description.Top = desc.DesktopCoordinates.top;
        description.Right = desc.DesktopCoordinates.right;
        description.Bottom = desc.DesktopCoordinates.bottom;
        description.Rotation = static_cast<uint32_t>(desc.Rotation);
        return S_OK;
    }

    // DXGI supplies the monitor handle and GetMonitorInfoA turns it into a narrow device name. On
    // either failure the name keeps its old value.
    HRESULT GetMonitorDeviceName(std::string& name) override {
        DXGI_OUTPUT_DESC desc{};
        const HRESULT hr = Output->GetDesc(&desc);
        if (FAILED(hr)) return hr;
        MONITORINFOEXA info{};
        // Must be set before the call: the size tells Windows that this is the extended record
        // with room for szDevice.
        info.cbSize = sizeof(info);
        if (!GetMonitorInfoA(desc.Monitor, &info)) return E_FAIL;
        // The array's size bounds the length, so the read stays inside it even without a
        // terminator.
        name.assign(info.szDevice, strnlen(info.szDevice, sizeof(info.szDevice)));
        return S_OK;
    }

private:
    ComPtr<IDXGIOutput> Output;
};

class DxgiDisplayAdapter final : public DisplayAdapter {
public:
    explicit DxgiDisplayAdapter(ComPtr<IDXGIAdapter1> adapter) : Adapter(std::move(adapter)) {}

    HRESULT GetDesc1(AdapterDescription& description) override {
        DXGI_ADAPTER_DESC1 desc{};
        const HRESULT hr = Adapter->GetDesc1(&desc);
        if (SUCCEEDED(hr)) CopyAdapterDesc(desc, description);
        return hr;
    }

    // An index past the last output gives DXGI's DXGI_ERROR_NOT_FOUND and leaves the output
    // untouched, so a caller can count up from 0 until that code appears.
    HRESULT EnumOutputs(uint32_t index, std::unique_ptr<DisplayOutput>& output) override {
        ComPtr<IDXGIOutput> dxgiOutput;
        const HRESULT hr = Adapter->EnumOutputs(index, dxgiOutput.ReleaseAndGetAddressOf());
        if (FAILED(hr)) return hr;
        output = std::make_unique<DxgiDisplayOutput>(std::move(dxgiOutput));
        return hr;
    }

    // Has to succeed before GetDesc2, CreateDevice or CreateDeviceThroughAgs is used; until then
    // those return E_POINTER.
    HRESULT QueryAdapter3() override {
        return Adapter->QueryInterface(__uuidof(IDXGIAdapter3), Adapter3.ReleaseAndGetVoidAddress());
    }

    HRESULT GetDesc2(AdapterDescription& description) override {
        if (!Adapter3) return E_POINTER;
        DXGI_ADAPTER_DESC2 desc{};
        const HRESULT hr = Adapter3->GetDesc2(&desc);
        if (SUCCEEDED(hr)) CopyAdapterDesc(desc, description);
        return hr;
    }

    // Unlike the other getters, this assigns its result even on failure, so the HRESULT must be
    // checked before the value is used.
    HRESULT GetVendorId(uint32_t& vendorId) override {
        DXGI_ADAPTER_DESC desc{};
        const HRESULT hr = Adapter->GetDesc(&desc);
        vendorId = desc.VendorId;
        return hr;
    }

    // The device is built in a local pointer and moved out on success, so a failed call leaves the
    // caller's device as it was.
    HRESULT CreateDevice(D3D_FEATURE_LEVEL level, ComPtr<ID3D12Device>& device) override {
        if (!Adapter3) return E_POINTER;
        ComPtr<ID3D12Device> created;
        const HRESULT hr = D3D12CreateDevice(Adapter3.Get(), level, __uuidof(ID3D12Device),
                                             created.ReleaseAndGetVoidAddress());
        if (SUCCEEDED(hr)) device = std::move(created);
        return hr;
    }

    // S_OK only means that AGS could be called: a device exists only if agsStatus is also 0.
    // Without Adapter3 the early return leaves agsStatus unwritten. AgsLibrary takes over the
    // module only when a device was made.
    HRESULT CreateDeviceThroughAgs(void* agsContext, D3D_FEATURE_LEVEL level, int& agsStatus,
                                   ComPtr<ID3D12Device>& device) override {
        if (!Adapter3) return E_POINTER;
        return CreateDeviceWithAgs(agsContext, Adapter3.Get(), level, agsStatus, device, AgsLibrary);
    }

private:
    ComPtr<IDXGIAdapter1> Adapter;
    // Empty until QueryAdapter3 succeeds; a further interface on the same adapter, with its own
    // reference.
    ComPtr<IDXGIAdapter3> Adapter3;
    // Held while devices made through AGS may still live (the kit goes before its adapter).
    ScopedModule AgsLibrary;
};

}  // namespace

// Each call wraps the adapter in a new object, so QueryAdapter3 must be called again on each one,
// even for an index seen before.
HRESULT DxgiDisplayFactory::EnumAdapters(uint32_t index, std::unique_ptr<DisplayAdapter>& adapter) {
    ComPtr<IDXGIAdapter1> dxgiAdapter;
    const HRESULT hr = Dxgi->EnumAdapters1(index, dxgiAdapter.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    adapter = std::make_unique<DxgiDisplayAdapter>(std::move(dxgiAdapter));
    return hr;
}

// Requires IDXGIFactory4; where DXGI lacks it, the error is returned and the caller's factory
// stays unchanged.
HRESULT CreateDisplayFactory(std::shared_ptr<DisplayFactory>& factory) {
    ComPtr<IDXGIFactory4> dxgi;
    const HRESULT hr = CreateDXGIFactory2(0, __uuidof(IDXGIFactory4), dxgi.ReleaseAndGetVoidAddress());
    if (FAILED(hr)) return hr;
    factory = std::make_shared<DxgiDisplayFactory>(std::move(dxgi));
    return hr;
}

}  // namespace QRVNativeInternal::Platform
