#include "report/XmlReport.h"

// Placeholder body; the report writer is written in its own change.
namespace QRVNativeInternal {

HRESULT WriteReport(QRVContext&, std::string&) { return E_NOTIMPL; }

}  // namespace QRVNativeInternal
