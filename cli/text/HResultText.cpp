// Names of the status codes a run can end with.
#include "text/HResultText.h"

#include <qorvane/qorvane.h>

#include "base/XmlStatus.h"
#include "text/TextUtil.h"

namespace QorvaneCli {

namespace {

struct NamedCode {
    QRV_HRESULT Code;
    const char* Name;
};

// Not among the public header's codes, but what a stand-in library or an unfinished one returns.
constexpr QRV_HRESULT kNotImplemented = static_cast<QRV_HRESULT>(0x80004001u);  // E_NOTIMPL

constexpr NamedCode Names[] = {
    {QRV_S_OK, "S_OK"},
    {QRV_S_FALSE, "S_FALSE"},
    {kNotImplemented, "E_NOTIMPL"},
    {QRV_E_FAIL, "E_FAIL"},
    {QRV_E_OUTOFMEMORY, "E_OUTOFMEMORY"},
    {QRV_E_INVALIDARG, "E_INVALIDARG"},
    {QRV_E_INVALIDDATA, "ERROR_INVALID_DATA"},
    {QRV_E_TOO_MANY_GROUP_RUNS, "ERROR_INSUFFICIENT_BUFFER"},
    {QRV_DXGI_ERROR_NOT_FOUND, "DXGI_ERROR_NOT_FOUND"},
    {QRV_DXGI_ERROR_UNSUPPORTED, "DXGI_ERROR_UNSUPPORTED"},
    {QRV_WC_E_DTDPROHIBITED, "WC_E_DTDPROHIBITED"},
    {QRV_XML_E_TOO_MANY_ATTRIBUTES, "QRV_XML_E_TOO_MANY_ATTRIBUTES"},
    {QRV_XML_E_TEXT_TOO_LONG, "QRV_XML_E_TEXT_TOO_LONG"},
};

}  // namespace

std::string DescribeHResult(int32_t hr) {
    const auto code = static_cast<uint32_t>(hr);
    for (const NamedCode& named : Names)
        if (named.Code == hr) return Hex32(code) + " " + named.Name;
    // The XML reader's own codes share one facility; naming the family beats "unknown".
    if (QRVNativeInternal::IsXmlReaderStatus(hr)) return Hex32(code) + " XML reader error";
    return Hex32(code) + " unknown";
}

}  // namespace QorvaneCli
