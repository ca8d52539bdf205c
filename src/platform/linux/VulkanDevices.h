// What the Linux platform knows of a Vulkan physical device, gathered once per vkd3d instance and
// shared by the adapter source and the display-driver inventory, so that both name and order the
// devices the same way.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/D3D12Headers.h"
#include "base/HResult.h"

#include <vkd3d.h>

namespace QRVNativeInternal::Platform::Linux {

struct PciAddress {
    uint32_t Domain = 0, Bus = 0, Device = 0, Function = 0;
};
// "dddd:bb:dd.f", the name of the device in /sys/bus/pci/devices.
std::string PciAddressText(const PciAddress& address);

struct MemoryHeap {
    uint64_t Size = 0;
    bool DeviceLocal = false;
};

struct AdapterMemory {
    uint64_t DedicatedVideoMemory = 0;
    uint64_t DedicatedSystemMemory = 0;
    uint64_t SharedSystemMemory = 0;
};

// How Vulkan memory heaps read as DXGI's three memory sizes (the rule is in the README).
AdapterMemory AdapterMemoryFromHeaps(VkPhysicalDeviceType type, const std::vector<MemoryHeap>& heaps);

struct VulkanDeviceFacts {
    VkPhysicalDevice Handle = VK_NULL_HANDLE;
    uint32_t Index = 0;  // in enumeration order
    std::string Name;
    VkPhysicalDeviceType Type = VK_PHYSICAL_DEVICE_TYPE_OTHER;
    uint32_t VendorId = 0;
    uint32_t DeviceId = 0;
    uint32_t SubSysId = 0;  // subsystem device << 16 | subsystem vendor, as DXGI gives it
    uint32_t Revision = 0;
    uint32_t DriverVersion = 0;
    uint32_t DriverId = 0;  // VkDriverId, 0 when the driver does not say
    uint8_t Uuid[16] = {};
    bool LuidValid = false;
    uint8_t Luid[8] = {};
    std::optional<PciAddress> Pci;
    AdapterMemory Memory;
};

// The device's LUID where Vulkan has one, else one derived from the device UUID (never 0).
LUID AdapterLuidOf(const VulkanDeviceFacts& device);

// The Vulkan driver version as four dot-separated numbers, unpacked the way the driver's vendor
// packs it.
std::string DriverVersionText(uint32_t vendorId, uint32_t driverId, uint32_t version);

// PCI\VEN_xxxx&DEV_xxxx&SUBSYS_xxxxxxxx&REV_xx for a PCI device, ROOT\DISPLAY\nnnn otherwise.
std::string PnpDeviceIdOf(const VulkanDeviceFacts& device);

// Subsystem id and revision of a PCI device from <sysRoot>/bus/pci/devices/<address>/; false
// when the files are not there.
bool ReadPciSubsystem(const std::string& sysRoot, const PciAddress& address, uint32_t& subSysId, uint32_t& revision);

struct DrmConnector {
    std::string Name;  // e.g. HDMI-A-1
    uint32_t Width = 0, Height = 0;  // of the preferred mode, 0 when it lists none
};

// The connected connectors of the DRM cards that sit on this PCI device, from <sysRoot>/class/drm.
std::vector<DrmConnector> ConnectedDrmConnectors(const std::string& sysRoot, const PciAddress& address);

// One vkd3d instance with the Vulkan physical devices it enumerates.
class Vkd3dInstance {
public:
    static HRESULT Create(std::shared_ptr<Vkd3dInstance>& instance);
    ~Vkd3dInstance();
    Vkd3dInstance(const Vkd3dInstance&) = delete;
    Vkd3dInstance& operator=(const Vkd3dInstance&) = delete;

    vkd3d_instance* Handle() const { return Instance; }
    const std::vector<VulkanDeviceFacts>& Devices() const { return PhysicalDevices; }

private:
    Vkd3dInstance() = default;
    vkd3d_instance* Instance = nullptr;
    std::vector<VulkanDeviceFacts> PhysicalDevices;
};

}  // namespace QRVNativeInternal::Platform::Linux
