// The thirteen instrument kinds, by name, with their units and factories.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "framework/Instrument.h"

namespace QRVNativeInternal {

enum class UnitKind : uint32_t {
    None = 0,
    Bytes = 1,
    BytesPerSecond = 2,
    OperationsPerSecond = 3,
    PixelsPerSecond = 4,
    TexelsPerSecond = 5,
    VerticesPerSecond = 6,
};

using InstrumentFactory = std::shared_ptr<Instrument> (*)();

struct InstrumentKind {
    const char16_t* Name;
    uint32_t ExposedAsTest;
    UnitKind Unit;
    InstrumentFactory Factory;
};

constexpr size_t kInstrumentKindCount = 13;
extern const std::array<InstrumentKind, kInstrumentKindCount> InstrumentRegistry;

// Names of the kinds whose measurement this build does not have yet (their factories yield no
// instrument, so a test of that name is answered 0.0 without measuring).
bool IsInstrumentAvailable(const InstrumentKind& kind);

}  // namespace QRVNativeInternal
