/*
 * Copies the system's current UTC date and time, cut to whole seconds, into the caller's record
 * and always reports success.
 */
#include "platform/CalendarClock.h"

#include <windows.h>

namespace QRVNativeInternal::Platform {

HRESULT UtcNow(UtcTime& time) {
    SYSTEMTIME now{};
    GetSystemTime(&now);  // UTC; has no failure path
    time.Year = now.wYear;
    time.Month = now.wMonth;
    time.Day = now.wDay;
    time.Hour = now.wHour;
    time.Minute = now.wMinute;
    time.Second = now.wSecond;
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
