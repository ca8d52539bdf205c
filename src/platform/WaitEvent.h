// The auto-reset event a kit's fence signals, and the bounded wait for a fence value. Windows:
// CreateEventExA, waited on with a time-out. Linux: a vkd3d event, which is what vkd3d's fence
// expects (a null event crashes vkd3d); vkd3d's events have no timed wait, so there the fence's
// completed value is polled, with a sleep between polls that grows to 250 µs.
#pragma once

#include <cstdint>

#include "base/D3D12Headers.h"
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
    // Waits until `fence` has completed `value`, for at most `boundMilliseconds`: S_OK, or
    // DXGI_ERROR_DEVICE_HUNG when the bound passed first. `armed` says whether the event was set to
    // be signalled at `value` (SetEventOnCompletion succeeded); when it was not, the fence is polled.
    HRESULT WaitForFence(ID3D12Fence* fence, uint64_t value, bool armed, uint32_t boundMilliseconds);
    void Close();

private:
    HANDLE Event = nullptr;
};

// Polls `fence` until it has completed `value`, sleeping between polls (20 µs at first, doubling
// to 250 µs: a pass's wall time grows by at most that), for at most `boundMilliseconds`: S_OK, or
// DXGI_ERROR_DEVICE_HUNG.
HRESULT PollFence(ID3D12Fence* fence, uint64_t value, uint32_t boundMilliseconds);

}  // namespace QRVNativeInternal::Platform
