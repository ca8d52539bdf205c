// Finds the usable display adapters (at most four), records their monitors, creates a device and
// an instrument group for each and fills the adapter records and the groups' named values.
#pragma once

#include "base/HResult.h"

namespace QRVNativeInternal {

class QRVContext;
class D3DAdapterInstrumentGroup;

HRESULT DiscoverAdapters(QRVContext& context);
HRESULT ProbeAdapter(D3DAdapterInstrumentGroup& group, QRVContext& context, AdapterInformation& record);

// The named value of a feature level code (11.0 for 0xb000), 0 for an unknown code.
double FeatureLevelValue(uint32_t code);

}  // namespace QRVNativeInternal
