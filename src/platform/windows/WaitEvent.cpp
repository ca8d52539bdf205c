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

HRESULT WaitEvent::WaitForFence(ID3D12Fence* fence, uint64_t value, bool armed, uint32_t boundMilliseconds) {
    if (Event == nullptr || fence == nullptr) return E_POINTER;
    if (!armed) return PollFence(fence, value, boundMilliseconds);
    switch (WaitForSingleObject(Event, boundMilliseconds)) {
        case WAIT_OBJECT_0:
            return S_OK;
        case WAIT_TIMEOUT:
            // The event may still come; a later wait must not take it for its own.
            return fence->GetCompletedValue() >= value ? (ResetEvent(Event), S_OK) : kDxgiErrorDeviceHung;
        default:
            return LastErrorStatus();
    }
}

void WaitEvent::Close() {
    if (Event != nullptr) CloseHandle(Event);
    Event = nullptr;
}

}  // namespace QRVNativeInternal::Platform
