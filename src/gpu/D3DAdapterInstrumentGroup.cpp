#include "gpu/D3DAdapterInstrumentGroup.h"

#include "framework/Instrument.h"

namespace QRVNativeInternal {

HRESULT D3DAdapterInstrumentGroup::RunTest(QRVContext& context, const TestSpec& test, double& value) {
    struct KitScope {
        QRVContext& Context;
        ~KitScope() { SetCurrentKit(Context, nullptr); }
    } scope{context};
    SetCurrentKit(context, &Kit);
    if (!Kit.Initialised) {
        Kit.InitialiseResult = Kit.Initialise(context);
        Kit.Initialised = true;
    }
    if (FAILED(Kit.InitialiseResult)) return Kit.InitialiseResult;
    // A lost kit (its GPU hung) fails every later test with the reason.
    if (FAILED(Kit.Lost)) return Kit.Lost;
    Kit.WaitStatus = S_OK;
    const bool known = Values.count(test.Name) != 0;
    HRESULT hr = AnswerFromTableOrInstrument(context, test, value);
    // A wait that failed anywhere in the test fails the test, and its figure is not kept.
    if (FAILED(Kit.WaitStatus)) {
        if (!known) Values.erase(test.Name);
        if (SUCCEEDED(hr)) hr = Kit.WaitStatus;
    }
    return hr;
}

}  // namespace QRVNativeInternal
