#include "platform/XmlReader.h"

// Placeholder body; the libxml2 reader is written in its own change.
namespace QRVNativeInternal::Platform {

HRESULT CreateXmlPullReader(const uint8_t*, uint32_t, std::unique_ptr<XmlPullReader>&) { return E_NOTIMPL; }

}  // namespace QRVNativeInternal::Platform
