// Factories of the host instruments, for the registry.
#pragma once

#include <memory>

#include "framework/Instrument.h"

namespace QRVNativeInternal {

std::shared_ptr<Instrument> CreateSystemInstrument();
std::shared_ptr<Instrument> CreateCPUPerformanceInstrument();
std::shared_ptr<Instrument> CreateHDDAnalyser();
std::shared_ptr<Instrument> CreateDriverVersionInstrument();

}  // namespace QRVNativeInternal
