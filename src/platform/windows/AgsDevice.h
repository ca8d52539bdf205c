// Direct3D 12 device creation through the host's AMD GPU Services library.
#pragma once

#include <d3d12.h>
#include <dxgi1_4.h>

#include "base/ComPtr.h"
#include "platform/windows/Win32.h"

namespace QRVNativeInternal::Platform {

// Calls agsDriverExtensionsDX12_CreateDevice with the host's context. `agsStatus` receives the
// library's own return code (0 is success); the HRESULT says whether the library could be called
// at all. `library` keeps the AGS module loaded while the device lives.
HRESULT CreateDeviceWithAgs(void* agsContext, IDXGIAdapter3* adapter, D3D_FEATURE_LEVEL level, int& agsStatus,
                            ComPtr<ID3D12Device>& device, ScopedModule& library);

}  // namespace QRVNativeInternal::Platform
