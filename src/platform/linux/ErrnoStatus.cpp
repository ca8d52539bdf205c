#include "platform/linux/ErrnoStatus.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace QRVNativeInternal::Platform {

HRESULT HResultFromWin32(uint32_t code) {
    return code == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (code & 0xFFFFu));
}

HRESULT HResultFromErrno(int error) {
    switch (error) {
        case 0: return S_OK;
        case ENOENT: return HResultFromWin32(2);           // ERROR_FILE_NOT_FOUND
        case ENOTDIR: return HResultFromWin32(3);          // ERROR_PATH_NOT_FOUND
        case EMFILE:
        case ENFILE: return HResultFromWin32(4);           // ERROR_TOO_MANY_OPEN_FILES
        case EACCES:
        case EPERM:
        case EISDIR: return HResultFromWin32(5);           // ERROR_ACCESS_DENIED
        case EBADF: return HResultFromWin32(6);            // ERROR_INVALID_HANDLE
        case ENOMEM: return E_OUTOFMEMORY;
        case EINVAL: return E_INVALIDARG;
        case EOPNOTSUPP:
        case ENOSYS: return HResultFromWin32(50);          // ERROR_NOT_SUPPORTED
        case ENOSPC: return HResultFromWin32(112);         // ERROR_DISK_FULL
        case EAGAIN:
        case EBUSY: return HResultFromWin32(170);          // ERROR_BUSY
        case ENAMETOOLONG: return HResultFromWin32(206);   // ERROR_FILENAME_EXCED_RANGE
        case ENXIO:
        case ENODEV: return HResultFromWin32(21);          // ERROR_NOT_READY
        case ECANCELED: return HResultFromWin32(995);      // ERROR_OPERATION_ABORTED
        case EIO: return HResultFromWin32(1117);           // ERROR_IO_DEVICE
        case ELOOP: return HResultFromWin32(1921);         // ERROR_CANT_RESOLVE_FILENAME
        default: return E_FAIL;
    }
}

WideText ErrnoText(int error) {
    const char* name = strerrordesc_np(error);
    char code[16];
    std::snprintf(code, sizeof code, "%08X", static_cast<unsigned>(HResultFromErrno(error)));
    return FromUtf8(name ? name : "Unknown error") + u" (0x" + FromAscii(code) + u")";
}

}  // namespace QRVNativeInternal::Platform
