/*
 * Appends one measured pass to the samples of the test the context's cursor points at, copying the
 * parameter text into the sample.
 */
#include "framework/Instrument.h"

#include "interface/QRVContext.h"

namespace QRVNativeInternal {

void AddSample(QRVContext& context, double duration, double value, std::u16string_view parameter) {
    if ((context.RequestFlags() & QRV_REQUEST_FLAG_NO_SAMPLES) || context.Cursor.CurrentTestRun == nullptr) return;
    context.Cursor.CurrentTestRun->Samples.push_back(Sample{WideText(), WideText(parameter), duration, value});
}

}  // namespace QRVNativeInternal
