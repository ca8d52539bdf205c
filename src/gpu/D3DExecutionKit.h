// The Direct3D 12 machinery of one adapter. Discovery creates its device; the rest (queue,
// presentation buffers, command list, fence, queries) is made on the group's first test.
#pragma once

#include <cstdint>

#include "base/ComPtr.h"
#include "base/HResult.h"
#include "platform/DisplayAdapters.h"

namespace QRVNativeInternal {

class QRVContext;

class D3DExecutionKit {
public:
    D3DExecutionKit() = default;
    D3DExecutionKit(const D3DExecutionKit&) = delete;
    D3DExecutionKit& operator=(const D3DExecutionKit&) = delete;

    // Device creation: through AGS where allowed, else D3D12CreateDevice; stable power state when
    // the host asks for it.
    HRESULT CreateDevice(Platform::DisplayAdapter& adapter, const ContextDesc& desc);
    HRESULT Initialise(QRVContext& context);

    uint32_t Width = 1024;
    uint32_t Height = 1024;
    uint32_t BufferCount = 2;
    uint32_t VendorId = 0;
    uint32_t CurrentBuffer = 0;
    ComPtr<ID3D12Device> Device;
    D3D_FEATURE_LEVEL FeatureLevel = static_cast<D3D_FEATURE_LEVEL>(0);
    uint64_t WindowHandle = 0;
    bool Initialised = false;
    HRESULT InitialiseResult = S_OK;
};

}  // namespace QRVNativeInternal
