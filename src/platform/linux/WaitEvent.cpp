/*
 * Owns one vkd3d event: Create makes it, Wait blocks without a timeout until it is signalled, and
 * Close destroys it. Calling Create again replaces the event.
 */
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

HRESULT WaitEvent::Wait() {
    if (Event == nullptr) return E_POINTER;
    return vkd3d_wait_event(Event, VKD3D_INFINITE) == VKD3D_WAIT_OBJECT_0 ? S_OK : E_FAIL;
}

void WaitEvent::Close() {
    if (Event != nullptr) vkd3d_destroy_event(Event);
    // Clearing the pointer makes a repeated Close harmless.
    Event = nullptr;
}

}  // namespace QRVNativeInternal::Platform
