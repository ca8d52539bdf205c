#include "platform/CalendarClock.h"

#include <time.h>

namespace QRVNativeInternal::Platform {

HRESULT UtcNow(UtcTime& time) {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return E_FAIL;
    // gmtime_r: the report may be written from any host thread.
    tm broken{};
    const time_t seconds = now.tv_sec;
    if (gmtime_r(&seconds, &broken) == nullptr) return E_FAIL;
    time.Year = broken.tm_year + 1900;
    time.Month = broken.tm_mon + 1;
    time.Day = broken.tm_mday;
    time.Hour = broken.tm_hour;
    time.Minute = broken.tm_min;
    time.Second = broken.tm_sec;
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
