#include "config/ConfigurationReader.h"

// Placeholder body; the reader is written in its own change.
namespace QRVNativeInternal {

HRESULT ReadConfigurationDocument(ConfigurationModel&, const uint8_t*, uint32_t) { return E_NOTIMPL; }

}  // namespace QRVNativeInternal
