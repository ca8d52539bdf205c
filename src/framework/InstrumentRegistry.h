// The thirteen instrument kinds, by name, with their units and factories: the row type.
#pragma once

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

// The table itself lives with the composition root (interface/InstrumentTable.cpp): only there do
// the instrument areas meet. Declared with its size, so a table with a row missing does not compile.
constexpr size_t kInstrumentKindCount = 13;
extern const InstrumentKind InstrumentRegistry[kInstrumentKindCount];

}  // namespace QRVNativeInternal
