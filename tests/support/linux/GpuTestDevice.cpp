/*
 * Creates one vkd3d device and one execution kit on top of it, each on first request, and returns
 * the same pointers to later callers. The kit asks for the device first, so a missing driver also
 * becomes the kit's failure text. Callers borrow the pointers and must not release them; on null,
 * `why` holds the reason, and a failed attempt is not repeated.
 */
#include "GpuTestDevice.h"

#include <memory>

#include <vkd3d_utils.h>

#include "base/ComPtr.h"
#include "gpu/kit/D3DExecutionKit.h"

namespace QRVNativeInternal::Testing {

ID3D12Device* SharedTestDevice(std::string& why) {
    static std::string failure;
    static const ComPtr<ID3D12Device> device = [] {
        ComPtr<ID3D12Device> created;
        if (FAILED(D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, IID_ID3D12Device,
                                     created.ReleaseAndGetVoidAddress())))
            failure = "no Direct3D 12 device through vkd3d (is a Vulkan driver such as lavapipe installed?)";
        return created;
    }();
    why = failure;
    return device.Get();
}

D3DExecutionKit* SharedTestKit(std::string& why) {
    static std::string failure;
    static const std::unique_ptr<D3DExecutionKit> kit = []() -> std::unique_ptr<D3DExecutionKit> {
        ID3D12Device* device = SharedTestDevice(failure);
        if (device == nullptr) return nullptr;
        auto made = std::make_unique<D3DExecutionKit>();
        // Attach takes over a reference without adding one, so the kit's own is added first.
        device->AddRef();
        made->Device = ComPtr<ID3D12Device>::Attach(device);
        made->FeatureLevel = D3D_FEATURE_LEVEL_11_0;
        const HRESULT hr = made->Initialise(static_cast<Platform::DisplayFactory*>(nullptr));
        if (FAILED(hr)) {
            failure = "the execution kit did not initialise: " + std::to_string(static_cast<uint32_t>(hr));
            return nullptr;
        }
        made->Initialised = true;
        return made;
    }();
    why = failure;
    return kit.get();
}

}  // namespace QRVNativeInternal::Testing
