/*
 * Walks the machine's display adapters and turns each accepted one into a filled adapter record
 * and an instrument group that owns the adapter and its device. DiscoverAdapters gathers the
 * installed drivers first, because ProbeAdapter looks up the adapter's driver version in that
 * list. An adapter then passes the flag check, the monitor walk and the probe in turn; failing one
 * of them drops that adapter and the walk goes on. Records and groups share one index: Adapters[k]
 * describes AdapterGroups[k].
 */
#include "gpu/AdapterDiscovery.h"

#include <cstring>
#include <regex>

#include "config/ResultMapping.h"
#include "framework/SystemRecord.h"
#include "gpu/AgsGpuInfo.h"
#include "gpu/D3DAdapterInstrumentGroup.h"

namespace QRVNativeInternal {

namespace {

constexpr uint32_t kMicrosoftVendorId = 0x1414;
constexpr uint32_t kBasicRenderDriverDeviceId = 0x8C;
constexpr double kUnknownDriverComponent = 9999.0;

QRVLuid ToRecordLuid(const LUID& luid) { return QRVLuid{luid.LowPart, luid.HighPart}; }

bool SkipAdapter(const Platform::AdapterDescription& desc, const ContextDesc& contextDesc) {
    // Any flag bit still set refuses the adapter. The host's option clears the software bit alone,
    // so an adapter with a further flag stays refused, and so does the vendor and device pair
    // tested below.
    uint32_t refused = desc.Flags;
    if (contextDesc.Flags & QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS) refused &= ~Platform::kAdapterFlagSoftware;
    if (refused != 0) return true;
    return desc.VendorId == kMicrosoftVendorId && desc.DeviceId == kBasicRenderDriverDeviceId;
}

// Records the adapter's attached outputs; a failing output ends the walk with that failure.
HRESULT RecordMonitors(Platform::DisplayAdapter& adapter, const LUID& luid, ::SystemInformation& info) {
    // The bound is the count shared by all adapters, not j: detached outputs advance j without
    // using a slot, and once the list is full the walk ends with S_OK and later adapters add no
    // monitors.
    for (uint32_t j = 0; info.NumMonitors < QRV_MAX_MONITORS; ++j) {
        std::unique_ptr<Platform::DisplayOutput> output;
        HRESULT hr = adapter.EnumOutputs(j, output);
        if (hr == kDxgiErrorNotFound) return S_OK;
        if (FAILED(hr)) return hr;
        Platform::OutputDescription desc;
        hr = output->GetDesc(desc);
        if (FAILED(hr)) return hr;
        if (!desc.AttachedToDesktop) continue;
        MonitorInformation& monitor = info.Monitors[info.NumMonitors++];
        monitor.StructureVersion = QRV_MONITOR_INFORMATION_VERSION;
        monitor.AdapterLuid = ToRecordLuid(luid);
        CopyToFixed(monitor.DeviceName, desc.DeviceName);
        monitor.Width = static_cast<uint32_t>(desc.Right - desc.Left);
        monitor.Height = static_cast<uint32_t>(desc.Bottom - desc.Top);
        monitor.Rotation = desc.Rotation;
        monitor.Reserved = 0;
    }
    return S_OK;
}

template <typename Enum>
uint32_t EnumBits(const Enum& value) {
    // An enumeration of another size would make the copy below read past the value or leave part
    // of it out.
    static_assert(sizeof(Enum) == sizeof(uint32_t));
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// A tier outside 1..highest becomes 0 as a named value, while the record keeps the raw number: a
// heap tier of 3 is recorded as 3 but gives 0 here, its highest being 2.
double TierValue(uint32_t tier, uint32_t highest) { return (tier >= 1 && tier <= highest) ? tier : 0.0; }

// The teraflops figure of the AGS device whose display matches one of the adapter's attached
// outputs; 0 when none matches.
double AgsTeraFlops(Platform::DisplayAdapter& adapter, const void* agsGpuInfo) {
    for (uint32_t j = 0;; ++j) {
        std::unique_ptr<Platform::DisplayOutput> output;
        if (FAILED(adapter.EnumOutputs(j, output))) return 0.0;
        Platform::OutputDescription desc;
        if (FAILED(output->GetDesc(desc))) return 0.0;
        if (!desc.AttachedToDesktop) continue;
        std::string monitorName;
        // An output without a readable monitor name is passed over, whereas a failure to enumerate
        // or describe one ends the search with 0.
        if (FAILED(output->GetMonitorDeviceName(monitorName))) continue;
        double teraFlops = 0.0;
        if (AgsTeraFlopsOfDisplay(agsGpuInfo, monitorName.c_str(), teraFlops)) return teraFlops;
    }
}

HRESULT ProbeAdapter(D3DAdapterInstrumentGroup& group, const DiscoveryInputs& inputs,
                     const std::vector<DisplayDriverRecord>& drivers, AdapterInformation& record) {
    // Every step that can fail comes before the first write to the record; from the copy of the
    // description onwards the function runs through to S_OK.
    Platform::DisplayAdapter& adapter = *group.Adapter;
    HRESULT hr = adapter.QueryAdapter3();
    if (FAILED(hr)) return hr;
    Platform::AdapterDescription desc;
    hr = adapter.GetDesc2(desc);
    if (FAILED(hr)) return hr;
    uint32_t vendorId = 0;
    (void)adapter.GetVendorId(vendorId);  // its status is not examined
    // Must be set before CreateDevice, which chooses between the AGS and the plain path by this
    // vendor. If the query leaves it at 0, the plain path is taken.
    group.Kit.VendorId = vendorId;
    group.Kit.WindowHandle = inputs.Desc.WindowHandle;

    hr = group.Kit.CreateDevice(adapter, inputs.Desc);
    if (FAILED(hr)) return hr;
    D3D12_FEATURE_DATA_D3D12_OPTIONS options{};
    hr = group.Kit.Device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options));
    if (FAILED(hr)) return hr;

