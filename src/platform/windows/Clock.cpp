/*
 * Reads the Windows performance counter and its ticks per second; 5,000 ticks apart at a frequency
 * of 10,000 means half a second.
 */
#include "platform/Clock.h"

#include <windows.h>

namespace QRVNativeInternal::Platform {

int64_t QueryPerformanceCounterValue() {
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);  // cannot fail since Windows XP
    return now.QuadPart;
}

int64_t QueryPerformanceCounterFrequency() {
    LARGE_INTEGER frequency{};
    QueryPerformanceFrequency(&frequency);
    return frequency.QuadPart;
}

}  // namespace QRVNativeInternal::Platform
