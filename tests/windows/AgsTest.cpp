// The AMD GPU Services paths with the host's structures made up here: the teraflops lookup by
// monitor name, and device creation falling back when the AGS library is not there.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gpu/AgsGpuInfo.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;

namespace {

// The host's AGS GPU information at the offsets the library reads: version text at 24, device
// count at 32 and devices at 40; per 112-byte device teraflops at 44, display count at 64 and
// displays at 72; per 464-byte display the device name at 256.
struct FakeAgsGpuInfo {
    struct Device {
        float TeraFlops;
        std::vector<std::string> Displays;
    };

    explicit FakeAgsGpuInfo(const std::vector<Device>& devices, const char* version = nullptr)
        : Info(64), DeviceRecords(devices.size() * 112) {
        Write(Info.data(), 24, version);
        Write(Info.data(), 32, static_cast<int32_t>(devices.size()));
        Write(Info.data(), 40, DeviceRecords.data());
        for (const Device& device : devices) DisplayRecords.emplace_back(device.Displays.size() * 464);
        for (size_t d = 0; d < devices.size(); ++d) {
            uint8_t* record = DeviceRecords.data() + d * 112;
            Write(record, 44, devices[d].TeraFlops);
            Write(record, 64, static_cast<int32_t>(devices[d].Displays.size()));
            Write(record, 72, DisplayRecords[d].data());
            for (size_t k = 0; k < devices[d].Displays.size(); ++k)
                std::strncpy(reinterpret_cast<char*>(DisplayRecords[d].data() + k * 464 + 256),
                             devices[d].Displays[k].c_str(), 207);
        }
    }
    template <typename T>
    static void Write(uint8_t* base, size_t offset, T value) {
        std::memcpy(base + offset, &value, sizeof(T));
    }
    void* Pointer() { return Info.data(); }

    std::vector<uint8_t> Info;
    std::vector<uint8_t> DeviceRecords;
    std::vector<std::vector<uint8_t>> DisplayRecords;
};

std::string PrimaryMonitorName() {
    MONITORINFOEXA info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoA(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &info)) return {};
    return info.szDevice;
}

TEST(Ags, TeraFlopsComeFromTheDeviceShowingTheAdaptersMonitor) {
    const std::string primary = PrimaryMonitorName();
    ASSERT_FALSE(primary.empty());
    FakeAgsGpuInfo ags({{3.0f, {"\\\\.\\NOT-A-DISPLAY"}}, {12.5f, {primary + "X", primary}}});
    ContextDesc desc{};
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    desc.AgsGpuInfo = ags.Pointer();
    QRVContext context(desc);
    ASSERT_EQ(context.InitialiseSystem(), S_OK);
    int matched = 0;
    for (uint32_t i = 0; i < context.SystemInformation.NumAdapters; ++i) {
        const double teraFlops = context.SystemInformation.Adapters[i].TeraFlops;
        EXPECT_TRUE(teraFlops == 12.5 || teraFlops == 0.0) << i << ": " << teraFlops;
        EXPECT_EQ(context.AdapterGroups[i]->Values.at(u"TeraFlops"), teraFlops) << i;
        matched += teraFlops == 12.5;
    }
    EXPECT_EQ(matched, 1) << "exactly the adapter showing the primary monitor (" << primary << ")";
}

TEST(Ags, NoMatchingDisplayLeavesTeraFlopsZero) {
    FakeAgsGpuInfo ags({{7.0f, {"\\\\.\\NOT-A-DISPLAY"}}, {8.0f, {}}});
    ContextDesc desc{};
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    desc.AgsGpuInfo = ags.Pointer();
    QRVContext context(desc);
    ASSERT_EQ(context.InitialiseSystem(), S_OK);
    for (uint32_t i = 0; i < context.SystemInformation.NumAdapters; ++i)
        EXPECT_EQ(context.SystemInformation.Adapters[i].TeraFlops, 0.0) << i;
}

TEST(Ags, DeviceCreationFallsBackWhenTheAgsLibraryIsMissing) {
    std::shared_ptr<Platform::DisplayFactory> factory;
    ASSERT_EQ(Platform::CreateDisplayFactory(factory), S_OK);
    std::unique_ptr<Platform::DisplayAdapter> adapter;
    ASSERT_EQ(factory->EnumAdapters(0, adapter), S_OK);
    ASSERT_EQ(adapter->QueryAdapter3(), S_OK);

    int agsStatus = 0;
    ComPtr<ID3D12Device> device;
    EXPECT_TRUE(FAILED(adapter->CreateDeviceThroughAgs(nullptr, D3D_FEATURE_LEVEL_11_0, agsStatus, device)))
        << "no amd_ags_x64.dll is installed here";
    EXPECT_FALSE(device);

    // An AMD adapter with a recent driver whose host allows AGS: the kit tries AGS, then D3D12.
    FakeAgsGpuInfo ags({}, "19.1.0");
    ContextDesc desc{};
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    desc.UseAgs = 1;
    desc.AgsGpuInfo = ags.Pointer();
    D3DExecutionKit kit;
    kit.VendorId = 0x1002;
    ASSERT_TRUE(AgsDevicePathAllowed(kit.VendorId, desc));
    EXPECT_EQ(kit.CreateDevice(*adapter, desc), S_OK);
    EXPECT_TRUE(kit.Device);
    EXPECT_EQ(kit.FeatureLevel, D3D_FEATURE_LEVEL_11_0);
}

}  // namespace
