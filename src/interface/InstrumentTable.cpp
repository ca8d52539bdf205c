// The registry table: the one place where the host and GPU instrument areas meet.
#include "framework/InstrumentRegistry.h"
#include "gpu/instruments/GpuInstruments.h"
#include "host/HostInstruments.h"

namespace QRVNativeInternal {

// The first row of a name wins when the context builds its tables. A row whose factory is still
// null belongs to a measurement this build does not carry yet: its test is answered 0.0.
const InstrumentKind InstrumentRegistry[] = {
    {u"1xAntiAliasPerformance", 1, UnitKind::PixelsPerSecond, CreateMSAA1xInstrument},
    {u"4xAntiAliasPerformance", 1, UnitKind::PixelsPerSecond, CreateMSAA4xInstrument},
    {u"8xAntiAliasPerformance", 1, UnitKind::PixelsPerSecond, CreateMSAA8xInstrument},
    {u"ComputeShaderPerformance", 1, UnitKind::OperationsPerSecond, CreateCSPostProcessInstrument},
    {u"CPUPerformance", 1, UnitKind::VerticesPerSecond, CreateCPUPerformanceInstrument},
    {u"DriverVersion", 1, UnitKind::None, CreateDriverVersionInstrument},
    {u"DepthStencilFillRate", 1, UnitKind::VerticesPerSecond, CreateShadowMapInstrument},
    {u"DrawBundlePerformance", 1, UnitKind::None, CreateDrawBundleEmulationDetector},
    {u"PixelFillRate", 1, UnitKind::PixelsPerSecond, CreatePixelFillRateInstrument},
    {u"StorageSpeed", 1, UnitKind::BytesPerSecond, CreateHDDAnalyser},
    {u"TextureFetchRate", 1, UnitKind::TexelsPerSecond, CreateTextureFetchRateInstrument},
    {u"VertexThroughput", 1, UnitKind::VerticesPerSecond, CreateVertexRateInstrument},
    {u"System", 0, UnitKind::None, CreateSystemInstrument},
};

}  // namespace QRVNativeInternal
