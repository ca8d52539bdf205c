/*
 * Runs one test with the adapter's kit set as the current one; the scope's destructor clears it on
 * each return path.
 */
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
        // Runs once, on the first test; a failure is kept and returned by later tests without
        // another attempt.
        Kit.InitialiseResult = Kit.Initialise(context);
        Kit.Initialised = true;
    }
    if (FAILED(Kit.InitialiseResult)) return Kit.InitialiseResult;
    return AnswerFromTableOrInstrument(context, test, value);
}

}  // namespace QRVNativeInternal
