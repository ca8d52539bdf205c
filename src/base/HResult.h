// Every status code the library produces, named once. The general COM codes (S_OK, S_FALSE,
// E_FAIL, E_OUTOFMEMORY, E_INVALIDARG, E_NOTIMPL, E_POINTER, E_NOINTERFACE) come from the Direct3D
// headers; the codes the public header documents are defined from its QRV_* macros; XmlLite's
// family is in base/XmlStatus.h.
#pragma once

#include <cstdint>

#include "base/D3D12Headers.h"
#include "base/XmlStatus.h"

namespace QRVNativeInternal {

// Win32 error numbers, reported wrapped by HResultFromWin32.
constexpr uint32_t kWin32FileNotFound = 2;              // ERROR_FILE_NOT_FOUND
constexpr uint32_t kWin32PathNotFound = 3;              // ERROR_PATH_NOT_FOUND
constexpr uint32_t kWin32TooManyOpenFiles = 4;          // ERROR_TOO_MANY_OPEN_FILES
constexpr uint32_t kWin32AccessDenied = 5;              // ERROR_ACCESS_DENIED
constexpr uint32_t kWin32InvalidHandle = 6;             // ERROR_INVALID_HANDLE
constexpr uint32_t kWin32InvalidData = 13;              // ERROR_INVALID_DATA
constexpr uint32_t kWin32NotReady = 21;                 // ERROR_NOT_READY
constexpr uint32_t kWin32NotSupported = 50;             // ERROR_NOT_SUPPORTED
constexpr uint32_t kWin32DiskFull = 112;                // ERROR_DISK_FULL
constexpr uint32_t kWin32InsufficientBuffer = 122;      // ERROR_INSUFFICIENT_BUFFER
constexpr uint32_t kWin32ModuleNotFound = 126;          // ERROR_MOD_NOT_FOUND
constexpr uint32_t kWin32Busy = 170;                    // ERROR_BUSY
constexpr uint32_t kWin32FileNameTooLong = 206;         // ERROR_FILENAME_EXCED_RANGE
constexpr uint32_t kWin32BadFileType = 222;             // ERROR_BAD_FILE_TYPE
constexpr uint32_t kWin32OperationAborted = 995;        // ERROR_OPERATION_ABORTED
constexpr uint32_t kWin32IoDevice = 1117;               // ERROR_IO_DEVICE
constexpr uint32_t kWin32CannotResolveFileName = 1921;  // ERROR_CANT_RESOLVE_FILENAME

// HRESULT_FROM_WIN32 for an error number below 0x10000: 0 is S_OK.
constexpr HRESULT HResultFromWin32(uint32_t code) {
    return code == 0 ? S_OK : static_cast<HRESULT>(0x80070000u | (code & 0xFFFFu));
}

constexpr HRESULT kDxgiErrorNotFound = QRV_DXGI_ERROR_NOT_FOUND;
constexpr HRESULT kDxgiErrorUnsupported = QRV_DXGI_ERROR_UNSUPPORTED;
constexpr HRESULT kDxgiErrorDeviceHung = QRV_DXGI_ERROR_DEVICE_HUNG;
constexpr HRESULT kInvalidData = QRV_E_INVALIDDATA;
constexpr HRESULT kTooManyGroupRuns = QRV_E_TOO_MANY_GROUP_RUNS;
constexpr HRESULT kUnexpected = static_cast<HRESULT>(0x8000FFFFu);  // E_UNEXPECTED
constexpr HRESULT kBadFileType = HResultFromWin32(kWin32BadFileType);
constexpr HRESULT kNotSupported = HResultFromWin32(kWin32NotSupported);
constexpr HRESULT kBusy = HResultFromWin32(kWin32Busy);

static_assert(kInvalidData == HResultFromWin32(kWin32InvalidData));
static_assert(kTooManyGroupRuns == HResultFromWin32(kWin32InsufficientBuffer));
static_assert(kBusy == QRV_E_BUSY);
static_assert(kXmlDtdProhibited == QRV_WC_E_DTDPROHIBITED);
static_assert(kXmlTooManyAttributes == QRV_XML_E_TOO_MANY_ATTRIBUTES && kXmlTextTooLong == QRV_XML_E_TEXT_TOO_LONG);
static_assert(S_OK == QRV_S_OK && S_FALSE == QRV_S_FALSE && E_FAIL == QRV_E_FAIL);
static_assert(E_OUTOFMEMORY == QRV_E_OUTOFMEMORY && E_INVALIDARG == QRV_E_INVALIDARG);

}  // namespace QRVNativeInternal