    group.AdapterLuid = desc.AdapterLuid;
    group.Description = desc.Description;
    // Without a configured name for this device, the adapter's own description stands in.
    auto mapped = GpuDeviceName(inputs.Configuration, desc.VendorId, desc.DeviceId, desc.Revision);
    group.KnownDeviceName = mapped ? *mapped : desc.Description;

    CopyToFixed(record.Description, group.Description);
    CopyToFixed(record.KnownDeviceName, group.KnownDeviceName);
    record.AdapterLuid = ToRecordLuid(desc.AdapterLuid);
    record.VendorId = desc.VendorId;
    record.DeviceId = desc.DeviceId;
    record.SubSysId = desc.SubSysId;
    record.RevisionId = desc.Revision;
    // The level the device was created with, not the adapter's highest: the kit asks for 11.0
    // alone, so this is 0xb000 and the named value 11.0.
    record.FeatureLevel = static_cast<uint32_t>(group.Kit.FeatureLevel);
    // As integers: a driver newer than the headers may answer a tier the enumerations do not name.
    record.ResourceBindingTier = EnumBits(options.ResourceBindingTier);
    record.TiledResourcesTier = EnumBits(options.TiledResourcesTier);
    record.ResourceHeapTier = EnumBits(options.ResourceHeapTier);
    record.DedicatedVideoMemory = desc.DedicatedVideoMemory;
    record.DedicatedSystemMemory = desc.DedicatedSystemMemory;
    record.SharedSystemMemory = desc.SharedSystemMemory;
    // Without AGS information the figure keeps the zero that the slot was reset to.
    if (inputs.Desc.AgsGpuInfo != nullptr) record.TeraFlops = AgsTeraFlops(adapter, inputs.Desc.AgsGpuInfo);

    group.SetValue(u"FeatureLevel", FeatureLevelValue(record.FeatureLevel));
    group.SetValue(u"ResourceBindingTier", TierValue(record.ResourceBindingTier, 3));
    group.SetValue(u"TiledResourcesTier", TierValue(record.TiledResourcesTier, 3));
    group.SetValue(u"ResourceHeapTier", TierValue(record.ResourceHeapTier, 2));
    group.SetValue(u"DedicatedVideoMemory", static_cast<double>(record.DedicatedVideoMemory));
    group.SetValue(u"DedicatedSystemMemory", static_cast<double>(record.DedicatedSystemMemory));
    group.SetValue(u"SharedSystemMemory", static_cast<double>(record.SharedSystemMemory));
    group.SetValue(u"TeraFlops", record.TeraFlops);

