// The display-adapter service on Vulkan: one vkd3d instance per factory, its physical devices as
// the adapters in enumeration order, and each device made by vkd3d on exactly that physical device.
#include "platform/DisplayAdapters.h"

#include "platform/linux/VulkanDevices.h"

namespace QRVNativeInternal::Platform {

namespace {

constexpr char kSysRoot[] = "/sys";
constexpr uint32_t kRotationIdentity = 1;  // DXGI_MODE_ROTATION_IDENTITY

// Describes one connector from its own copy of the sysfs facts, so it stays usable after the
// adapter that made it is gone.
class DrmDisplayOutput final : public DisplayOutput {
public:
    explicit DrmDisplayOutput(Linux::DrmConnector connector) : Connector(std::move(connector)) {}

    HRESULT GetDesc(OutputDescription& description) override {
        description.DeviceName = FromUtf8(Connector.Name);
        // The list these come from keeps only connectors whose status reads "connected".
        description.AttachedToDesktop = true;
        description.Left = 0;
        description.Top = 0;
        // The rectangle starts at the origin, so its far corner equals the mode's size: 1920x1080
        // gives Right 1920 and Bottom 1080.
        description.Right = static_cast<int32_t>(Connector.Width);
        description.Bottom = static_cast<int32_t>(Connector.Height);
        description.Rotation = kRotationIdentity;
        return S_OK;
    }

    // Linux has no MONITORINFOEXA device names.
    HRESULT GetMonitorDeviceName(std::string&) override { return E_NOTIMPL; }

private:
    Linux::DrmConnector Connector;
};

// Answers descriptions from facts copied at construction; only the outputs are looked up later, on
// first request.
class VulkanDisplayAdapter final : public DisplayAdapter {
public:
    VulkanDisplayAdapter(std::shared_ptr<Linux::Vkd3dInstance> instance, const Linux::VulkanDeviceFacts& facts)
        : Instance(std::move(instance)), Facts(facts) {}

    HRESULT GetDesc1(AdapterDescription& description) override {
        description.Description = FromUtf8(Facts.Name);
        description.VendorId = Facts.VendorId;
        description.DeviceId = Facts.DeviceId;
        description.SubSysId = Facts.SubSysId;
        description.Revision = Facts.Revision;
        description.DedicatedVideoMemory = Facts.Memory.DedicatedVideoMemory;
        description.DedicatedSystemMemory = Facts.Memory.DedicatedSystemMemory;
        description.SharedSystemMemory = Facts.Memory.SharedSystemMemory;
        description.AdapterLuid = Linux::AdapterLuidOf(Facts);
        // Only a CPU implementation of Vulkan is marked as software; the remote flag is never set
        // here.
        description.Flags = Facts.Type == VK_PHYSICAL_DEVICE_TYPE_CPU ? kAdapterFlagSoftware : 0;
        return S_OK;
    }

    HRESULT EnumOutputs(uint32_t index, std::unique_ptr<DisplayOutput>& output) override {
        // Connectors are read once, on the first call, and kept: indexes stay stable through an
        // enumeration, and a monitor plugged in later is not seen by this object. Without a PCI
        // address no card can be matched, so the list is empty and index 0 already gives "not
        // found".
        if (!Connectors) Connectors = Facts.Pci ? Linux::ConnectedDrmConnectors(kSysRoot, *Facts.Pci)
                                                : std::vector<Linux::DrmConnector>();
        if (index >= Connectors->size()) return kDxgiErrorNotFound;
        output = std::make_unique<DrmDisplayOutput>((*Connectors)[index]);
        return S_OK;
    }

    // Succeeds because GetDesc2 answers from the same facts as GetDesc1.
    HRESULT QueryAdapter3() override { return S_OK; }
    HRESULT GetDesc2(AdapterDescription& description) override { return GetDesc1(description); }

    HRESULT GetVendorId(uint32_t& vendorId) override {
        vendorId = Facts.VendorId;
        return S_OK;
    }

    HRESULT CreateDevice(D3D_FEATURE_LEVEL level, ComPtr<ID3D12Device>& device) override {
        // The physical device is always given: vkd3d's own choice could be another device.
        vkd3d_device_create_info info{};
        info.type = VKD3D_STRUCTURE_TYPE_DEVICE_CREATE_INFO;
        info.minimum_feature_level = level;
        // A Vulkan physical device is valid only with the instance it was enumerated from, so both
        // values come from the same factory.
        info.instance = Instance->Handle();
        info.vk_physical_device = Facts.Handle;
        info.adapter_luid = Linux::AdapterLuidOf(Facts);  // so that GetAdapterLuid agrees with the description
        // Created into a local first, so `device` keeps its old value on failure.
        ComPtr<ID3D12Device> created;
        const HRESULT hr = vkd3d_create_device(&info, IID_ID3D12Device, created.ReleaseAndGetVoidAddress());
        if (SUCCEEDED(hr)) device = std::move(created);
        return hr;
    }

    HRESULT CreateDeviceThroughAgs(void*, D3D_FEATURE_LEVEL, int& agsStatus, ComPtr<ID3D12Device>&) override {
        // Nonzero, since 0 would read as AGS success.
        agsStatus = -1;
        return E_NOTIMPL;  // AMD GPU Services exist only on Windows
    }

private:
    // Shared with the factory, so the instance behind Facts.Handle stays alive after the factory
    // is released.
    std::shared_ptr<Linux::Vkd3dInstance> Instance;
    Linux::VulkanDeviceFacts Facts;
    // No value means not read yet; an empty vector means read, with no outputs to offer.
    std::optional<std::vector<Linux::DrmConnector>> Connectors;
};

class VulkanDisplayFactory final : public DisplayFactory {
public:
    explicit VulkanDisplayFactory(std::shared_ptr<Linux::Vkd3dInstance> instance) : Instance(std::move(instance)) {}

    HRESULT EnumAdapters(uint32_t index, std::unique_ptr<DisplayAdapter>& adapter) override {
        if (index >= Instance->Devices().size()) return kDxgiErrorNotFound;
        // Each call makes a new adapter, which shares the instance but reads its own connector
        // list.
        adapter = std::make_unique<VulkanDisplayAdapter>(Instance, Instance->Devices()[index]);
        return S_OK;
    }

private:
    std::shared_ptr<Linux::Vkd3dInstance> Instance;
};

}  // namespace

HRESULT CreateDisplayFactory(std::shared_ptr<DisplayFactory>& factory) {
    std::shared_ptr<Linux::Vkd3dInstance> instance;
    const HRESULT hr = Linux::Vkd3dInstance::Create(instance);
    // On failure `factory` keeps what it held.
    if (FAILED(hr)) return hr;
    factory = std::make_shared<VulkanDisplayFactory>(std::move(instance));
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
