// The one object behind the host's context pointer. It owns the configuration, the system record,
// the instrument groups, the registry tables and the report tree of the last run, and carries the
// run state that instruments read while they measure.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "config/ConfigurationModel.h"
#include "framework/ContextServices.h"
#include "framework/InstrumentGroup.h"
#include "framework/InstrumentRegistry.h"
#include "framework/ReportTree.h"
#include "host/DisplayDriverInventory.h"
#include "platform/DisplayAdapters.h"

namespace QRVNativeInternal {

class D3DAdapterInstrumentGroup;
class D3DExecutionKit;
struct ReportSource;

constexpr char kContextSignature[] = "QRVContextSig";
constexpr size_t kContextSignatureLength = 13;

class QRVContext {
public:
    QRVContext();
    explicit QRVContext(const ContextDesc& desc);
    QRVContext(const QRVContext&) = delete;
    QRVContext& operator=(const QRVContext&) = delete;
    ~QRVContext();

    static bool IsContext(const void* pointer);

    HRESULT BuildInstrumentTables();
    // Reads the document into the configuration, then redoes the system initialisation.
    HRESULT ReadConfiguration(const uint8_t* bytes, uint32_t size);
    HRESULT InitialiseSystem();
    uint32_t RequestFlags() const { return CurrentRequest ? CurrentRequest->Flags : 0; }
    // What the XML report of the last run is written from, dated now.
    ReportSource LastRunReport() const;

    char Signature[14] = {};
    // Set while an export works on this context. A host must not overlap calls on one context; one
    // that does gets HRESULT_FROM_WIN32(ERROR_BUSY) for the later call, which touches nothing,
    // instead of two threads inside one device. A flag, not a lock: nobody ever waits.
    std::atomic_flag Busy;
    ContextDesc Desc{};
    InstrumentGroup SystemGroup;
    std::vector<std::shared_ptr<D3DAdapterInstrumentGroup>> AdapterGroups;
    std::unordered_map<WideText, InstrumentFactory> InstrumentFactories;
    std::unordered_map<WideText, WideText> InstrumentByValueName;
    std::unordered_map<WideText, UnitKind> UnitByValueName;
    std::vector<DisplayDriverRecord> DisplayDrivers;
    std::shared_ptr<Platform::DisplayFactory> DxgiFactory;

    // The run state a profile run publishes for its length (the runner's scope clears it).
    // CurrentResult, CurrentResultMapping and CurrentTestSpec complete the documented run state but
    // nothing reads them today: instruments get their test as an argument, and the runner keeps
    // the result and the mapping in hand.
    const RunProfileRequest* CurrentRequest = nullptr;
    RunProfileResult* CurrentResult = nullptr;
    const ResultMapping* CurrentResultMapping = nullptr;
    D3DExecutionKit* CurrentKit = nullptr;
    InstrumentGroup* CurrentGroup = nullptr;
    const TestSpec* CurrentTestSpec = nullptr;
    // False once the instrument being run found its own output wrong (framework/Instrument.h).
    bool CurrentValueMeasured = true;
    RunCursor Cursor;
    std::deque<ProfileRun> ProfileRuns;

    ::SystemInformation SystemInformation{};
    ConfigurationModel Configuration;
    const WideText EmptyText;
    double TargetFrameTime = 0.03;

    ContextServices Services;
};

}  // namespace QRVNativeInternal
