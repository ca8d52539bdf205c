// Answers the profile run's question for a named value at one place of measurement: from the
// group's table of values when it can, otherwise by creating, running and caching the instrument
// registered for the name. The context's SystemGroup is the one for the host.
#pragma once

#include <memory>
#include <unordered_map>

#include "framework/Instrument.h"

namespace QRVNativeInternal {

class InstrumentGroup {
public:
    InstrumentGroup() = default;
    InstrumentGroup(const InstrumentGroup&) = delete;
    InstrumentGroup& operator=(const InstrumentGroup&) = delete;
    virtual ~InstrumentGroup() = default;

    virtual HRESULT RunTest(QRVContext& context, const TestSpec& test, double& value);
    // The adapter of an adapter group (its description and display driver version text); null for
    // a group that measures no adapter.
    virtual const WideText* AdapterDescription() const { return nullptr; }
    virtual const WideText* AdapterDriverVersion() const { return nullptr; }

    void SetValue(const WideText& name, double value) { Values[name] = value; }
    std::shared_ptr<Instrument> GetInstrument(QRVContext& context, const TestSpec& test);
    std::shared_ptr<Instrument> CreateInstrument(QRVContext& context, const WideText& instrumentName);

    std::unordered_map<WideText, double> Values;
    std::unordered_map<WideText, std::shared_ptr<Instrument>> Instruments;

protected:
    // Steps shared by both kinds of group: table, then instrument.
    HRESULT AnswerFromTableOrInstrument(QRVContext& context, const TestSpec& test, double& value);
};

}  // namespace QRVNativeInternal
