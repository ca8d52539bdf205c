// libFuzzer target: arbitrary bytes as a configuration document for a fresh context, then every
// profile the model holds run as RunProfile runs it, report and raw values included. The machine
// is stood in for (no adapters, no video controllers, a fixed clock), so that only the document
// decides what happens. So is the measuring of the CPU and storage instruments: the real
// benchmarks cost a hundred times more than everything else an input does, and a path from the
// document would have the storage test read whatever it names on this machine. Their results
// and samples keep the shape of the real ones; configuration, run, result algebra and report
// are the library's own.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "framework/Instrument.h"
#include "framework/WeightedAverage.h"
#include "interface/ProfileRunner.h"
#include "interface/QRVContext.h"
#include "report/XmlReport.h"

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

// One pass at a fixed rate, with the real instrument's sample text.
class StandInCpu final : public Instrument {
public:
    HRESULT Run(QRVContext& context, const TestSpec&, double& value) override {
        value = 2.5e8;
        AddSample(context, 0.004, value,
                  u"TaskGroups: 1024 TasksPerGroup: 1024 TotalVertices: 1048576 RenderedVertices: 524288 "
                  u"AveragePos:(0.000000,-0.100000,-1.500000)");
        return S_OK;
    }
};

// The real instrument's decisions on the property, then four passes that read nothing: the first
// warms up, the others are averaged. A path ending in ".missing" fails as an unreadable file does.
class StandInStorage final : public Instrument {
public:
    HRESULT Run(QRVContext& context, const TestSpec&, double& value) override {
        const WideText* path = ConfigurationProperty(context, u"StorageSpeedTestFile");
        if (path == nullptr || path->empty()) {
            DescribeTest(context, path ? u"The property StorageSpeedTestFile is empty."
                                       : u"No property StorageSpeedTestFile names a storage test file.");
            return E_FAIL;
        }
        if (path->ends_with(u".missing")) {
            DescribeTest(context, u"Cannot read the storage test file \"" + *path + u"\": No such file or directory.");
            return E_FAIL;
        }
        std::vector<double> figures;
        for (int pass = 0; pass < 4; ++pass) {
            const double figure = 5.0e8 + 1.0e7 * pass;
            AddSample(context, 0.25, figure, u"");
            if (pass > 0) figures.push_back(figure);
        }
        WeightedAverage(figures, value);
        return S_OK;
    }
};

std::shared_ptr<Instrument> CreateStandInCpu() { return std::make_shared<StandInCpu>(); }
std::shared_ptr<Instrument> CreateStandInStorage() { return std::make_shared<StandInStorage>(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > UINT32_MAX) return 0;
    QRVContext context;
    context.Services = StandInMachine();
    if (FAILED(context.BuildInstrumentTables())) return 0;
    context.InstrumentFactories.at(u"CPUPerformance") = CreateStandInCpu;
    context.InstrumentFactories.at(u"StorageSpeed") = CreateStandInStorage;
    // A failed reading keeps what it read, and the exports let a host run that.
    context.ReadConfiguration(data, static_cast<uint32_t>(size));

    std::vector<WideText> names;
    for (const ProfileSpec& profile : context.Configuration.Profiles) names.push_back(profile.Name);
    uint32_t flags = 0;
    for (const WideText& name : names) {
        RunProfileRequest request{};
        request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
        request.Flags = flags++ & (QRV_REQUEST_FLAG_HIGHEST_RESULT_ONLY | QRV_REQUEST_FLAG_NO_SAMPLES);
        CopyToFixed(request.ProfileName, name);
        RunProfileResult result{};
        result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
        if (FAILED(RunProfileCore(context, request, result))) continue;
        std::string report;
        WriteReport(context.LastRunReport(), report);
        RawValuesText(context);
    }
    return 0;
}
