/*
 * Wraps one auto-reset kernel event: Create makes it, Wait blocks without a timeout, and Close,
 * which the destructor also runs, releases it.
 */
#include "platform/WaitEvent.h"

#include "platform/windows/Win32.h"

namespace QRVNativeInternal::Platform {

WaitEvent::~WaitEvent() { Close(); }

HRESULT WaitEvent::Create() {
    // Releases an event left by an earlier Create, whose handle would otherwise leak.
    Close();
    // No name, no flags: auto-reset and not signalled.
    Event = CreateEventExA(nullptr, nullptr, 0, EVENT_ALL_ACCESS);
    return Event != nullptr ? S_OK : LastErrorStatus();
}

HRESULT WaitEvent::Wait() {
    if (Event == nullptr) return E_POINTER;
    return WaitForSingleObject(Event, INFINITE) == WAIT_OBJECT_0 ? S_OK : LastErrorStatus();
}

void WaitEvent::Close() {
    if (Event != nullptr) CloseHandle(Event);
    Event = nullptr;
}

}  // namespace QRVNativeInternal::Platform