    // All four components stay at 9999 when no installed driver matches or its version text does
    // not fit the pattern. "31.0.101.2115" gives 31, 0, 101 and 2115.
    double version[4] = {kUnknownDriverComponent, kUnknownDriverComponent, kUnknownDriverComponent,
                         kUnknownDriverComponent};
    if (const DisplayDriverRecord* driver = FindDisplayDriver(drivers, desc.Description, desc.VendorId,
                                                              desc.DeviceId, desc.SubSysId, desc.Revision)) {
        group.DriverVersionText = driver->DriverVersion;
        CopyToFixed(record.DriverVersion, driver->DriverVersion);
        // Static, so the pattern is compiled once. Text after the fourth number is accepted and
        // ignored.
        static const std::wregex kVersionPattern(LR"(^(\d+)\.(\d+)\.(\d+)\.(\d+).*)");
        const std::wstring text = ToWString(driver->DriverVersion);
        std::wsmatch match;
        if (std::regex_match(text, match, kVersionPattern))
            for (int k = 0; k < 4; ++k) version[k] = ReadLeadingDouble(FromWString(match[k + 1].str()));
    }
    // Fields, names and version[] are paired by index, so the three must keep the same order.
    int32_t* fields[4] = {&record.DriverVersionMajor, &record.DriverVersionMinor, &record.DriverVersionBuild,
                          &record.DriverVersionRevision};
    const char16_t* names[4] = {u"DisplayDriverVersion.Major", u"DisplayDriverVersion.Minor",
                                u"DisplayDriverVersion.Build", u"DisplayDriverVersion.Revision"};
    for (int k = 0; k < 4; ++k) {
        // Digit strings too long for 32 bits saturate rather than wrap.
        *fields[k] = version[k] >= 2147483647.0 ? INT32_MAX : static_cast<int32_t>(version[k]);
        // The named value takes the full double, without the saturation applied to the record's
        // field.
        group.SetValue(names[k], version[k]);
    }
    return S_OK;
}

}  // namespace

double FeatureLevelValue(uint32_t code) {
    switch (code) {
        case 0x9100: return 9.1;
        case 0x9200: return 9.2;
        case 0x9300: return 9.3;
        case 0xa000: return 10.0;
        case 0xa100: return 10.1;
        case 0xb000: return 11.0;
        case 0xb100: return 11.1;
        case 0xc000: return 12.0;
        case 0xc100: return 12.1;
        default: return 0.0;
    }
}

HRESULT DiscoverAdapters(const DiscoveryInputs& inputs, DiscoveryResults& results) {
    ::SystemInformation& info = results.System;
    ResetSystemRecord(info);

    std::vector<Platform::VideoController> controllers;
    // The status is handed on rather than tested here: CollectDisplayDrivers decides whether
    // discovery can continue. If it fails, no factory is created, no adapter is walked and the
    // result is kDxgiErrorUnsupported.
    const HRESULT inventoryStatus = inputs.Services.QueryVideoControllers(controllers);
    HRESULT hr = CollectDisplayDrivers(results.DisplayDrivers, inventoryStatus, controllers);
    std::shared_ptr<Platform::DisplayFactory> factory;
    if (SUCCEEDED(hr)) {
        hr = inputs.Services.CreateDisplayFactory(factory);
        results.DisplayFactory = SUCCEEDED(hr) ? factory : nullptr;
    }

    results.AdapterGroups.clear();
    if (factory) {
        // i counts enumerated adapters and the limit counts accepted ones, so a refused adapter
        // takes no slot: if adapter 0 is refused, adapter 1 can still fill Adapters[0].
        for (uint32_t i = 0; results.AdapterGroups.size() < QRV_MAX_ADAPTERS; ++i) {
            std::unique_ptr<Platform::DisplayAdapter> adapter;
            hr = factory->EnumAdapters(i, adapter);
            if (hr == kDxgiErrorNotFound) break;
            if (FAILED(hr) || !adapter) continue;
            Platform::AdapterDescription desc;
            if (FAILED(adapter->GetDesc1(desc)) || SkipAdapter(desc, inputs.Desc)) continue;
            if (FAILED(RecordMonitors(*adapter, desc.AdapterLuid, info))) continue;

            auto group = std::make_shared<D3DAdapterInstrumentGroup>();
            // The group owns the adapter from here on; the local pointer is empty, and
            // ProbeAdapter reaches the adapter through the group.
            group->Adapter = std::move(adapter);
            const size_t slot = results.AdapterGroups.size();
            if (FAILED(ProbeAdapter(*group, inputs, results.DisplayDrivers, info.Adapters[slot]))) {
                // The slot is reused by the next adapter: start it afresh.
                ResetAdapterRecord(info.Adapters[slot]);
                continue;
            }
            // Appending only after a successful probe keeps the group's index equal to the slot
            // just filled.
            results.AdapterGroups.push_back(std::move(group));
        }
    }
    info.NumAdapters = static_cast<uint32_t>(results.AdapterGroups.size());
    info.TotalPhysicalMemory = inputs.Services.TotalPhysicalMemory();
    // Individual failures are not reported; the status depends only on whether a group was made.
    return results.AdapterGroups.empty() ? kDxgiErrorUnsupported : S_OK;
}

}  // namespace QRVNativeInternal
