// Adapter discovery on the machine's own DXGI adapters, Direct3D 12 devices and monitors. What is
// asserted holds on Windows and wine alike: structure, ranges and agreement between sources, not
// any particular adapter's name.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>

#include "gpu/AdapterDiscovery.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "interface/QRVContext.h"
#include "platform/windows/DxgiDisplayFactory.h"
#include "report/IdentityText.h"

using namespace QRVNativeInternal;

namespace {

bool SameLuid(const QRVLuid& a, const QRVLuid& b) { return a.LowPart == b.LowPart && a.HighPart == b.HighPart; }

// One discovery serves the whole suite, and the tests only read its context; those that need
// another run or other flags make a context of their own. Status starts as E_FAIL, so it cannot
// pass for success before the set-up has run.
class WindowsDiscovery : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        Discovered = new QRVContext();
        Status = Discovered->InitialiseSystem();
    }
    // Deleting the context here releases its devices and factory at the end of the suite instead
    // of leaving them to process exit.
    static void TearDownTestSuite() {
        delete Discovered;
        Discovered = nullptr;
    }
    const ::SystemInformation& Info() const { return Discovered->SystemInformation; }

    static inline QRVContext* Discovered = nullptr;
    static inline HRESULT Status = E_FAIL;
};

TEST_F(WindowsDiscovery, FindsTheAdaptersAndFillsTheirRecords) {
    ASSERT_EQ(Status, S_OK);
    ASSERT_GE(Info().NumAdapters, 1u);
    ASSERT_LE(Info().NumAdapters, 4u);
    // Records and groups run in parallel: entry i of both is the same adapter. The loop indexes
    // both by the record count, so a mismatch has to stop the test here.
    ASSERT_EQ(Discovered->AdapterGroups.size(), Info().NumAdapters);
    for (uint32_t i = 0; i < Info().NumAdapters; ++i) {
        const AdapterInformation& a = Info().Adapters[i];
        const D3DAdapterInstrumentGroup& group = *Discovered->AdapterGroups[i];
        SCOPED_TRACE("adapter " + std::to_string(i) + ": " + ToUtf8(FromFixed(a.Description)));
        EXPECT_EQ(a.StructureVersion, QRV_ADAPTER_INFORMATION_VERSION);
        EXPECT_FALSE(FromFixed(a.Description).empty());
        EXPECT_EQ(FromFixed(a.KnownDeviceName), FromFixed(a.Description)) << "no name mappings configured";
        EXPECT_NE(a.VendorId, 0u);
        EXPECT_FALSE(a.VendorId == 0x1414 && a.DeviceId == 0x8C) << "the Basic Render Driver is never taken";
        // The record holds the level as the enum's number, 0xb000, whereas the group's named value
        // and the identity text give it as 11.0.
        EXPECT_EQ(a.FeatureLevel, static_cast<uint32_t>(D3D_FEATURE_LEVEL_11_0));
        EXPECT_GE(a.ResourceBindingTier, 1u);
        EXPECT_LE(a.ResourceBindingTier, 3u);
        // Tiled resources have no lower bound because tier 0 means not supported; the binding and
        // heap tiers start at 1.
        EXPECT_LE(a.TiledResourcesTier, 4u);
        EXPECT_GE(a.ResourceHeapTier, 1u);
        EXPECT_LE(a.ResourceHeapTier, 2u);
        // Only the sum is checked, since an integrated adapter may report no dedicated memory and
        // a discrete one may lack dedicated system memory.
        EXPECT_GT(a.DedicatedVideoMemory + a.DedicatedSystemMemory + a.SharedSystemMemory, 0u);
        EXPECT_EQ(a.TeraFlops, 0.0) << "no AGS information from the host";
        EXPECT_TRUE(group.Kit.Device) << "the device lives in the group's kit";
        EXPECT_EQ(group.Kit.FeatureLevel, D3D_FEATURE_LEVEL_11_0);

        // The named values the adapter group answers tests from.
        EXPECT_EQ(group.Values.at(u"FeatureLevel"), 11.0);
        // at() throws for a name that is not there, so a missing value fails the test instead of
        // reading as 0.
        EXPECT_EQ(group.Values.at(u"ResourceBindingTier"), static_cast<double>(a.ResourceBindingTier));
        EXPECT_EQ(group.Values.at(u"ResourceHeapTier"), static_cast<double>(a.ResourceHeapTier));
        EXPECT_EQ(group.Values.at(u"DedicatedVideoMemory"), static_cast<double>(a.DedicatedVideoMemory));
        EXPECT_EQ(group.Values.at(u"DedicatedSystemMemory"), static_cast<double>(a.DedicatedSystemMemory));
        EXPECT_EQ(group.Values.at(u"SharedSystemMemory"), static_cast<double>(a.SharedSystemMemory));
        EXPECT_EQ(group.Values.at(u"TeraFlops"), 0.0);

        // The driver version, when the inventory knew the adapter, agrees with its four numbers.
        const std::wstring version = ToWString(FromFixed(a.DriverVersion));
        std::wsmatch match;
        const int32_t numbers[4] = {a.DriverVersionMajor, a.DriverVersionMinor, a.DriverVersionBuild,
                                    a.DriverVersionRevision};
        // A version such as 31.0.15.3623 must give 31, 0, 15 and 3623, and text may follow the
        // fourth number. If the text does not begin with four dotted numbers, all four fields must
        // be 9999. match[0] is the whole text, hence k + 1 below, and the matches point into
        // `version`, which has to outlive them.
        const bool dotted = std::regex_match(version, match, std::wregex(LR"(^(\d+)\.(\d+)\.(\d+)\.(\d+).*)"));
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(numbers[k], dotted ? std::stoi(match[k + 1].str()) : 9999) << ToUtf8(FromWString(version));
    }
}

