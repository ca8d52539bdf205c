#include "platform/Blob.h"

#include <d3dcompiler.h>

#include "platform/windows/Win32.h"

namespace QRVNativeInternal::Platform {

HRESULT CreateBlob(size_t size, ID3DBlob** blob) {
    if (blob == nullptr) return E_INVALIDARG;
    *blob = nullptr;
    // The compiler library stays loaded: the host releases our blobs whenever it likes.
    using CreateBlobFunction = HRESULT(WINAPI*)(SIZE_T, ID3DBlob**);
    static const auto createBlob = SystemProcedure<CreateBlobFunction>(L"d3dcompiler_47.dll", "D3DCreateBlob");
    if (createBlob == nullptr) return HResultFromWin32(kWin32ModuleNotFound);
    return createBlob(size, blob);
}

}  // namespace QRVNativeInternal::Platform
