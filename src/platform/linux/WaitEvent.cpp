#include "platform/WaitEvent.h"

#include <vkd3d_utils.h>

namespace QRVNativeInternal::Platform {

WaitEvent::~WaitEvent() { Close(); }

HRESULT WaitEvent::Create() {
    Close();
    // Auto-reset and not signalled, as vkd3d's fence expects.
    Event = vkd3d_create_event();
    return Event != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT WaitEvent::WaitForFence(ID3D12Fence* fence, uint64_t value, bool, uint32_t boundMilliseconds) {
    if (Event == nullptr || fence == nullptr) return E_POINTER;
    // vkd3d_wait_event waits without end or not at all: the fence is polled instead. The event,
    // signalled or not, is never waited on, so what it holds does not matter.
    return PollFence(fence, value, boundMilliseconds);
}

void WaitEvent::Close() {
    if (Event != nullptr) vkd3d_destroy_event(Event);
    // Clearing the pointer makes a repeated Close harmless.
    Event = nullptr;
}

}  // namespace QRVNativeInternal::Platform
