/*
 * Waits for a fence to reach a value by polling it between sleeps, up to a time bound.
 */
#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/WaitEvent.h"

namespace QRVNativeInternal::Platform {

HRESULT PollFence(ID3D12Fence* fence, uint64_t value, uint32_t boundMilliseconds) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(boundMilliseconds);
    std::chrono::microseconds pause(20);
    while (fence->GetCompletedValue() < value) {
        // Reads the fence once more, since it may have completed after the loop's check.
        if (Clock::now() >= deadline) return fence->GetCompletedValue() >= value ? S_OK : kDxgiErrorDeviceHung;
        std::this_thread::sleep_for(pause);
        // Sleeps run 20, 40, 80, 160, then 250 microseconds.
        pause = std::min<std::chrono::microseconds>(pause * 2, std::chrono::microseconds(250));
    }
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
