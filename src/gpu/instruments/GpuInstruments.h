// Factories of the GPU instruments, for the registry table: one per registry row.
#pragma once

#include <memory>

#include "framework/Instrument.h"

namespace QRVNativeInternal {

std::shared_ptr<Instrument> CreateTextureFetchRateInstrument();
std::shared_ptr<Instrument> CreateCSPostProcessInstrument();
std::shared_ptr<Instrument> CreateShadowMapInstrument();
std::shared_ptr<Instrument> CreateDrawBundleEmulationDetector();

}  // namespace QRVNativeInternal
