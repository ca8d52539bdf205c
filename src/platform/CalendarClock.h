// The system's calendar clock, as UTC broken-down time in whole seconds.
#pragma once

#include <cstdint>

#include "base/HResult.h"

namespace QRVNativeInternal::Platform {

struct UtcTime {
    int32_t Year = 0;    // e.g. 2020
    int32_t Month = 0;   // 1 to 12
    int32_t Day = 0;     // 1 to 31
    int32_t Hour = 0;    // 0 to 23
    int32_t Minute = 0;  // 0 to 59
    int32_t Second = 0;  // 0 to 60 (a leap second)
};

// The current time; E_FAIL when the clock cannot be read or converted.
HRESULT UtcNow(UtcTime& time);

}  // namespace QRVNativeInternal::Platform
