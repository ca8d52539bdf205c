// The parts of the host's AMD GPU Services information (the AGS GPU info record, its devices and
// their displays) that this library reads, declared as views with their offsets pinned, and the
// two decisions made from them: whether a device may be created through AGS, and an adapter's
// teraflops figure.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/D3D12Headers.h"

namespace QRVNativeInternal {

// Each view starts where the host's record starts and ends at the last byte we read; the gaps are
// members we never look at. A view is copied out of the host's memory, never cast onto it.
struct AgsDisplayView {
    uint8_t Unread[256];
    // NUL-terminated within the rest of the record.
    char DisplayDeviceName[208];
};

struct AgsDeviceView {
    uint8_t Unread0[44];
    float TeraFlops;
    uint8_t Unread1[16];
    int32_t NumDisplays;
    uint8_t Unread2[4];
    const AgsDisplayView* Displays;
    uint8_t Unread3[32];
};

struct AgsGpuInfoView {
    uint8_t Unread0[24];
    // The driver package version text, "major.minor.patch".
    const char* RadeonSoftwareVersion;
    int32_t NumDevices;
    uint8_t Unread1[4];
    const AgsDeviceView* Devices;
};

static_assert(offsetof(AgsDisplayView, DisplayDeviceName) == 256, "AgsDisplayView.DisplayDeviceName offset");
static_assert(sizeof(AgsDisplayView) == 464, "AgsDisplayView size");
static_assert(offsetof(AgsDeviceView, TeraFlops) == 44, "AgsDeviceView.TeraFlops offset");
static_assert(offsetof(AgsDeviceView, NumDisplays) == 64, "AgsDeviceView.NumDisplays offset");
static_assert(offsetof(AgsDeviceView, Displays) == 72, "AgsDeviceView.Displays offset");
static_assert(sizeof(AgsDeviceView) == 112, "AgsDeviceView size");
static_assert(offsetof(AgsGpuInfoView, RadeonSoftwareVersion) == 24, "AgsGpuInfoView.RadeonSoftwareVersion offset");
static_assert(offsetof(AgsGpuInfoView, NumDevices) == 32, "AgsGpuInfoView.NumDevices offset");
static_assert(offsetof(AgsGpuInfoView, Devices) == 40, "AgsGpuInfoView.Devices offset");

// Packs major.minor.patch as ((major << 10 | minor) << 12) | patch.
uint32_t PackAgsDriverVersion(int major, int minor, int patch);
// True when the AGS device path is to be taken for an adapter of this vendor: an AMD adapter, a
// host that allows AGS and hands us its GPU information, and a driver newer than 18.7.1.
bool AgsDevicePathAllowed(uint32_t vendorId, const ContextDesc& desc);
// The teraflops of the first AGS device with a display of this device name ("\\.\DISPLAY2");
// false when none has one.
bool AgsTeraFlopsOfDisplay(const void* agsGpuInfo, const char* displayDeviceName, double& teraFlops);

}  // namespace QRVNativeInternal