TEST_F(WindowsDiscovery, RecordsTheAttachedMonitors) {
    ASSERT_GE(Info().NumMonitors, 1u) << "the desktop has a screen";
    ASSERT_LE(Info().NumMonitors, 6u);
    bool primaryFound = false;
    for (uint32_t i = 0; i < Info().NumMonitors; ++i) {
        const MonitorInformation& m = Info().Monitors[i];
        SCOPED_TRACE("monitor " + std::to_string(i) + ": " + ToUtf8(FromFixed(m.DeviceName)));
        EXPECT_EQ(m.StructureVersion, QRV_MONITOR_INFORMATION_VERSION);
        EXPECT_FALSE(FromFixed(m.DeviceName).empty());
        EXPECT_GT(m.Width, 0u);
        EXPECT_GT(m.Height, 0u);
        // 0 would be DXGI_MODE_ROTATION_UNSPECIFIED, which a recorded monitor must not have.
        EXPECT_GE(m.Rotation, 1u) << "DXGI_MODE_ROTATION_IDENTITY or a real rotation";
        EXPECT_LE(m.Rotation, 4u);
        EXPECT_EQ(m.Reserved, 0u);
        bool ownerKnown = false;
        // Looks for the monitor's LUID among the accepted adapters; one match is enough.
        for (uint32_t a = 0; a < Info().NumAdapters; ++a) ownerKnown |= SameLuid(m.AdapterLuid, Info().Adapters[a].AdapterLuid);
        EXPECT_TRUE(ownerKnown) << "the monitor's adapter was accepted";
        // Width and height must both match on the same monitor; a fitting width on one and a
        // fitting height on another do not count.
        primaryFound |= m.Width == static_cast<uint32_t>(GetSystemMetrics(SM_CXSCREEN)) &&
                        m.Height == static_cast<uint32_t>(GetSystemMetrics(SM_CYSCREEN));
    }
    EXPECT_TRUE(primaryFound) << "one monitor has the primary screen's size";
}

TEST_F(WindowsDiscovery, FillsPhysicalMemoryAndKeepsTheDxgiFactory) {
    MEMORYSTATUSEX status{};
    // GlobalMemoryStatusEx fails unless the structure's size is set first.
    status.dwLength = sizeof(status);
    ASSERT_TRUE(GlobalMemoryStatusEx(&status));
    // The total is compared, not the available memory, which changes between two readings.
    EXPECT_EQ(Info().TotalPhysicalMemory, status.ullTotalPhys);
    // An assertion that stops the test, because the next line dereferences the factory.
    ASSERT_TRUE(Discovered->DxgiFactory);
    EXPECT_NE(Platform::DxgiFactoryOf(*Discovered->DxgiFactory), nullptr) << "the kits' swap chains need it";
}

