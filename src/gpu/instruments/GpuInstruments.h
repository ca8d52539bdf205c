// Factories of the GPU instruments, for the registry table: one per registry row.
#pragma once

#include <memory>

#include "framework/Instrument.h"

namespace QRVNativeInternal {

}  // namespace QRVNativeInternal
