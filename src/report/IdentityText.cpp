#include "report/IdentityText.h"

// Placeholder body; the identity text is written in its own change.
namespace QRVNativeInternal {

WideText BuildIdentityText(const ::SystemInformation&, uint32_t) { return {}; }

}  // namespace QRVNativeInternal
