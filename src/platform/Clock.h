// The high-resolution performance counter.
#pragma once

#include <cstdint>

namespace QRVNativeInternal::Platform {

int64_t QueryPerformanceCounterValue();
int64_t QueryPerformanceCounterFrequency();

}  // namespace QRVNativeInternal::Platform
