/*
 * Turns a result code into its hex form followed by a name from a fixed table, a family name or
 * "unknown".
 */
#include "HResultText.h"

#include <qorvane/qorvane.h>

#include "TextUtil.h"

namespace QorvaneCli {

namespace {

struct NamedCode {
    uint32_t Code;
    const char* Name;
};

constexpr NamedCode Names[] = {
    {0x00000000u, "S_OK"},
    {0x00000001u, "S_FALSE"},
    {0x80004001u, "E_NOTIMPL"},
    {0x80004005u, "E_FAIL"},
    {0x8007000Eu, "E_OUTOFMEMORY"},
    {0x80070057u, "E_INVALIDARG"},
    {0x8007000Du, "ERROR_INVALID_DATA"},
    {0x8007007Au, "ERROR_INSUFFICIENT_BUFFER"},
    {0x887A0002u, "DXGI_ERROR_NOT_FOUND"},
    {0x887A0004u, "DXGI_ERROR_UNSUPPORTED"},
    {0xC00CEE4Fu, "WC_E_DTDPROHIBITED"},
};

}  // namespace

// Failures are negative as int32_t, so the lookup compares unsigned values: -2147467259 becomes
// 0x80004005, E_FAIL. The table goes first because 0xC00CEE4F would also match the family mask
// below.
std::string DescribeHResult(int32_t hr) {
    const auto code = static_cast<uint32_t>(hr);
    for (const NamedCode& named : Names)
        if (named.Code == code) return Hex32(code) + " " + named.Name;
    // The XML reader's own codes share one facility; naming the family beats "unknown".
    if ((code & 0xFFFFFF00u) == 0xC00CEE00u) return Hex32(code) + " XML reader error";
    return Hex32(code) + " unknown";
}

}  // namespace QorvaneCli
