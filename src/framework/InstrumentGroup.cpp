#include "framework/InstrumentGroup.h"

#include "interface/QRVContext.h"

namespace QRVNativeInternal {

std::shared_ptr<Instrument> InstrumentGroup::CreateInstrument(QRVContext& context, const WideText& instrumentName) {
    auto factory = context.InstrumentFactories.find(instrumentName);
    if (factory == context.InstrumentFactories.end() || factory->second == nullptr) return nullptr;
    return factory->second();
}

std::shared_ptr<Instrument> InstrumentGroup::GetInstrument(QRVContext& context, const TestSpec& test) {
    auto byValue = context.InstrumentByValueName.find(test.Name);
    if (byValue == context.InstrumentByValueName.end() || byValue->second.empty()) return nullptr;
    const WideText& instrumentName = byValue->second;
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
    if (!instrument) return S_OK;
    const HRESULT hr = instrument->Run(context, test, value);
    if (SUCCEEDED(hr) && instrument->Cacheable) Values[test.Name] = value;
    return hr;
}

HRESULT InstrumentGroup::RunTest(QRVContext& context, const TestSpec& test, double& value) {
    return AnswerFromTableOrInstrument(context, test, value);
}

}  // namespace QRVNativeInternal
