// The system record as a fixed, line-oriented text; the format number selects optional lines.
#pragma once

#include <cstdint>

#include "base/Text.h"
#include "base/D3D12Headers.h"

namespace QRVNativeInternal {

WideText BuildIdentityText(const ::SystemInformation& information, uint32_t format);

}  // namespace QRVNativeInternal
