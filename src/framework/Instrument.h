// The one thing every measurement shares: asked for a value by name, it measures and returns one
// number, and may leave the individual passes behind as samples.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "base/HResult.h"
#include "config/ConfigurationModel.h"

namespace QRVNativeInternal {

class QRVContext;
class InstrumentGroup;
class D3DExecutionKit;
namespace Platform {
class DisplayFactory;
}

class Instrument {
public:
    virtual ~Instrument() = default;
    // `value` holds 0.0 on entry. S_FALSE counts as success.
    virtual HRESULT Run(QRVContext& context, const TestSpec& test, double& value) = 0;

    bool Cacheable = true;
};

// Appends a sample to the test being run; does nothing when no test is being run or the request
// asks for no samples.
void AddSample(QRVContext& context, double duration, double value, std::u16string_view parameter);

// What a measurement may read and write of the context; instruments see nothing else of it.
// False when the request asks for no samples.
bool SamplesWanted(const QRVContext& context);
// Removes the samples of the test being run (nothing when no test is being run).
void ClearSamples(QRVContext& context);
// Sets the Description of the test being run (nothing when no test is being run).
void DescribeTest(QRVContext& context, std::u16string_view text);
// Whether the value the instrument being run leaves is a measurement. A failed output check clears
// it: its 0 is no figure, so the group keeps no value and the next request measures (and checks)
// again. The group sets it before every instrument run.
void SetValueMeasured(QRVContext& context, bool measured);
bool ValueMeasured(const QRVContext& context);
// Leaves the test being run out of the report, or puts it back (nothing when no test is being run).
void SetTestReported(QRVContext& context, bool reported);
// The group running the test, or null outside a profile run.
InstrumentGroup* CurrentGroup(const QRVContext& context);
// A configuration property by exact name, or null.
const WideText* ConfigurationProperty(const QRVContext& context, std::u16string_view name);
// Seconds one timed pass should take (the property "TargetFrameTimeInMilliseconds").
double TargetFrameTime(const QRVContext& context);
// The kit of the adapter group being run, or null outside an adapter group; an adapter group sets
// it for the length of one test.
D3DExecutionKit* CurrentKit(const QRVContext& context);
void SetCurrentKit(QRVContext& context, D3DExecutionKit* kit);
// The display factory of the last discovery (the DXGI factory on Windows), or null; kits make their
// presentation buffers with it.
Platform::DisplayFactory* DisplayFactoryOf(const QRVContext& context);
// The host group, whose named values the system instrument fills.
InstrumentGroup& HostGroup(QRVContext& context);
// The system-information record of the context.
::SystemInformation& SystemRecord(QRVContext& context);
// The context's clock, in nanoseconds (replaceable by tests).
int64_t NowNanoseconds(const QRVContext& context);
// Seconds on the context's clock from a start reading to now; 0 when the start reading was negative.
double SecondsSince(const QRVContext& context, int64_t startNanoseconds);
// A fresh instrument of the registered kind, or null when none is registered under that name.
std::shared_ptr<Instrument> CreateInstrument(const QRVContext& context, std::u16string_view instrumentName);
// The name of the instrument that measures a test's value, or null.
const WideText* InstrumentForValue(const QRVContext& context, std::u16string_view valueName);

}  // namespace QRVNativeInternal
