// Reads one configuration document into the model. Whatever was read before a failure stays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/ConfigurationModel.h"
#include "framework/HResult.h"

namespace QRVNativeInternal {

HRESULT ReadConfigurationDocument(ConfigurationModel& model, const uint8_t* bytes, uint32_t size);

}  // namespace QRVNativeInternal
