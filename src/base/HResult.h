// Status codes used inside the library, beyond the ones the Direct3D headers define.
#pragma once

#include "base/D3D12Headers.h"

namespace QRVNativeInternal {

constexpr HRESULT kDxgiErrorNotFound = static_cast<HRESULT>(0x887A0002);
constexpr HRESULT kDxgiErrorUnsupported = static_cast<HRESULT>(0x887A0004);
constexpr HRESULT kXmlDtdProhibited = static_cast<HRESULT>(0xC00CEE4F);  // WC_E_DTDPROHIBITED
constexpr HRESULT kInvalidData = static_cast<HRESULT>(0x8007000D);
constexpr HRESULT kTooManyGroupRuns = static_cast<HRESULT>(0x8007007A);

}  // namespace QRVNativeInternal
