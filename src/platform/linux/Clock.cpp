/*
 * Counts monotonic time in nanoseconds, so setting the calendar clock causes no jump: 2 s and 5 ns
 * give 2000000005.
 */
#include "platform/Clock.h"

#include <time.h>

namespace QRVNativeInternal::Platform {

int64_t QueryPerformanceCounterValue() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

int64_t QueryPerformanceCounterFrequency() { return 1000000000; }

}  // namespace QRVNativeInternal::Platform
