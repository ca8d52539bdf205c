/*
 * Checks the capacity before the path, so a call wrong in both gets the capacity reason; `reason`
 * is left untouched when S_OK is returned.
 */
#include "platform/UnbufferedReader.h"

namespace QRVNativeInternal::Platform {

HRESULT UnbufferedReader::CheckOpenArguments(std::u16string_view path, uint32_t capacity, WideText& reason) {
    if (capacity == 0 || capacity > kMaxReadsInFlight) {
        reason = u"unsupported number of reads in flight";
        return E_INVALIDARG;
    }
    if (path.empty() || path.find(u'\0') != std::u16string_view::npos) {
        reason = u"the path is empty or contains a NUL character";
        return E_INVALIDARG;
    }
    return S_OK;
}

}  // namespace QRVNativeInternal::Platform
