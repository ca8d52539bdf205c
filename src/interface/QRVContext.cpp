/*
 * Sets up a context: its platform services, its signature, the instrument lookup tables and the
 * record of the machine. ReadConfiguration parses the document first and then starts discovery,
 * which takes the parsed configuration as input. BuildInstrumentTables fills the maps that
 * CreateInstrument and InstrumentForValue search, so it has to run before either can find a name.
 */
#include "interface/QRVContext.h"

#include <cstring>
#include <iterator>

#include "config/ConfigurationReader.h"
#include "framework/SystemRecord.h"
#include "framework/Timing.h"
#include "gpu/AdapterDiscovery.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "report/Formatting.h"
#include "report/XmlReport.h"

namespace QRVNativeInternal {

ContextServices ContextServices::Platform() {
    ContextServices services;
    // Inside this function Platform:: still means the namespace, because name lookup before ::
    // ignores functions.
    services.CreateDisplayFactory = [](std::shared_ptr<Platform::DisplayFactory>& factory) {
        return Platform::CreateDisplayFactory(factory);
    };
    services.QueryVideoControllers = [](std::vector<Platform::VideoController>& controllers) {
        return Platform::QueryVideoControllers(controllers);
    };
    services.TotalPhysicalMemory = [] { return Platform::TotalPhysicalMemory(); };
    // The qualification is needed: unqualified, the name would find the member of the same name
    // instead of the free function.
    services.NowNanoseconds = [] { return QRVNativeInternal::NowNanoseconds(); };
    services.Timestamp = [] { return UtcTimestamp(); };
    return services;
}

QRVContext::QRVContext() : Services(ContextServices::Platform()) {
    Desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    ResetSystemRecord(SystemInformation);
    // Written last, so that no half-built object carries the signature.
    std::memcpy(Signature, kContextSignature, sizeof(Signature));
}

QRVContext::QRVContext(const ContextDesc& desc) : QRVContext() { std::memcpy(&Desc, &desc, sizeof(Desc)); }

QRVContext::~QRVContext() {
    // A stale pointer handed back later fails the signature check instead of reaching freed state.
    std::memset(Signature, 0, sizeof(Signature));
}

// Compares the bytes at the pointer itself, so Signature has to stay at the very start of the
// object.
bool QRVContext::IsContext(const void* pointer) {
    return pointer != nullptr && std::memcmp(pointer, kContextSignature, kContextSignatureLength) == 0;
}

// An empty Timestamp service falls back to the UTC clock.
ReportSource QRVContext::LastRunReport() const {
    return ReportSource{ProfileRuns, Configuration, SystemInformation, UnitByValueName,
                        Services.Timestamp ? Services.Timestamp() : UtcTimestamp()};
}

HRESULT QRVContext::BuildInstrumentTables() {
    // emplace leaves an existing key alone, which is what makes the first row of a name win.
    for (const InstrumentKind& kind : InstrumentRegistry) InstrumentFactories.emplace(kind.Name, kind.Factory);
    for (const InstrumentKind& kind : InstrumentRegistry) {
        if (kind.ExposedAsTest == 0) continue;
        InstrumentByValueName.emplace(kind.Name, kind.Name);
        UnitByValueName.emplace(kind.Name, kind.Unit);
    }
    // The System row is not exposed as a test, so the loop above skips it and the values it
    // supplies are tied to it by hand.
    InstrumentByValueName.emplace(u"NumProcessors", u"System");
    InstrumentByValueName.emplace(u"SystemMemory", u"System");
    UnitByValueName.emplace(u"SystemMemory", UnitKind::Bytes);
    UnitByValueName.emplace(u"DedicatedVideoMemory", UnitKind::Bytes);
    return S_OK;
}

HRESULT QRVContext::ReadConfiguration(const uint8_t* bytes, uint32_t size) {
    const HRESULT hr = ReadConfigurationDocument(Configuration, bytes, size);
    if (FAILED(hr)) return hr;
    // The property is in milliseconds and the field in seconds: 16 becomes 0.016. Without the
    // property the field keeps its value.
    if (const WideText* frameTime = Configuration.FindProperty(u"TargetFrameTimeInMilliseconds"))
        TargetFrameTime = ReadLeadingDouble(*frameTime) * 0.001;
    return InitialiseSystem();
}

HRESULT QRVContext::InitialiseSystem() {
    // Discovery starts the record afresh. The processor fields are filled by the first run of the
    // "System" instrument, which collects only once per context: they are carried over, or a second
    // configuration would leave a record of a machine without processors.
    const uint32_t numProcessors = SystemInformation.NumProcessors;
    const uint32_t cpuFlags = SystemInformation.CPUFlags;
    const uint32_t simd = SystemInformation.SIMDInstructions;
    QRV_WCHAR processorName[std::size(SystemInformation.ProcessorName)];
    // The name is an array, so it needs a real copy; a pointer would see the record being reset.
    std::memcpy(processorName, SystemInformation.ProcessorName, sizeof(processorName));

    const DiscoveryInputs inputs{Desc, Configuration, Services};
    DiscoveryResults results{SystemInformation, DisplayDrivers, DxgiFactory, AdapterGroups};
    const HRESULT hr = DiscoverAdapters(inputs, results);

    // Restored before hr is returned, so the processor fields survive a failed discovery as well.
    SystemInformation.NumProcessors = numProcessors;
    SystemInformation.CPUFlags = cpuFlags;
    SystemInformation.SIMDInstructions = simd;
    std::memcpy(SystemInformation.ProcessorName, processorName, sizeof(processorName));
    return hr;
}

}  // namespace QRVNativeInternal
