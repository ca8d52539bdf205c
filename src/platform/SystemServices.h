// Small operating-system queries used by the context.
#pragma once

#include <cstdint>
#include <vector>

#include "base/HResult.h"
#include "base/Text.h"

namespace QRVNativeInternal::Platform {

// One video controller as the management service reports it (Win32_VideoController).
struct VideoController {
    WideText Name;
    WideText PNPDeviceID;
    WideText DriverVersion;
    // Ids the platform knows without parsing PNPDeviceID (0 where only it carries them): the
    // starting ids of the record, which a PCI device id then overwrites.
    uint32_t VendorId = 0;
    uint32_t DeviceId = 0;
    uint32_t SubSysId = 0;
    uint32_t RevisionId = 0;
};

// Appends every controller that reports all three properties.
HRESULT QueryVideoControllers(std::vector<VideoController>& controllers);

// MEMORYSTATUS::dwTotalPhys (GlobalMemoryStatus).
uint64_t TotalPhysicalMemory();

}  // namespace QRVNativeInternal::Platform
