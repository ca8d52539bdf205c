// errno to HRESULT, in one place: the Win32 error the same failure gives on Windows, wrapped as
// HRESULT_FROM_WIN32 does.
#pragma once

#include "base/HResult.h"
#include "base/Text.h"

namespace QRVNativeInternal::Platform {

HRESULT HResultFromErrno(int error);
// "No such file or directory (0x80070002)".
WideText ErrnoText(int error);

}  // namespace QRVNativeInternal::Platform
