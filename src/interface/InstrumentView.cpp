// The context's side of the narrow view that instruments and groups have of it.
#include "framework/Instrument.h"
#include "interface/QRVContext.h"

namespace QRVNativeInternal {

// Appends to the running test's record. The sample is dropped without an error when the request
// turns samples off or no test run is current, as at the start of a group pass.
void AddSample(QRVContext& context, double duration, double value, std::u16string_view parameter) {
    if (!SamplesWanted(context) || context.Cursor.CurrentTestRun == nullptr) return;
    context.Cursor.CurrentTestRun->Samples.push_back(Sample{WideText(), WideText(parameter), duration, value});
}

// With no request published RequestFlags() is 0, so samples count as wanted outside a run too.
bool SamplesWanted(const QRVContext& context) { return !(context.RequestFlags() & QRV_REQUEST_FLAG_NO_SAMPLES); }

void ClearSamples(QRVContext& context) {
    if (context.Cursor.CurrentTestRun != nullptr) context.Cursor.CurrentTestRun->Samples.clear();
}

void DescribeTest(QRVContext& context, std::u16string_view text) {
    if (context.Cursor.CurrentTestRun != nullptr) context.Cursor.CurrentTestRun->Description = WideText(text);
}

// The flag sits on the context, not on the TestRun, so starting a new test run does not reset it
// by itself.
void SetValueMeasured(QRVContext& context, bool measured) { context.CurrentValueMeasured = measured; }

bool ValueMeasured(const QRVContext& context) { return context.CurrentValueMeasured; }

void SetTestReported(QRVContext& context, bool reported) {
    if (context.Cursor.CurrentTestRun != nullptr) context.Cursor.CurrentTestRun->Reported = reported;
}

InstrumentGroup* CurrentGroup(const QRVContext& context) { return context.CurrentGroup; }

const WideText* ConfigurationProperty(const QRVContext& context, std::u16string_view name) {
    return context.Configuration.FindProperty(name);
}

double TargetFrameTime(const QRVContext& context) { return context.TargetFrameTime; }

D3DExecutionKit* CurrentKit(const QRVContext& context) { return context.CurrentKit; }

// The context only borrows the kit: the end of a profile run nulls this pointer without deleting
// anything.
void SetCurrentKit(QRVContext& context, D3DExecutionKit* kit) { context.CurrentKit = kit; }

// The context keeps its shared ownership; callers must not delete the result.
Platform::DisplayFactory* DisplayFactoryOf(const QRVContext& context) { return context.DxgiFactory.get(); }

InstrumentGroup& HostGroup(QRVContext& context) { return context.SystemGroup; }

::SystemInformation& SystemRecord(QRVContext& context) { return context.SystemInformation; }

int64_t NowNanoseconds(const QRVContext& context) { return context.Services.NowNanoseconds(); }

// A negative start yields 0.0. The subtraction is done in integers before scaling: from
// 2,000,000,000 to 2,500,000,000 gives 0.5.
double SecondsSince(const QRVContext& context, int64_t startNanoseconds) {
    if (startNanoseconds < 0) return 0.0;
    return static_cast<double>(NowNanoseconds(context) - startNanoseconds) * 1e-9;
}

// Null both for an unknown name and for a registered one whose factory is null, so callers must
// check.
std::shared_ptr<Instrument> CreateInstrument(const QRVContext& context, std::u16string_view instrumentName) {
    const auto factory = context.InstrumentFactories.find(WideText(instrumentName));
    if (factory == context.InstrumentFactories.end() || factory->second == nullptr) return nullptr;
    return factory->second();
}

// An empty instrument name counts as no entry. The result points into the context's table and
// lives only as long as that entry.
const WideText* InstrumentForValue(const QRVContext& context, std::u16string_view valueName) {
    const auto found = context.InstrumentByValueName.find(WideText(valueName));
    if (found == context.InstrumentByValueName.end() || found->second.empty()) return nullptr;
    return &found->second;
}

}  // namespace QRVNativeInternal
