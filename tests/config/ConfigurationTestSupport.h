// Helpers shared by the configuration tests.
#pragma once

#include <string_view>

#include "config/ConfigurationModel.h"
#include "config/ConfigurationReader.h"

namespace QRVNativeInternal::Testing {

// Passes a string's bytes and 32-bit length to the configuration reader, and looks up a result
// mask by name in a profile that was read.
inline HRESULT Read(ConfigurationModel& model, std::string_view document) {
    return ReadConfigurationDocument(model, reinterpret_cast<const uint8_t*>(document.data()),
                                     static_cast<uint32_t>(document.size()));
}

// A return of 0 can also mean a name that is stored with mask 0.
inline uint32_t MaskOf(const ProfileSpec& profile, std::u16string_view name) {
    auto found = profile.Mapping.MaskByName.find(WideText(name));
    return found == profile.Mapping.MaskByName.end() ? 0 : found->second;
}

}  // namespace QRVNativeInternal::Testing
