// Finds the usable display adapters (at most four), records their monitors, creates a device and
// an instrument group for each and fills the adapter records and the groups' named values.
#pragma once

#include <memory>
#include <vector>

#include "base/HResult.h"
#include "config/ConfigurationModel.h"
#include "framework/ContextServices.h"
#include "host/DisplayDriverInventory.h"

namespace QRVNativeInternal {

class D3DAdapterInstrumentGroup;

// What discovery reads: the host's description, the configuration (for known device names) and
// the machine.
struct DiscoveryInputs {
    const ContextDesc& Desc;
    const ConfigurationModel& Configuration;
    const ContextServices& Services;
};

// What discovery writes. `System` and `AdapterGroups` are made afresh; `DisplayDrivers` keeps what
// earlier discoveries appended.
struct DiscoveryResults {
    ::SystemInformation& System;
    std::vector<DisplayDriverRecord>& DisplayDrivers;
    std::shared_ptr<Platform::DisplayFactory>& DisplayFactory;
    std::vector<std::shared_ptr<D3DAdapterInstrumentGroup>>& AdapterGroups;
};

// S_OK with at least one adapter group; kDxgiErrorUnsupported with none.
HRESULT DiscoverAdapters(const DiscoveryInputs& inputs, DiscoveryResults& results);

// The named value of a feature level code (11.0 for 0xb000), 0 for an unknown code.
double FeatureLevelValue(uint32_t code);

}  // namespace QRVNativeInternal
