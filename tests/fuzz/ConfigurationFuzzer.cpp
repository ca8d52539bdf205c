// libFuzzer target: arbitrary bytes as a configuration document for a fresh context, then every
// profile the model holds run as RunProfile runs it, report and raw values included. The machine
// is stood in for (no adapters, no video controllers, a fixed clock), so that only the document
// decides what happens. So is the measuring of the CPU and storage instruments (StandInHost.h);
// configuration, run, result algebra and report are the library's own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EveryProfile.h"
#include "StandInHost.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;

namespace {

class NoAdapters final : public Platform::DisplayFactory {
public:
    HRESULT EnumAdapters(uint32_t, std::unique_ptr<Platform::DisplayAdapter>&) override { return kDxgiErrorNotFound; }
};

ContextServices StandInMachine() {
    ContextServices services;
    services.CreateDisplayFactory = [](std::shared_ptr<Platform::DisplayFactory>& factory) {
        factory = std::make_shared<NoAdapters>();
        return S_OK;
    };
    services.QueryVideoControllers = [](std::vector<Platform::VideoController>&) { return S_OK; };
    services.TotalPhysicalMemory = [] { return uint64_t{8} << 30; };
    services.NowNanoseconds = [clock = int64_t{0}]() mutable { return clock += 1000; };
    services.Timestamp = [] { return WideText(u"2024-01-01T00:00:00Z"); };
    return services;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    QRVContext context;
    context.Services = StandInMachine();
    if (FAILED(context.BuildInstrumentTables())) return 0;
    Fuzzing::UseStandInHostInstruments(context);
    // A failed reading keeps what it read, and the exports let a host run that.
    context.ReadConfiguration(data, static_cast<uint32_t>(size));

    std::string report;
    Fuzzing::RunEveryProfile(context, report);
    return 0;
}
