// Reference-counted byte buffers handed to and taken from the host (ID3DBlob).
#pragma once

#include <cstddef>

#include "base/HResult.h"

namespace QRVNativeInternal::Platform {

// D3DCreateBlob: a blob of `size` bytes (zero bytes allowed).
HRESULT CreateBlob(size_t size, ID3DBlob** blob);

}  // namespace QRVNativeInternal::Platform
