// The auto-reset event a kit's fence signals. Windows: CreateEventExA. Linux: a vkd3d event, which
// is what vkd3d's fence expects (a null event crashes vkd3d). Waits have no time-out: vkd3d has no
// timed waits, and every wait follows a signal already asked of the queue.
#pragma once

#include "base/HResult.h"

namespace QRVNativeInternal::Platform {

class WaitEvent {
public:
    WaitEvent() = default;
    WaitEvent(const WaitEvent&) = delete;
    WaitEvent& operator=(const WaitEvent&) = delete;
    ~WaitEvent();

    // Not signalled, auto-reset. Replaces an event already held.
    HRESULT Create();
    // The handle for ID3D12Fence::SetEventOnCompletion; null before Create.
    HANDLE Handle() const { return Event; }
    // Blocks until the event is signalled (INFINITE).
    HRESULT Wait();
    void Close();

private:
    HANDLE Event = nullptr;
};

}  // namespace QRVNativeInternal::Platform
