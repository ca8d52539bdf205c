/*
 * Checks how adapters are found and described on Linux. The first tests feed hand-made facts to
 * the conversions for memory, driver version, LUID and device id, and a temporary sysfs tree to
 * the PCI and connector readers, so they need no graphics hardware. The last two go through the
 * platform interface to the machine's own Vulkan devices and compare its answers with those of
 * vkd3d and of the driver inventory. The device id links both parts: the form that is built and
 * parsed here by hand is also the one demanded of the real inventory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>

#include "host/DisplayDriverInventory.h"
#include "platform/DisplayAdapters.h"
#include "platform/SystemServices.h"
#include "platform/linux/VulkanDevices.h"
#include "support/Requirement.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Platform::Linux;

namespace {

// The ull suffix makes products such as 16 * GiB 64 bits wide; they would not fit into 32 bits.
constexpr uint64_t GiB = 1ull << 30, MiB = 1ull << 20;


TEST(AdapterMemory, HeapsMapByDeviceType) {
    struct Case {
        const char* What;
        VkPhysicalDeviceType Type;
        // The flag of a heap says whether it is device-local.
        std::vector<MemoryHeap> Heaps;
        uint64_t Video, DedicatedSystem, Shared;
    };
    // On discrete and virtual GPUs the device-local heaps add up to video memory and the others to
    // shared memory. An integrated GPU with one heap reports it all as shared; with a separate
    // host heap, its local heaps count as dedicated system memory, so 512 MiB + 256 MiB = 768 MiB.
    // For a CPU device all heaps are shared, 1 GiB + 3 GiB = 4 GiB.
    const Case cases[] = {
        {"discrete: VRAM and host heap", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, {{8 * GiB, true}, {16 * GiB, false}, {256 * MiB, true}},
         8 * GiB + 256 * MiB, 0, 16 * GiB},
        {"discrete without host heap", VK_PHYSICAL_DEVICE_TYPE_DISCRETE_GPU, {{4 * GiB, true}}, 4 * GiB, 0, 0},
        {"integrated, one unified heap", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU, {{12 * GiB, true}}, 0, 0, 12 * GiB},
        {"integrated with a carve-out", VK_PHYSICAL_DEVICE_TYPE_INTEGRATED_GPU,
         {{512 * MiB, true}, {14 * GiB, false}, {256 * MiB, true}}, 0, 768 * MiB, 14 * GiB},
        {"CPU", VK_PHYSICAL_DEVICE_TYPE_CPU, {{2 * GiB, true}}, 0, 0, 2 * GiB},
        {"CPU with two heaps", VK_PHYSICAL_DEVICE_TYPE_CPU, {{1 * GiB, true}, {3 * GiB, false}}, 0, 0, 4 * GiB},
        {"virtual GPU reads as discrete", VK_PHYSICAL_DEVICE_TYPE_VIRTUAL_GPU, {{1 * GiB, true}, {2 * GiB, false}}, 1 * GiB, 0, 2 * GiB},
        {"no heaps", VK_PHYSICAL_DEVICE_TYPE_OTHER, {}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const AdapterMemory memory = AdapterMemoryFromHeaps(c.Type, c.Heaps);
        EXPECT_EQ(memory.DedicatedVideoMemory, c.Video) << c.What;
        EXPECT_EQ(memory.DedicatedSystemMemory, c.DedicatedSystem) << c.What;
        EXPECT_EQ(memory.SharedSystemMemory, c.Shared) << c.What;
    }
}

TEST(DriverVersion, EachVendorPackingDecodes) {
    struct Case {
        const char* What;
        uint32_t Vendor, DriverId, Version;
        const char* Text;
    };
    // The driver id decides before the vendor does: NVIDIA hardware on a Mesa driver uses the
    // standard Vulkan packing of 10, 10 and 12 bits. Without a driver id, NVIDIA still gets its
    // own packing, while Intel falls back to the standard one. Formats with fewer than four fields
    // are filled up with zeros, so 22.3.6 becomes 22.3.6.0.
    const Case cases[] = {
        // 525.147.05.00 packed 10.8.8.6
        {"NVIDIA proprietary", 0x10DE, VK_DRIVER_ID_NVIDIA_PROPRIETARY, (525u << 22) | (147u << 14) | (5u << 6) | 3u, "525.147.5.3"},
        {"NVIDIA without a driver id", 0x10DE, 0, (470u << 22) | (82u << 14), "470.82.0.0"},
        // 101.4502 packed 18.14
        {"Intel on Windows", 0x8086, VK_DRIVER_ID_INTEL_PROPRIETARY_WINDOWS, (101u << 14) | 4502u, "101.4502.0.0"},
        {"Intel with Mesa", 0x8086, VK_DRIVER_ID_INTEL_OPEN_SOURCE_MESA, VK_MAKE_VERSION(22, 3, 6), "22.3.6.0"},
        {"Intel without a driver id", 0x8086, 0, VK_MAKE_VERSION(21, 2, 1), "21.2.1.0"},
        {"NVIDIA hardware on a Mesa driver", 0x10DE, VK_DRIVER_ID_MESA_LLVMPIPE, VK_MAKE_VERSION(23, 1, 0), "23.1.0.0"},
        {"AMD with RADV", 0x1002, VK_DRIVER_ID_MESA_RADV, VK_MAKE_VERSION(23, 1, 2), "23.1.2.0"},
        {"AMD proprietary", 0x1002, VK_DRIVER_ID_AMD_PROPRIETARY, VK_MAKE_VERSION(2, 0, 279), "2.0.279.0"},
        {"lavapipe", 0x10005, VK_DRIVER_ID_MESA_LLVMPIPE, 1, "0.0.1.0"},
        {"largest standard fields", 0x1234, 0, 0xFFFFFFFFu, "1023.1023.4095.0"},
    };
    for (const Case& c : cases) EXPECT_EQ(DriverVersionText(c.Vendor, c.DriverId, c.Version), c.Text) << c.What;
}

TEST(AdapterLuid, DeviceLuidWhenValidElseStableFromTheUuid) {
    VulkanDeviceFacts device;
    device.LuidValid = true;
    // The bytes are in little-endian order: the first four read as 0x12345678 and go to LowPart,
    // the last four read as 2 and go to HighPart.
    const uint8_t luidBytes[8] = {0x78, 0x56, 0x34, 0x12, 0x02, 0x00, 0x00, 0x00};
    std::memcpy(device.Luid, luidBytes, 8);
    LUID luid = AdapterLuidOf(device);
    EXPECT_EQ(luid.LowPart, 0x12345678u);
    EXPECT_EQ(luid.HighPart, 2);

    // LuidValid is not set on these two, so their LUIDs have to be derived from the UUID.
    VulkanDeviceFacts a, b;
    const uint8_t uuid[16] = {0x6d, 0x65, 0x73, 0x61, 0x32, 0x32, 0x2e, 0x33, 0x2e, 0x36};
    std::memcpy(a.Uuid, uuid, 16);
    std::memcpy(b.Uuid, uuid, 16);
    // A differing name must not change the result, or one device could appear under two LUIDs.
    b.Name = "another name, same device";
    const LUID first = AdapterLuidOf(a), again = AdapterLuidOf(b);
    EXPECT_EQ(first.LowPart, again.LowPart);
    EXPECT_EQ(first.HighPart, again.HighPart);
    // A zero LUID could not be told from one that was never filled in.
    EXPECT_TRUE(first.LowPart != 0 || first.HighPart != 0);
    // Changing only the last byte shows that the end of the UUID takes part in the result too.
    // Either half of the LUID may differ.
    b.Uuid[15] = 1;
    const LUID other = AdapterLuidOf(b);
    EXPECT_TRUE(other.LowPart != first.LowPart || other.HighPart != first.HighPart);
}

TEST(PnpDeviceId, PciFormParsesBackToTheSameIdsAndOthersAreRoot) {
    VulkanDeviceFacts device;
    device.VendorId = 0x10DE;
    device.DeviceId = 0x1E87;
    // The subsystem's device id is in the upper 16 bits and its vendor id in the lower 16, the
    // same layout that ReadPciSubsystem has to produce.
    device.SubSysId = 0x13AA10DE;
    device.Revision = 0xA1;
    device.Pci = PciAddress{0, 1, 0, 0};
    const std::string pci = PnpDeviceIdOf(device);
    EXPECT_EQ(pci, "PCI\\VEN_10DE&DEV_1E87&SUBSYS_13AA10DE&REV_A1");
    DisplayDriverRecord record;
    // Parsing the text back guards the fixed field widths of 4, 4, 8 and 2 hex digits, on which a
    // match between driver records and adapters depends.
    ASSERT_TRUE(ParsePnpDeviceId(FromAscii(pci), record));
    EXPECT_EQ(record.VendorId, 0x10DEu);
    EXPECT_EQ(record.DeviceId, 0x1E87u);
    EXPECT_EQ(record.SubSysId, 0x13AA10DEu);
    EXPECT_EQ(record.RevisionId, 0xA1u);

    // Without a PCI address the id is made from the device's index alone, padded to four digits.
    device.Pci.reset();
    device.Index = 3;
    EXPECT_EQ(PnpDeviceIdOf(device), "ROOT\\DISPLAY\\0003");
}

// A small sysfs: two cards on two PCI devices, connectors in every state, and a render node.
class SysfsTree : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name keep test processes that run at the same time out of each
        // other's trees.
        Root = std::filesystem::temp_directory_path() /
               ("qrv-sysfs-" + std::to_string(::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier, interrupted run with the same process id may have left behind.
        std::filesystem::remove_all(Root);
        Write("bus/pci/devices/0000:01:00.0/subsystem_vendor", "0x10de\n");
        Write("bus/pci/devices/0000:01:00.0/subsystem_device", "0x13aa\n");
        Write("bus/pci/devices/0000:01:00.0/revision", "0xa1\n");
        Write("bus/pci/devices/0000:02:00.0/revision", "0x00\n");  // no subsystem files
        Card("card0", "0000:01:00.0");
        Card("card1", "0000:02:00.0");
        // Connectors have no device link of their own; the card name at the start of the directory
        // name is what ties them to a PCI device. The entries cover connected with modes,
        // disconnected, and connected without modes.
        Write("class/drm/card0-HDMI-A-1/status", "connected\n");
        Write("class/drm/card0-HDMI-A-1/modes", "2560x1440\n1920x1080\n");
        Write("class/drm/card0-DP-1/status", "disconnected\n");
        Write("class/drm/card0-DP-1/modes", "");
        Write("class/drm/card0-eDP-1/status", "connected\n");
        Write("class/drm/card0-eDP-1/modes", "");
        Write("class/drm/card1-DP-2/status", "connected\n");
        Write("class/drm/card1-DP-2/modes", "1280x720\n");
        // A render node is neither a card nor a connector and must not show up in the results.
        Write("class/drm/renderD128/dev", "226:128\n");
    }
    void TearDown() override { std::filesystem::remove_all(Root); }

    void Write(const std::string& path, const std::string& text) {
        std::filesystem::create_directories((Root / path).parent_path());
        std::ofstream(Root / path) << text;
    }
    void Card(const std::string& card, const std::string& pci) {
        // The card's directory has to exist before a link can be created inside it.
        std::filesystem::create_directories(Root / "class/drm" / card);
        std::filesystem::create_directory_symlink(Root / "bus/pci/devices" / pci, Root / "class/drm" / card / "device");
    }

    std::filesystem::path Root;
};

TEST_F(SysfsTree, SubsystemAndRevisionOfAPciDevice) {
    // The marker 7 occurs in none of the files, so a value that was not written can be recognised.
    uint32_t subSys = 7, revision = 7;
    ASSERT_TRUE(ReadPciSubsystem(Root.string(), PciAddress{0, 1, 0, 0}, subSys, revision));
    EXPECT_EQ(subSys, 0x13AA10DEu);
    EXPECT_EQ(revision, 0xA1u);
    subSys = revision = 7;
    // This device has a revision file but no subsystem files, and that alone makes the read fail.
    // The next call asks for a device that does not exist.
    EXPECT_FALSE(ReadPciSubsystem(Root.string(), PciAddress{0, 2, 0, 0}, subSys, revision));
    EXPECT_FALSE(ReadPciSubsystem(Root.string(), PciAddress{0, 9, 0, 0}, subSys, revision));
    EXPECT_EQ(subSys, 7u);
}

TEST_F(SysfsTree, ConnectedConnectorsOfTheCardsOnTheDevice) {
    const std::vector<DrmConnector> first = ConnectedDrmConnectors(Root.string(), PciAddress{0, 1, 0, 0});
    ASSERT_EQ(first.size(), 2u);
    // The card prefix is cut from the name. The order is part of what is tested: directory
    // iteration has no fixed order, yet HDMI-A-1 has to come before eDP-1.
    EXPECT_EQ(first[0].Name, "HDMI-A-1");
    EXPECT_EQ(first[0].Width, 2560u);  // the preferred (first) mode
    EXPECT_EQ(first[0].Height, 1440u);
    EXPECT_EQ(first[1].Name, "eDP-1");
    // A connected connector with an empty mode list is still returned, with a size of 0.
    EXPECT_EQ(first[1].Width, 0u);
    const std::vector<DrmConnector> second = ConnectedDrmConnectors(Root.string(), PciAddress{0, 2, 0, 0});
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].Name, "DP-2");
    // An unknown device and a missing sysfs root both give an empty list and not an error.
    EXPECT_TRUE(ConnectedDrmConnectors(Root.string(), PciAddress{0, 3, 0, 0}).empty());
    EXPECT_TRUE(ConnectedDrmConnectors((Root / "nothing").string(), PciAddress{0, 1, 0, 0}).empty());
}

// The machine's own Vulkan devices, through the platform interface.
TEST(VulkanAdapters, EnumeratesDescribesAndCreatesOnTheChosenDevice) {
    std::shared_ptr<Platform::DisplayFactory> factory;
    const HRESULT created = Platform::CreateDisplayFactory(factory);
    QRV_REQUIRE(SUCCEEDED(created), "a Vulkan driver for vkd3d (mesa-vulkan-drivers)");
    std::unique_ptr<Platform::DisplayAdapter> adapter;
    QRV_REQUIRE(SUCCEEDED(factory->EnumAdapters(0, adapter)), "a Vulkan physical device");

    uint32_t count = 1;
    // Starts at 1 because adapter 0 was found above. The call in the condition does the work, so
    // count ends at the first index that yields no adapter.
    for (std::unique_ptr<Platform::DisplayAdapter> next; factory->EnumAdapters(count, next) == S_OK;) ++count;
    std::unique_ptr<Platform::DisplayAdapter> past;
    EXPECT_EQ(factory->EnumAdapters(count, past), kDxgiErrorNotFound);

    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_EQ(factory->EnumAdapters(i, adapter), S_OK);
        Platform::AdapterDescription desc, desc2;
        ASSERT_EQ(adapter->GetDesc1(desc), S_OK);
        // The second description is only asked for once this query has succeeded, so keep the
        // order.
        ASSERT_EQ(adapter->QueryAdapter3(), S_OK);
        ASSERT_EQ(adapter->GetDesc2(desc2), S_OK);
        EXPECT_EQ(desc.Description, desc2.Description);
        EXPECT_FALSE(desc.Description.empty());
        EXPECT_TRUE(desc.AdapterLuid.LowPart != 0 || desc.AdapterLuid.HighPart != 0);
        EXPECT_GT(desc.DedicatedVideoMemory + desc.DedicatedSystemMemory + desc.SharedSystemMemory, 0u);

        ComPtr<ID3D12Device> device;
        ASSERT_EQ(adapter->CreateDevice(D3D_FEATURE_LEVEL_11_0, device), S_OK);
        LUID luid{};
        device->GetAdapterLuid(&luid);
        // Equal LUIDs show that the device was created on this adapter and not on some default
        // one. The name read from the Vulkan device behind it confirms this independently of the
        // LUID.
        EXPECT_EQ(luid.LowPart, desc.AdapterLuid.LowPart);
        EXPECT_EQ(luid.HighPart, desc.AdapterLuid.HighPart);
        VkPhysicalDeviceProperties properties{};
        vkGetPhysicalDeviceProperties(vkd3d_get_vk_physical_device(device.Get()), &properties);
        EXPECT_EQ(FromUtf8(properties.deviceName), desc.Description);
        EXPECT_EQ(desc.Flags, properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU ? Platform::kAdapterFlagSoftware : 0u);

        // Starts at 0 so that the check for a non-zero status proves the failed call has set it.
        int agsStatus = 0;
        ComPtr<ID3D12Device> agsDevice;
        EXPECT_TRUE(FAILED(adapter->CreateDeviceThroughAgs(nullptr, D3D_FEATURE_LEVEL_11_0, agsStatus, agsDevice)));
        EXPECT_FALSE(agsDevice);
        EXPECT_NE(agsStatus, 0);

        // Headless machines have no outputs; where a display exists its name is no monitor's.
        std::unique_ptr<Platform::DisplayOutput> output;
        if (adapter->EnumOutputs(0, output) == S_OK) {
            // On a hardware GPU without a display neither branch applies, as the number of outputs
            // depends on the machine; only a CPU device is required to have none.
            std::string monitor;
            EXPECT_TRUE(FAILED(output->GetMonitorDeviceName(monitor)));
        } else if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU) {
            EXPECT_EQ(adapter->EnumOutputs(0, output), kDxgiErrorNotFound);
        }
    }
}

TEST(VulkanInventory, OneControllerPerDeviceThatTheAdaptersFind) {
    std::shared_ptr<Platform::DisplayFactory> factory;
    QRV_REQUIRE(SUCCEEDED(Platform::CreateDisplayFactory(factory)), "a Vulkan driver for vkd3d (mesa-vulkan-drivers)");
    std::vector<Platform::VideoController> controllers;
    ASSERT_EQ(Platform::QueryVideoControllers(controllers), S_OK);
    std::vector<DisplayDriverRecord> drivers;
    // The controllers are handed over together with the status of their query, here S_OK.
    ASSERT_EQ(CollectDisplayDrivers(drivers, S_OK, controllers), S_OK);

    static const std::regex kFourNumbers(R"(\d+\.\d+\.\d+\.\d+)");
    // The two alternatives are the forms PnpDeviceIdOf gives for a device with and without a PCI
    // address.
    static const std::regex kDeviceId(R"((PCI\\VEN_[0-9A-F]{4}&DEV_[0-9A-F]{4}&SUBSYS_[0-9A-F]{8}&REV_[0-9A-F]{2})|(ROOT\\DISPLAY\\\d{4}))");
    std::unique_ptr<Platform::DisplayAdapter> adapter;
    // Declared outside the loop because its final value, the number of adapters, is compared with
    // the number of controllers.
    uint32_t i = 0;
    for (; factory->EnumAdapters(i, adapter) == S_OK; ++i) {
        // Controllers and adapters are compared by position. This stops the test before a shorter
        // controller list is indexed past its end.
        ASSERT_LT(i, controllers.size());
        EXPECT_TRUE(std::regex_match(ToUtf8(controllers[i].DriverVersion), kFourNumbers)) << ToUtf8(controllers[i].DriverVersion);
        EXPECT_TRUE(std::regex_match(ToUtf8(controllers[i].PNPDeviceID), kDeviceId)) << ToUtf8(controllers[i].PNPDeviceID);
        Platform::AdapterDescription desc;
        ASSERT_EQ(adapter->GetDesc1(desc), S_OK);
        // The lookup uses only what the adapter itself reports, so finding the record with the
        // controller's version shows that both sides describe the device in the same way.
        const DisplayDriverRecord* driver =
            FindDisplayDriver(drivers, desc.Description, desc.VendorId, desc.DeviceId, desc.SubSysId, desc.Revision);
        ASSERT_NE(driver, nullptr) << ToUtf8(desc.Description);
        EXPECT_EQ(driver->DriverVersion, controllers[i].DriverVersion);
    }
    EXPECT_EQ(controllers.size(), i);
}

}  // namespace
