// The Linux display-driver inventory: one controller per Vulkan physical device, named and ordered
// as the adapter source names and orders them.
#include "platform/SystemServices.h"
#include "platform/linux/VulkanDevices.h"

namespace QRVNativeInternal::Platform {

HRESULT QueryVideoControllers(std::vector<VideoController>& controllers) {
    std::shared_ptr<Linux::Vkd3dInstance> instance;
    // Without Vulkan there is no controller to report, which is not a failure of the inventory.
    if (FAILED(Linux::Vkd3dInstance::Create(instance))) return S_OK;
    for (const Linux::VulkanDeviceFacts& device : instance->Devices()) {
        VideoController controller;
        controller.Name = FromUtf8(device.Name);
        controller.PNPDeviceID = FromAscii(Linux::PnpDeviceIdOf(device));
        controller.DriverVersion = FromAscii(Linux::DriverVersionText(device.VendorId, device.DriverId, device.DriverVersion));
        // A ROOT\ device id carries no ids, yet the adapter has them: hand them over directly.
        controller.VendorId = device.VendorId;
        controller.DeviceId = device.DeviceId;
        controller.SubSysId = device.SubSysId;
        controller.RevisionId = device.Revision;
        controllers.push_back(std::move(controller));
    }
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
