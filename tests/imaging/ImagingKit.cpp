/*
 * Builds the execution kit on the first request and gives later callers the same kit or the same
 * reason for its absence.
 */
#include "imaging/ImagingKit.h"

#include <vkd3d_utils.h>

namespace QRVNativeInternal::Testing {

D3DExecutionKit* SuiteKit(std::string& why) {
    static std::string failure;
    // Runs once, and a failure is kept rather than tried again. The text above is declared first
    // because this initialiser writes to it.
    static std::unique_ptr<D3DExecutionKit> kit = [] {
        auto made = std::make_unique<D3DExecutionKit>();
        HRESULT hr = D3D12CreateDevice(nullptr, D3D_FEATURE_LEVEL_11_0, QRV_IID(ID3D12Device),
                                       made->Device.ReleaseAndGetVoidAddress());
        if (FAILED(hr)) {
            failure = "no Direct3D 12 device";
            return std::unique_ptr<D3DExecutionKit>();
        }
        made->FeatureLevel = D3D_FEATURE_LEVEL_11_0;
        hr = made->Initialise(static_cast<Platform::DisplayFactory*>(nullptr));
        if (FAILED(hr)) {
            failure = "kit initialisation failed";
            return std::unique_ptr<D3DExecutionKit>();
        }
        return made;
    }();
    why = failure;
    return kit.get();
}

}  // namespace QRVNativeInternal::Testing
