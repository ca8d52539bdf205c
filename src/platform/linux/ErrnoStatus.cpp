/*
 * Translates errno values for callers that expect Windows statuses. Several errnos may share one
 * code, so the original cannot be recovered from the HRESULT; the message text keeps the system's
 * own description beside the code, which comes from the same mapping.
 */
#include "platform/linux/ErrnoStatus.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace QRVNativeInternal::Platform {

HRESULT HResultFromErrno(int error) {
    switch (error) {
        case 0: return S_OK;
        case ENOENT: return HResultFromWin32(kWin32FileNotFound);
        case ENOTDIR: return HResultFromWin32(kWin32PathNotFound);
        case EMFILE:
        case ENFILE: return HResultFromWin32(kWin32TooManyOpenFiles);
        case EACCES:
        case EPERM:
        // Windows also answers "access denied" when a directory is opened as a plain file.
        case EISDIR: return HResultFromWin32(kWin32AccessDenied);
        case EBADF: return HResultFromWin32(kWin32InvalidHandle);
        case ENOMEM: return E_OUTOFMEMORY;
        case EINVAL: return E_INVALIDARG;
        // ENOTSUP has this same value on Linux, so a case for it would not compile.
        case EOPNOTSUPP:
        case ENOSYS: return HResultFromWin32(kWin32NotSupported);
        case ENOSPC: return HResultFromWin32(kWin32DiskFull);
        case EAGAIN:
        case EBUSY: return HResultFromWin32(kWin32Busy);
        case ENAMETOOLONG: return HResultFromWin32(kWin32FileNameTooLong);
        case ENXIO:
        case ENODEV: return HResultFromWin32(kWin32NotReady);
        case ECANCELED: return HResultFromWin32(kWin32OperationAborted);
        case EIO: return HResultFromWin32(kWin32IoDevice);
        case ELOOP: return HResultFromWin32(kWin32CannotResolveFileName);
        default: return E_FAIL;
    }
}

WideText ErrnoText(int error) {
    // Null for an unknown errno, hence the fallback text below.
    const char* name = strerrordesc_np(error);
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(HResultFromErrno(error)));
    return FromUtf8(name ? name : "Unknown error") + u" (0x" + FromAscii(code) + u")";
}

}  // namespace QRVNativeInternal::Platform
