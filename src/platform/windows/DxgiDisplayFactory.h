// The Windows display factory: it holds the IDXGIFactory4 that discovery creates, which the
// execution kits later need for their swap chains.
#pragma once

#include <dxgi1_4.h>

#include "base/ComPtr.h"
#include "platform/DisplayAdapters.h"

namespace QRVNativeInternal::Platform {

class DxgiDisplayFactory final : public DisplayFactory {
public:
    explicit DxgiDisplayFactory(ComPtr<IDXGIFactory4> factory) : Dxgi(std::move(factory)) {}
    HRESULT EnumAdapters(uint32_t index, std::unique_ptr<DisplayAdapter>& adapter) override;
    IDXGIFactory4* Factory() const { return Dxgi.Get(); }

private:
    ComPtr<IDXGIFactory4> Dxgi;
};

// The DXGI factory behind a display factory; null for one that is not DXGI's (a test's stand-in).
inline IDXGIFactory4* DxgiFactoryOf(DisplayFactory& factory) {
    auto* dxgi = dynamic_cast<DxgiDisplayFactory*>(&factory);
    return dxgi ? dxgi->Factory() : nullptr;
}

}  // namespace QRVNativeInternal::Platform
