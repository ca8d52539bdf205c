// Reads one configuration document into the model. Whatever was read before a failure stays.
#pragma once

#include <cstddef>
#include <cstdint>

#include "config/ConfigurationModel.h"
#include "base/HResult.h"

namespace QRVNativeInternal {

HRESULT ReadConfigurationDocument(ConfigurationModel& model, const uint8_t* bytes, uint32_t size);

// The OR of the masks of the comma-separated names (empty pieces skipped, nothing trimmed) as the
// mapping knows them now; unknown names add nothing.
uint32_t MaskFromNames(const ResultMapping& mapping, std::u16string_view text);

}  // namespace QRVNativeInternal
