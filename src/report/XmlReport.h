// The XML report of the last profile run, as the bytes of a UTF-8 document with byte-order mark.
#pragma once

#include <string>

#include "base/HResult.h"

namespace QRVNativeInternal {

class QRVContext;

// Writes the whole document into `bytes` (which the caller passes empty); on failure `bytes`
// holds what was written before it and is not to be used.
HRESULT WriteReport(QRVContext& context, std::string& bytes);

}  // namespace QRVNativeInternal
