#include "platform/linux/VulkanDevices.h"

#include <cstdio>
#include <cstring>
#include <string_view>

#include <vkd3d_utils.h>

#include "base/Utf8.h"

namespace QRVNativeInternal::Platform::Linux {

namespace {

constexpr std::string_view kSysRoot = "/sys";

// Asks for the count, then for the list. Any result other than VK_SUCCESS, including VK_INCOMPLETE
// when the list grew between the calls, counts as the extension being absent.
bool HasDeviceExtension(VkPhysicalDevice device, std::string_view name) {
    uint32_t count = 0;
    if (vkEnumerateDeviceExtensionProperties(device, nullptr, &count, nullptr) != VK_SUCCESS) return false;
    std::vector<VkExtensionProperties> extensions(count);
    if (vkEnumerateDeviceExtensionProperties(device, nullptr, &count, extensions.data()) != VK_SUCCESS) return false;
    for (const VkExtensionProperties& extension : extensions)
        if (name == extension.extensionName) return true;
    return false;
}

VulkanDeviceFacts DescribeDevice(VkInstance instance, VkPhysicalDevice handle, uint32_t index) {
    VulkanDeviceFacts facts;
    facts.Handle = handle;
    facts.Index = index;
    VkPhysicalDeviceProperties properties{};
    vkGetPhysicalDeviceProperties(handle, &properties);
    // A driver cuts a long name to the field, maybe inside a character: that character goes whole,
    // rather than come out as U+FFFD in the description and the identity text.
    const std::string_view name(properties.deviceName, strnlen(properties.deviceName, sizeof(properties.deviceName)));
    facts.Name.assign(name.substr(0, WithoutCutCharacter(name)));
    facts.Type = properties.deviceType;
    facts.VendorId = properties.vendorID;
    facts.DeviceId = properties.deviceID;
    facts.DriverVersion = properties.driverVersion;

    // The extended properties come through the instance extension the instance was asked for;
    // each structure is chained only where the device offers its extension.
    auto getProperties2 = reinterpret_cast<PFN_vkGetPhysicalDeviceProperties2KHR>(
        vkGetInstanceProcAddr(instance, "vkGetPhysicalDeviceProperties2KHR"));
    if (getProperties2 != nullptr) {
        VkPhysicalDeviceProperties2KHR properties2{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PROPERTIES_2_KHR, nullptr, {}};
        VkPhysicalDeviceIDPropertiesKHR ids{VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_ID_PROPERTIES_KHR, nullptr, {}, {}, {}, 0, VK_FALSE};
        VkPhysicalDeviceDriverPropertiesKHR driver{};
        driver.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_DRIVER_PROPERTIES_KHR;
        VkPhysicalDevicePCIBusInfoPropertiesEXT pci{};
        pci.sType = VK_STRUCTURE_TYPE_PHYSICAL_DEVICE_PCI_BUS_INFO_PROPERTIES_EXT;
        properties2.pNext = &ids;
        void** tail = &ids.pNext;
        const bool hasDriver = HasDeviceExtension(handle, VK_KHR_DRIVER_PROPERTIES_EXTENSION_NAME);
        const bool hasPci = HasDeviceExtension(handle, VK_EXT_PCI_BUS_INFO_EXTENSION_NAME);
        if (hasDriver) {
            *tail = &driver;
            tail = &driver.pNext;
        }
        if (hasPci) *tail = &pci;
        getProperties2(handle, &properties2);
        std::memcpy(facts.Uuid, ids.deviceUUID, sizeof(facts.Uuid));
        facts.LuidValid = ids.deviceLUIDValid != VK_FALSE;
        if (facts.LuidValid) std::memcpy(facts.Luid, ids.deviceLUID, sizeof(facts.Luid));
        if (hasDriver) facts.DriverId = static_cast<uint32_t>(driver.driverID);
        if (hasPci) facts.Pci = PciAddress{pci.pciDomain, pci.pciBus, pci.pciDevice, pci.pciFunction};
    }
    if (facts.Pci) ReadPciSubsystem(std::string(kSysRoot), *facts.Pci, facts.SubSysId, facts.Revision);

    VkPhysicalDeviceMemoryProperties memory{};
    vkGetPhysicalDeviceMemoryProperties(handle, &memory);
    std::vector<MemoryHeap> heaps;
    for (uint32_t i = 0; i < memory.memoryHeapCount && i < VK_MAX_MEMORY_HEAPS; ++i)
        heaps.push_back({memory.memoryHeaps[i].size, (memory.memoryHeaps[i].flags & VK_MEMORY_HEAP_DEVICE_LOCAL_BIT) != 0});
    facts.Memory = AdapterMemoryFromHeaps(facts.Type, heaps);
    return facts;
}

enum class VersionPacking { Standard, Nvidia, IntelWindows };

// A driver id from the driver is matched against DriverId alone; VendorWithoutDriverId counts only
// when that id is 0.
struct VersionPackingRow {
    uint32_t DriverId;
    // The vendor whose devices use this packing when the driver does not name itself; 0 for none.
    uint32_t VendorWithoutDriverId;
    VersionPacking Packing;
};

// Every driver not listed here (Mesa's among them) packs major.minor.patch the standard way. The
// vendor alone does not decide: Mesa drives NVIDIA and Intel devices too.
constexpr VersionPackingRow kVersionPackings[] = {
    {VK_DRIVER_ID_NVIDIA_PROPRIETARY, 0x10DE, VersionPacking::Nvidia},
    {VK_DRIVER_ID_INTEL_PROPRIETARY_WINDOWS, 0, VersionPacking::IntelWindows},
};

}  // namespace

// Bus 1, device 0, function 0 in domain 0 gives "0000:01:00.0". The digits are lower-case
// hexadecimal because the text becomes part of a sysfs path.
std::string PciAddressText(const PciAddress& address) {
    char text[32];
    std::snprintf(text, sizeof(text), "%04x:%02x:%02x.%x", address.Domain, address.Bus, address.Device,
                  address.Function);
    return text;
}

// Sums the heaps into device-local and host totals, then assigns the totals by device type. An
// integrated GPU with 1 GiB device-local and 15 GiB host reports 1 GiB dedicated system and 15 GiB
// shared; with a single 16 GiB device-local heap it reports 16 GiB shared and nothing dedicated.
// No heaps give all zeros.
AdapterMemory AdapterMemoryFromHeaps(VkPhysicalDeviceType type, const std::vector<MemoryHeap>& heaps) {
    uint64_t deviceLocal = 0, host = 0;
    for (const MemoryHeap& heap : heaps) (heap.DeviceLocal ? deviceLocal : host) += heap.Size;
    AdapterMemory memory;
    switch (type) {
        case VK_PHYSICAL_DEVICE_TYPE_CPU:
            // All of it is the CPU's own memory.
            memory.SharedSystemMemory = deviceLocal + host;
            break;
        case VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU:
            // Device-local heaps next to host heaps are system memory set aside for the GPU; a
            // device whose every heap is device-local shares all of it with the CPU.
            if (host == 0) {
                memory.SharedSystemMemory = deviceLocal;
            } else {
                memory.DedicatedSystemMemory = deviceLocal;
                memory.SharedSystemMemory = host;
            }
            break;
        default:
            memory.DedicatedVideoMemory = deviceLocal;
            memory.SharedSystemMemory = host;
            break;
    }
    return memory;
}

LUID AdapterLuidOf(const VulkanDeviceFacts& device) {
    LUID luid{};
    if (device.LuidValid) {
        std::memcpy(&luid.LowPart, device.Luid, 4);
        std::memcpy(&luid.HighPart, device.Luid + 4, 4);
        return luid;
    }
    // FNV-1a over the UUID: the same device gets the same LUID in every process.
    uint64_t hash = 0xcbf29ce484222325ull;
    // The multiplication wraps modulo 2^64, which is well defined for unsigned types and part of
    // the hash.
    for (uint8_t byte : device.Uuid) hash = (hash ^ byte) * 0x100000001b3ull;
    luid.LowPart = static_cast<DWORD>(hash);
    luid.HighPart = static_cast<LONG>(static_cast<uint32_t>(hash >> 32));
    if (luid.LowPart == 0 && luid.HighPart == 0) luid.LowPart = 1;  // a zero LUID names no adapter
    return luid;
}

// Picks the bit layout from the table, falling back to Standard, then unpacks. For example, driver
// id 0 with vendor 0x10DE selects Nvidia, while a nonzero id that is not in the table selects
// Standard even for that vendor.
std::string DriverVersionText(uint32_t vendorId, uint32_t driverId, uint32_t version) {
    VersionPacking packing = VersionPacking::Standard;
    for (const VersionPackingRow& row : kVersionPackings)
        if (driverId != 0 ? row.DriverId == driverId : (row.VendorWithoutDriverId != 0 && row.VendorWithoutDriverId == vendorId))
            packing = row.Packing;
    uint32_t parts[4] = {};
    switch (packing) {
        case VersionPacking::Nvidia:
            // Fields of 10, 8, 8 and 6 bits: 535 << 22 | 129 << 14 | 3 << 6 reads as 535.129.3.0.
            parts[0] = (version >> 22) & 0x3ff;
            parts[1] = (version >> 14) & 0xff;
            parts[2] = (version >> 6) & 0xff;
            parts[3] = version & 0x3f;
            break;
        case VersionPacking::IntelWindows:
            // 18 bits and 14 bits: 101 << 14 | 2111 reads as 101.2111.0.0.
            parts[0] = version >> 14;
            parts[1] = version & 0x3fff;
            break;
        case VersionPacking::Standard:
            parts[0] = version >> 22;
            parts[1] = (version >> 12) & 0x3ff;
            parts[2] = version & 0xfff;
            break;
    }
    char text[64];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", parts[0], parts[1], parts[2], parts[3]);
    return text;
}

// The ids are padded upper-case hexadecimal, so revision 0xa1 ends the text with REV_A1. Without a
// PCI address the enumeration index tells devices apart: index 3 ends in 0003, and the id changes
// if the enumeration order does.
std::string PnpDeviceIdOf(const VulkanDeviceFacts& device) {
    char text[96];
    if (device.Pci)
        std::snprintf(text, sizeof(text), "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%08X&REV_%02X", device.VendorId, device.DeviceId,
                      device.SubSysId, device.Revision);
    else
        std::snprintf(text, sizeof(text), "ROOT\\DISPLAY\\%04u", device.Index);
    return text;
}

// The output is assigned only after every step succeeded. On an early return the local shared_ptr
// destroys the half-built object, and its destructor releases the vkd3d instance if there is one.
HRESULT Vkd3dInstance::Create(std::shared_ptr<Vkd3dInstance>& instance) {
    // Device UUIDs, LUIDs and the driver's name need the extended property queries.
    static const char* const kOptionalExtensions[] = {VK_KHR_GET_PHYSICAL_DEVICE_PROPERTIES_2_EXTENSION_NAME,
                                                      VK_KHR_EXTERNAL_MEMORY_CAPABILITIES_EXTENSION_NAME};
    vkd3d_optional_instance_extensions_info optional{};
    optional.type = VKD3D_STRUCTURE_TYPE_OPTIONAL_INSTANCE_EXTENSIONS_INFO;
    optional.extensions = kOptionalExtensions;
    optional.extension_count = 2;
    vkd3d_instance_create_info info{};
    info.type = VKD3D_STRUCTURE_TYPE_INSTANCE_CREATE_INFO;
    info.next = &optional;
    info.pfn_signal_event = vkd3d_signal_event;  // vkd3d refuses an instance without one
    // wchar_t is four bytes on Linux and two on Windows, so vkd3d has to be told the width in use.
    info.wchar_size = sizeof(WCHAR);

    // The constructor is private, which rules out std::make_shared.
    std::shared_ptr<Vkd3dInstance> created(new Vkd3dInstance());
    const HRESULT hr = vkd3d_create_instance(&info, &created->Instance);
    if (FAILED(hr)) return hr;
    const VkInstance vkInstance = vkd3d_instance_get_vk_instance(created->Instance);
    uint32_t count = 0;
    // Vulkan errors are negative; VK_INCOMPLETE is positive and passes, leaving the devices that
    // were returned.
    if (vkEnumeratePhysicalDevices(vkInstance, &count, nullptr) < 0) return E_FAIL;
    std::vector<VkPhysicalDevice> handles(count);
    if (vkEnumeratePhysicalDevices(vkInstance, &count, handles.data()) < 0) return E_FAIL;
    // The second call may return fewer devices than the first announced; trimming drops the unused
    // null handles.
    handles.resize(count);
    for (uint32_t i = 0; i < count; ++i) created->PhysicalDevices.push_back(DescribeDevice(vkInstance, handles[i], i));
    instance = std::move(created);
    return S_OK;
}

// The physical device handles in the records belong to the Vulkan instance and must not be used
// after it is gone.
Vkd3dInstance::~Vkd3dInstance() {
    if (Instance != nullptr) vkd3d_instance_decref(Instance);
}

}  // namespace QRVNativeInternal::Platform::Linux
