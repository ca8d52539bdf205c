// Runs a configured profile: its groups of tests on the host and on every display adapter, with
// verdicts, masks, scores and names filled into the caller's result record and the report tree.
#pragma once

#include "base/HResult.h"
#include "base/Text.h"

namespace QRVNativeInternal {

class QRVContext;
struct GroupSpec;
struct TestSpec;

HRESULT RunProfileCore(QRVContext& context, const RunProfileRequest& request, RunProfileResult& result);
HRESULT RunGroup(const GroupSpec& group, QRVContext& context, uint32_t& profileMask);
HRESULT RunOneTest(const TestSpec& test, QRVContext& context, uint32_t& groupMask);
// Name and value line of every reported test of the last run.
WideText RawValuesText(const QRVContext& context);

}  // namespace QRVNativeInternal
