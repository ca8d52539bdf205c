// The one thing every measurement shares: asked for a value by name, it measures and returns one
// number, and may leave the individual passes behind as samples.
#pragma once

#include <memory>

#include "config/ConfigurationModel.h"
#include "base/HResult.h"

namespace QRVNativeInternal {

class QRVContext;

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

}  // namespace QRVNativeInternal