TEST_F(WindowsDiscovery, RepeatedDiscoveryGivesTheSameRecordsAndFreshGroups) {
    ASSERT_EQ(Status, S_OK);
    QRVContext again;
    ASSERT_EQ(again.InitialiseSystem(), S_OK) << "a second discovery in the same process";
    // This copy keeps the first run's groups alive through the next discovery. Without it a new
    // group could be allocated at a freed one's address, and the pointer comparison below would
    // fail though the group is new.
    const std::vector<std::shared_ptr<D3DAdapterInstrumentGroup>> before = again.AdapterGroups;
    ASSERT_EQ(again.InitialiseSystem(), S_OK) << "and a third, in the same context";
    // Equal counts let the loops below use one index for both contexts. Comparing entry by entry
    // also requires discovery to list the adapters and monitors in the same order each time.
    ASSERT_EQ(again.SystemInformation.NumAdapters, Info().NumAdapters);
    ASSERT_EQ(again.SystemInformation.NumMonitors, Info().NumMonitors);
    for (uint32_t i = 0; i < Info().NumAdapters; ++i) {
        const AdapterInformation& a = again.SystemInformation.Adapters[i];
        const AdapterInformation& b = Info().Adapters[i];
        EXPECT_TRUE(SameLuid(a.AdapterLuid, b.AdapterLuid)) << i;
        EXPECT_EQ(FromFixed(a.Description), FromFixed(b.Description)) << i;
        EXPECT_EQ(FromFixed(a.DriverVersion), FromFixed(b.DriverVersion)) << i;
        EXPECT_EQ(a.DeviceId, b.DeviceId) << i;
        EXPECT_NE(again.AdapterGroups[i], before[i]) << "groups are made afresh";
    }
    // Compares whole records byte for byte, so padding and whatever follows the end of a text must
    // agree too. A field added to the record is covered without a change here.
    for (uint32_t i = 0; i < Info().NumMonitors; ++i)
        EXPECT_EQ(std::memcmp(&again.SystemInformation.Monitors[i], &Info().Monitors[i], sizeof(MonitorInformation)), 0)
            << i;
}

TEST_F(WindowsDiscovery, FailedStablePowerStateSkipsTheAdapterButKeepsItsMonitors) {
    ASSERT_EQ(Status, S_OK);
    ContextDesc desc{};
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    desc.Flags = QRV_CONTEXT_FLAG_STABLE_POWER_STATE;
    // The flag belongs to the context, so this case needs its own and leaves the shared one as it
    // was.
    QRVContext stable(desc);
    const HRESULT hr = stable.InitialiseSystem();
    // Stable power state needs developer mode on Windows; whether it is granted depends on the machine.
    if (SUCCEEDED(hr)) {
        EXPECT_EQ(stable.SystemInformation.NumAdapters, Info().NumAdapters);
    } else {
        // With the state refused, no adapter is left: discovery as a whole reports the error, and
        // neither a record nor a group may remain.
        EXPECT_EQ(hr, kDxgiErrorUnsupported);
        EXPECT_EQ(stable.SystemInformation.NumAdapters, 0u);
        EXPECT_TRUE(stable.AdapterGroups.empty());
    }
    // Checked after both outcomes, because the monitor count must not depend on whether an adapter
    // was taken.
    EXPECT_EQ(stable.SystemInformation.NumMonitors, Info().NumMonitors) << "monitor records stay";
}

TEST_F(WindowsDiscovery, IdentityTextShowsTheAdapterLines) {
    ASSERT_EQ(Status, S_OK);
    const std::string text = ToUtf8(BuildIdentityText(Info(), 0));
    // The label is matched with its leading spaces, so a change in the text's alignment fails
    // here. The closing newline makes the number match as a whole: without it, 1 would also be
    // found in 12.
    EXPECT_NE(text.find("       Num Adapters: " + std::to_string(Info().NumAdapters) + "\n"), std::string::npos) << text;
    for (uint32_t i = 0; i < Info().NumAdapters; ++i) {
        const AdapterInformation& a = Info().Adapters[i];
        // The position of the adapter's heading is where the searches below start, so lines of the
        // adapters before it cannot satisfy them.
        const size_t block = text.find("             Adapter#: " + std::to_string(i) + "\n");
        ASSERT_NE(block, std::string::npos) << text;
        EXPECT_NE(text.find("          Description: " + ToUtf8(FromFixed(a.Description)) + "\n", block),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("       Driver Version: " + ToUtf8(FromFixed(a.DriverVersion)) + "\n", block),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("         FeatureLevel: 11.0\n", block), std::string::npos) << text;
    }
}

}  // namespace
