/*
 * Looks a test's name up in Values first; on a miss it maps the name to an instrument, runs it and
 * may store the figure, so that a repeat request measures nothing.
 */
#include "framework/InstrumentGroup.h"

#include "framework/Instrument.h"

namespace QRVNativeInternal {

std::shared_ptr<Instrument> InstrumentGroup::CreateInstrument(QRVContext& context, const WideText& instrumentName) {
    // Qualified because the bare name would find this member and recurse without end.
    return QRVNativeInternal::CreateInstrument(context, instrumentName);
}

// Instruments is keyed by instrument name, not test name, so values measured by the same
// instrument share one object.
std::shared_ptr<Instrument> InstrumentGroup::GetInstrument(QRVContext& context, const TestSpec& test) {
    const WideText* byValue = InstrumentForValue(context, test.Name);
    if (byValue == nullptr) return nullptr;
    const WideText& instrumentName = *byValue;
    if (auto held = Instruments.find(instrumentName); held != Instruments.end()) return held->second;
    auto created = CreateInstrument(context, instrumentName);
    Instruments.emplace(instrumentName, created);
    return created;
}

HRESULT InstrumentGroup::AnswerFromTableOrInstrument(QRVContext& context, const TestSpec& test, double& value) {
    if (auto stored = Values.find(test.Name); stored != Values.end()) {
        value = stored->second;
        return S_OK;
    }
    auto instrument = GetInstrument(context, test);
    // An unmeasurable name is no error: `value` stays as the caller set it, and nothing is stored.
    if (!instrument) return S_OK;
    SetValueMeasured(context, true);
    const HRESULT hr = instrument->Run(context, test, value);
    // A value whose output check failed is no measurement: the next request measures again.
    if (SUCCEEDED(hr) && instrument->Cacheable && ValueMeasured(context)) Values[test.Name] = value;
    return hr;
}

HRESULT InstrumentGroup::RunTest(QRVContext& context, const TestSpec& test, double& value) {
    return AnswerFromTableOrInstrument(context, test, value);
}

}  // namespace QRVNativeInternal
