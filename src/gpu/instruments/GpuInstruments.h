// Factories of the GPU instruments, for the registry table: one per registry row.
#pragma once

#include <memory>

#include "framework/Instrument.h"

namespace QRVNativeInternal {

std::shared_ptr<Instrument> CreatePixelFillRateInstrument();
std::shared_ptr<Instrument> CreateVertexRateInstrument();
std::shared_ptr<Instrument> CreateTextureFetchRateInstrument();
std::shared_ptr<Instrument> CreateCSPostProcessInstrument();
std::shared_ptr<Instrument> CreateShadowMapInstrument();
std::shared_ptr<Instrument> CreateDrawBundleEmulationDetector();
std::shared_ptr<Instrument> CreateMSAA1xInstrument();
std::shared_ptr<Instrument> CreateMSAA4xInstrument();
std::shared_ptr<Instrument> CreateMSAA8xInstrument();

}  // namespace QRVNativeInternal
