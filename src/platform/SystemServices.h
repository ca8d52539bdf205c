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
};

// Appends every controller that reports all three properties.
HRESULT QueryVideoControllers(std::vector<VideoController>& controllers);

// MEMORYSTATUS::dwTotalPhys (GlobalMemoryStatus).
uint64_t TotalPhysicalMemory();

}  // namespace QRVNativeInternal::Platform
