// PCI facts that Vulkan does not report (subsystem and revision), read from sysfs.
#include <cstdio>
#include <fstream>

#include "platform/linux/VulkanDevices.h"

namespace QRVNativeInternal::Platform::Linux {

namespace {

// Takes the first line as hexadecimal. The %x conversion also accepts a leading 0x, so "0x10de"
// gives 0x10de. On failure value keeps what it held.
bool ReadHexFile(const std::string& path, uint32_t& value) {
    std::ifstream file(path);
    std::string text;
    if (!file || !std::getline(file, text)) return false;
    unsigned int parsed = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%x%c", &parsed, &tail) < 1) return false;
    value = parsed;
    return true;
}

}  // namespace

// The three files are read into locals first, so neither output changes unless every read
// succeeded.
bool ReadPciSubsystem(const std::string& sysRoot, const PciAddress& address, uint32_t& subSysId, uint32_t& revision) {
    const std::string device = sysRoot + "/bus/pci/devices/" + PciAddressText(address) + "/";
    uint32_t subVendor = 0, subDevice = 0, rev = 0;
    if (!ReadHexFile(device + "subsystem_vendor", subVendor) || !ReadHexFile(device + "subsystem_device", subDevice) ||
        !ReadHexFile(device + "revision", rev))
        return false;
    // Subsystem device 0x1467 with vendor 0x10de gives 0x146710de.
    subSysId = (subDevice & 0xffff) << 16 | (subVendor & 0xffff);
    revision = rev & 0xff;
    return true;
}

}  // namespace QRVNativeInternal::Platform::Linux
