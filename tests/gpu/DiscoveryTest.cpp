/*
 * Runs adapter discovery against made-up machines and checks what it leaves behind. A fixture test
 * fills the fake factory's adapters and outputs, and where needed the driver inventory and context
 * options, then calls InitialiseSystem, so that setup has to come first. Results are read from two
 * places: the fixed-size records in SystemInformation, and the adapter groups with their named
 * values. The AGS permission check is tested by a direct call on a hand-laid structure. The last
 * test uses the real machine and compares its record with what Vulkan reports.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <vkd3d_utils.h>

#include "gpu/AdapterDiscovery.h"
#include "gpu/AgsGpuInfo.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "interface/QRVContext.h"
#include "report/IdentityText.h"
#include "FakeMachine.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::FakeMachine;

namespace {

class Discovery : public MadeUpMachine {
protected:
    // Returns a live reference, so a later InitialiseSystem changes what it shows; a test that
    // compares two runs must copy the structure first.
    const ::SystemInformation& Info() const { return Context.SystemInformation; }
};

TEST_F(Discovery, SkipsSoftwareRemoteAndBasicRenderAdapters) {
    FakeAdapterSetup software = Hardware(1, u"Software");
    software.Desc.Flags = Platform::kAdapterFlagSoftware;
    FakeAdapterSetup remote = Hardware(2, u"Remote");
    remote.Desc.Flags = Platform::kAdapterFlagRemote;
    FakeAdapterSetup basic = Hardware(3, u"Microsoft Basic Render Driver");
    // This adapter gets no software flag here; its vendor and device ids and its name are what
    // mark it.
    basic.Desc.VendorId = 0x1414;
    basic.Desc.DeviceId = 0x8C;
    Factory->Adapters = {software, remote, basic};
    EXPECT_EQ(Context.InitialiseSystem(), kDxgiErrorUnsupported);
    EXPECT_EQ(Info().NumAdapters, 0u);
    // The memory total, 2^34 bytes or 16 GiB, is filled in even though discovery ends with an
    // error for want of an adapter.
    EXPECT_EQ(Info().TotalPhysicalMemory, uint64_t{1} << 34);

    // A host that asks for software adapters gets that one, and only that one.
    Context.Desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
    // The same three adapters are offered again. The flag admits the one marked as software, while
    // the remote and basic render adapters stay out, hence a count of one.
    EXPECT_EQ(Context.InitialiseSystem(), S_OK);
    ASSERT_EQ(Info().NumAdapters, 1u);
    EXPECT_EQ(FromFixed(Info().Adapters[0].Description), u"Software");
}

TEST_F(Discovery, FillsRecordsAndNamedValues) {
    Factory->Adapters = {Hardware(0x42, u"Vendor GPU & <Co>", {{u"\\\\.\\DISPLAY1", true, ""}})};
    // The controller bears the adapter's description as its name, which ties the driver version to
    // this adapter.
    Controllers = {{u"Vendor GPU & <Co>", u"PCI\\VEN_10DE&DEV_1E87&SUBSYS_13AA10DE&REV_A1\\4&1", u"26.20.100.7870"}};
    // The mapping's numbers are device id, vendor id and revision, in that order: the same values
    // as DEV_1E87, VEN_10DE and REV_A1 above.
    Context.Configuration.GpuNameMappings = {{u"Known Model", 0x1E87, 0x10DE, 0xA1}};
    ASSERT_EQ(Context.InitialiseSystem(), S_OK);
    ASSERT_EQ(Info().NumAdapters, 1u);
    const AdapterInformation& record = Info().Adapters[0];
    EXPECT_EQ(record.AdapterLuid.LowPart, 0x42u);
    EXPECT_EQ(FromFixed(record.KnownDeviceName), u"Known Model");
    // The record holds the platform's code for the feature level, while the group's named value
    // below holds the plain number 11.0. Code that compares levels must know which of the two it
    // reads.
    EXPECT_EQ(record.FeatureLevel, 0xb000u);
    EXPECT_EQ(record.DedicatedVideoMemory, 8ull << 30);
    EXPECT_EQ(FromFixed(record.DriverVersion), u"26.20.100.7870");
    // The text splits at its dots: 26.20.100.7870 gives major 26, minor 20, build 100 and revision
    // 7870.
    EXPECT_EQ(record.DriverVersionMajor, 26);
    EXPECT_EQ(record.DriverVersionRevision, 7870);

    const D3DAdapterInstrumentGroup& group = *Context.AdapterGroups[0];
    EXPECT_EQ(group.KnownDeviceName, u"Known Model");
    EXPECT_EQ(group.DriverVersionText, u"26.20.100.7870");
    EXPECT_EQ(group.Values.at(u"FeatureLevel"), 11.0);
    EXPECT_EQ(group.Values.at(u"DedicatedVideoMemory"), 8.0 * (1ull << 30));
    // No AGS data is given here, yet the value must exist and be zero: at() throws on an absent
    // name.
    EXPECT_EQ(group.Values.at(u"TeraFlops"), 0.0);
    EXPECT_EQ(group.Values.at(u"DisplayDriverVersion.Build"), 100.0);
    // Only the presence of the value is checked, because the tier depends on the device.
    EXPECT_EQ(group.Values.count(u"ResourceBindingTier"), 1u);

    ASSERT_EQ(Info().NumMonitors, 1u);
    EXPECT_EQ(FromFixed(Info().Monitors[0].DeviceName), u"\\\\.\\DISPLAY1");
    EXPECT_EQ(Info().Monitors[0].Width, 1920u);
    EXPECT_EQ(Info().Monitors[0].Height, 1080u);
    EXPECT_EQ(Info().Monitors[0].Rotation, 1u);
}

// A mapped name or description longer than the record's field is cut before a character that
// does not fit whole: never between the two halves of a surrogate pair, in the record or in the
// identity text made from it.
TEST_F(Discovery, LongNamesAreCutAtACodePointBoundary) {
    const std::u16string face = u"\U0001F600";
    // The face takes two UTF-16 units, at indexes 126 and 127. A cut that merely kept 127 units
    // would end on the first half of the pair, so the expected text stops after the 126 letters.
    const std::u16string name = std::u16string(126, u'K') + face + u"tail";
    const std::u16string description = std::u16string(126, u'D') + face + u"tail";
    Factory->Adapters = {Hardware(0x42, description.c_str())};
    Context.Configuration.GpuNameMappings = {{name, 0x1E87, 0x10DE, 0xA1}};
    // The ids must equal those of the mapping, or the long name would not be chosen at all.
    Factory->Adapters[0].Desc.VendorId = 0x10DE;
    Factory->Adapters[0].Desc.DeviceId = 0x1E87;
    Factory->Adapters[0].Desc.Revision = 0xA1;
    ASSERT_EQ(Context.InitialiseSystem(), S_OK);
    ASSERT_EQ(Info().NumAdapters, 1u);
    const AdapterInformation& record = Info().Adapters[0];
    EXPECT_EQ(FromFixed(record.KnownDeviceName), std::u16string(126, u'K'));
    EXPECT_EQ(FromFixed(record.Description), std::u16string(126, u'D'));
    EXPECT_EQ(Context.AdapterGroups[0]->KnownDeviceName, name) << "the group keeps the whole name";
    const std::u16string identity = BuildIdentityText(Info(), 0);
    // The whole face was cut away, so any unit in the surrogate range would be a stray half.
    for (char16_t c : identity) EXPECT_FALSE(c >= 0xD800 && c <= 0xDFFF) << "a half of a surrogate pair";
    // These three bytes are the UTF-8 form of the replacement character, which a converter may
    // write in place of a stray half.
    EXPECT_EQ(ToUtf8(identity).find("\xEF\xBF\xBD"), std::string::npos) << "U+FFFD";
}

TEST_F(Discovery, UnknownOrShortDriverVersionsReadAs9999) {
    struct Case {
        const char16_t* Version;
        bool InInventory;
    };
    // The inventory keeps what earlier discoveries appended, so each case has its own adapter name.
    for (const Case c : {Case{u"26.20.100", true}, Case{u"27.21.14.5000", false}}) {
        // The version text doubles as the adapter's name. The first case finds an inventory entry
        // with three numbers instead of four, the second finds no entry.
        Factory->Adapters = {Hardware(1, c.Version)};
        Controllers.clear();
        if (c.InInventory) Controllers = {{c.Version, u"PCI\\VEN_10DE&DEV_1E87&SUBSYS_13AA10DE&REV_A1", c.Version}};
        ASSERT_EQ(Context.InitialiseSystem(), S_OK);
        const AdapterInformation& record = Info().Adapters[0];
        EXPECT_EQ(record.DriverVersionMajor, 9999) << ToUtf8(c.Version);
        EXPECT_EQ(record.DriverVersionRevision, 9999) << ToUtf8(c.Version);
        // The numbers fall back to 9999 in both cases, but the text differs: a short version is
        // kept as written, an adapter without an entry has an empty one.
        EXPECT_EQ(FromFixed(record.DriverVersion), c.InInventory ? WideText(c.Version) : WideText());
        EXPECT_EQ(Context.AdapterGroups[0]->Values.at(u"DisplayDriverVersion.Minor"), 9999.0);
    }
}

TEST_F(Discovery, StopsAfterFourGroupsAndSixMonitors) {
    // Each list has four outputs, of which B is detached, so it yields three monitors. The first
    // two adapters thus fill all six records.
    std::vector<FakeOutputSetup> three = {{u"A", true, ""}, {u"B", false, ""}, {u"C", true, ""}, {u"D", true, ""}};
    Factory->Adapters = {Hardware(1, u"One", three), Hardware(2, u"Two", three), Hardware(3, u"Three", three),
                         Hardware(4, u"Four"), Hardware(5, u"Five", three)};
    ASSERT_EQ(Context.InitialiseSystem(), S_OK);
    EXPECT_EQ(Info().NumAdapters, 4u);
    EXPECT_EQ(Context.AdapterGroups.size(), 4u);
    // Detached outputs are not recorded; the sixth record ends the third adapter's walk.
    EXPECT_EQ(Info().NumMonitors, 6u);
    // The last monitor belongs to the second adapter. The third and fourth adapters still get
    // their records, so a full monitor table does not end the adapter walk; the fifth adapter is
    // dropped.
    EXPECT_EQ(Info().Monitors[5].AdapterLuid.LowPart, 2u);
    EXPECT_EQ(Info().Adapters[2].AdapterLuid.LowPart, 3u);
    EXPECT_EQ(Info().Adapters[3].AdapterLuid.LowPart, 4u);
}

TEST_F(Discovery, FailedAdapterLeavesItsMonitorsAndFreesItsSlot) {
    FakeAdapterSetup broken = Hardware(1, u"Broken", {{u"A", true, ""}});
    broken.CreateResult = E_OUTOFMEMORY;
    FakeAdapterSetup noDesc = Hardware(2, u"NoDesc2");
    noDesc.Desc2Result = E_FAIL;
    // One adapter fails at device creation, the other at its description. Neither may leave a gap,
    // so the good one lands at index 0.
    Factory->Adapters = {broken, noDesc, Hardware(3, u"Good")};
    ASSERT_EQ(Context.InitialiseSystem(), S_OK);
    ASSERT_EQ(Info().NumAdapters, 1u);
    EXPECT_EQ(FromFixed(Info().Adapters[0].Description), u"Good");
    EXPECT_EQ(Info().NumMonitors, 1u);
    // The monitor carries the failed adapter's LUID, so a reader must not assume that a monitor's
    // LUID has a matching adapter record.
    EXPECT_EQ(Info().Monitors[0].AdapterLuid.LowPart, 1u);
}

TEST_F(Discovery, StablePowerStateFailureFailsTheProbe) {
    // vkd3d does not implement SetStablePowerState, so asking for it fails every adapter there.
    Factory->Adapters = {Hardware(1, u"GPU", {{u"A", true, ""}})};
    Context.Desc.Flags = QRV_CONTEXT_FLAG_STABLE_POWER_STATE;
    // Asks the device directly whether it supports the call; FALSE avoids switching the state on.
    const HRESULT stable = SharedDevice()->SetStablePowerState(FALSE);
    if (SUCCEEDED(stable)) GTEST_SKIP() << "this driver grants stable power state";
    EXPECT_EQ(Context.InitialiseSystem(), kDxgiErrorUnsupported);
    EXPECT_EQ(Info().NumAdapters, 0u);
    // The monitor count shows that outputs are recorded before the device probe and are kept when
    // it fails.
    EXPECT_EQ(Info().NumMonitors, 1u);
}

TEST_F(Discovery, RepeatedDiscoveryGivesTheSameRecordsAndFreshGroups) {
    Factory->Adapters = {Hardware(1, u"GPU", {{u"A", true, ""}})};
    ASSERT_EQ(Context.InitialiseSystem(), S_OK);
    // A copy, because Info() refers to the structure that the second run fills again.
    const ::SystemInformation first = Info();
    const D3DAdapterInstrumentGroup* firstGroup = Context.AdapterGroups[0].get();
    // Marks the first group with a measured value; its absence after the second run proves that
    // the group was rebuilt.
    Context.AdapterGroups[0]->SetValue(u"PixelFillRate", 5);
    ASSERT_EQ(Context.InitialiseSystem(), S_OK);
    // Compares raw bytes, padding and unused slots included, so anything left over or appended by
    // the second run would show.
    EXPECT_EQ(std::memcmp(&first, &Info(), sizeof(first)), 0);
    EXPECT_EQ(Context.AdapterGroups.size(), 1u);
    EXPECT_EQ(Context.AdapterGroups[0]->Values.count(u"PixelFillRate"), 0u);
    (void)firstGroup;
}

TEST_F(Discovery, TeraFlopsComeFromTheAgsDeviceShowingTheAdaptersDisplay) {
    // The host's AGS structures, laid out at the offsets the AGS library uses.
    alignas(8) uint8_t displays[2][464] = {};
    std::strcpy(reinterpret_cast<char*>(displays[0] + 256), "\\\\.\\DISPLAY7");
    // The matching name sits in the second display, so a search that looked only at the first
    // would miss it.
    std::strcpy(reinterpret_cast<char*>(displays[1] + 256), "\\\\.\\DISPLAY2");
    alignas(8) uint8_t device[112] = {};
    // 12.5 is exact in a float, so the equality checks on the widened double hold.
    const float teraFlops = 12.5f;
    const int32_t displayCount = 2;
    const void* displayArray = displays;
    std::memcpy(device + 44, &teraFlops, 4);
    std::memcpy(device + 64, &displayCount, 4);
    // The blocks are linked by pointers: gpuInfo leads to the device, and the device to its
    // displays. The pointers take eight bytes, as on a 64-bit host.
    std::memcpy(device + 72, &displayArray, 8);
    alignas(8) uint8_t gpuInfo[64] = {};
    const char* version = "18.7.1";
    const int32_t deviceCount = 1;
    const void* deviceArray = device;
    std::memcpy(gpuInfo + 24, &version, 8);
    std::memcpy(gpuInfo + 32, &deviceCount, 4);
    std::memcpy(gpuInfo + 40, &deviceArray, 8);
    Context.Desc.AgsGpuInfo = gpuInfo;

    // The first adapter's attached output shows DISPLAY2, which the AGS device lists, so it gets
    // 12.5. DISPLAY3 is not listed, so the second adapter stays at zero.
    Factory->Adapters = {Hardware(1, u"Shows 2", {{u"A", false, "\\\\.\\DISPLAY2"}, {u"B", true, "\\\\.\\DISPLAY2"}}),
                         Hardware(2, u"Shows 3", {{u"C", true, "\\\\.\\DISPLAY3"}})};
    ASSERT_EQ(Context.InitialiseSystem(), S_OK);
    EXPECT_EQ(Info().Adapters[0].TeraFlops, 12.5);
    EXPECT_EQ(Context.AdapterGroups[0]->Values.at(u"TeraFlops"), 12.5);
    EXPECT_EQ(Info().Adapters[1].TeraFlops, 0.0);
}

TEST(AgsDevicePath, NeedsAnAmdAdapterTheHostsPermissionAndADriverAfter18_7_1) {
    struct Case {
        const char* Version;
        bool Allowed;
    };
    // The version must be later than 18.7.1: 18.7.2 passes on its third number and 18.8 on its
    // second. A lone 19 is refused although it is larger, so at least two numbers are needed.
    const Case cases[] = {{"18.7.1", false}, {"18.7.2", true}, {"18.8", true}, {"19.1.0", true},
                          {"19", false},     {"abc", false},   {"18.6.9", false}};
    alignas(8) uint8_t gpuInfo[64] = {};
    ContextDesc desc{};
    desc.UseAgs = 1;
    desc.AgsGpuInfo = gpuInfo;
    for (const Case& c : cases) {
        // Copies the pointer to the text into the structure, not the characters.
        std::memcpy(gpuInfo + 24, &c.Version, sizeof(c.Version));
        EXPECT_EQ(AgsDevicePathAllowed(0x1002, desc), c.Allowed) << c.Version;
    }
    // With a version that is recent enough, each refusal below comes from the one condition
    // changed: the vendor, the host's permission, the structure, then the version pointer.
    const char* recent = "20.1.0";
    std::memcpy(gpuInfo + 24, &recent, sizeof(recent));
    EXPECT_FALSE(AgsDevicePathAllowed(0x10DE, desc));
    desc.UseAgs = 0;
    EXPECT_FALSE(AgsDevicePathAllowed(0x1002, desc));
    desc.UseAgs = 1;
    desc.AgsGpuInfo = nullptr;
    EXPECT_FALSE(AgsDevicePathAllowed(0x1002, desc));
    const char* none = nullptr;
    desc.AgsGpuInfo = gpuInfo;
    std::memcpy(gpuInfo + 24, &none, sizeof(none));
    EXPECT_FALSE(AgsDevicePathAllowed(0x1002, desc));
}

// The machine itself: its Vulkan devices through the platform's adapter source and inventory.
TEST(PlatformDiscovery, SoftwareAdapterFillsItsRecordWhenTheHostAcceptsIt) {
    QRVContext context;
    context.Desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
    const HRESULT hr = context.InitialiseSystem();
    QRV_REQUIRE(hr == S_OK, "a Vulkan device for vkd3d (mesa-vulkan-drivers)");
    const ::SystemInformation& info = context.SystemInformation;
    ASSERT_GE(info.NumAdapters, 1u);
    const AdapterInformation& record = info.Adapters[0];
    const D3DAdapterInstrumentGroup& group = *context.AdapterGroups[0];

    VkPhysicalDeviceProperties properties{};
    // Vulkan's own properties for the device behind the group serve as an independent reference
    // for the name and ids.
    vkGetPhysicalDeviceProperties(vkd3d_get_vk_physical_device(group.Kit.Device.Get()), &properties);
    EXPECT_EQ(FromFixed(record.Description), FromUtf8(properties.deviceName));
    EXPECT_EQ(record.VendorId, properties.vendorID);
    EXPECT_EQ(record.DeviceId, properties.deviceID);
    LUID luid{};
    group.Kit.Device->GetAdapterLuid(&luid);
    EXPECT_EQ(record.AdapterLuid.LowPart, luid.LowPart);
    EXPECT_EQ(record.AdapterLuid.HighPart, luid.HighPart);
    EXPECT_TRUE(luid.LowPart != 0 || luid.HighPart != 0);
    EXPECT_EQ(record.FeatureLevel, 0xb000u);
    EXPECT_GE(record.ResourceBindingTier, 1u);
    EXPECT_GE(record.ResourceHeapTier, 1u);
    EXPECT_EQ(group.Values.at(u"ResourceHeapTier"), static_cast<double>(record.ResourceHeapTier));
    // Which of the three memory figures is filled depends on the kind of device, so only their sum
    // is checked.
    EXPECT_GT(record.DedicatedVideoMemory + record.DedicatedSystemMemory + record.SharedSystemMemory, 0u);
    if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU) {
        EXPECT_EQ(record.DedicatedVideoMemory, 0u);
        EXPECT_GT(record.SharedSystemMemory, 0u);
    }
    // The inventory found the adapter's driver: four numbers, none of them the unknown 9999.
    const std::string driver = ToUtf8(FromFixed(record.DriverVersion));
    EXPECT_TRUE(std::regex_match(driver, std::regex(R"(\d+\.\d+\.\d+\.0)"))) << driver;
    EXPECT_NE(record.DriverVersionMajor, 9999);
    EXPECT_EQ(record.DriverVersionRevision, 0);
    EXPECT_EQ(group.DriverVersionText, FromFixed(record.DriverVersion));

    // The checks below hold only when the CPU device is the sole adapter; a second one could bring
    // outputs or let the refusing context succeed.
    if (properties.deviceType == VK_PHYSICAL_DEVICE_TYPE_CPU && info.NumAdapters == 1) {
        EXPECT_EQ(info.NumMonitors, 0u);  // a CPU rasteriser has no outputs
        // Without the host's consent a software adapter takes no part.
        QRVContext refusing;
        EXPECT_EQ(refusing.InitialiseSystem(), kDxgiErrorUnsupported);
        EXPECT_EQ(refusing.SystemInformation.NumAdapters, 0u);
    }
}

}  // namespace
