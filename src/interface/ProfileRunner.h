// Runs a configured profile: its groups of tests on the host and on every display adapter, with
// verdicts, masks, scores and names filled into the caller's result record and the report tree.
#pragma once

#include "base/HResult.h"
#include "base/Text.h"

namespace QRVNativeInternal {

class QRVContext;

// E_FAIL when no profile has the request's name. The request and result are published on the
// context for the instruments only while this runs; afterwards nothing there points at them.
HRESULT RunProfileCore(QRVContext& context, const RunProfileRequest& request, RunProfileResult& result);
// Name and value line of every reported test of the last run.
WideText RawValuesText(const QRVContext& context);

}  // namespace QRVNativeInternal
