// The CPU and storage instruments stood in for in the fuzzers: the real benchmarks cost a hundred
// times more than everything else an input does, and a path from the document would have the
// storage test read whatever it names on this machine. Their results and samples keep the shape
// of the real ones.
#pragma once

#include <memory>
#include <vector>

#include "framework/Instrument.h"
#include "framework/WeightedAverage.h"
#include "interface/QRVContext.h"

namespace QRVNativeInternal::Fuzzing {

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

inline std::shared_ptr<Instrument> CreateStandInCpu() { return std::make_shared<StandInCpu>(); }
inline std::shared_ptr<Instrument> CreateStandInStorage() { return std::make_shared<StandInStorage>(); }

// Puts the stand-ins in the place of the real instruments of a context whose tables are built.
inline void UseStandInHostInstruments(QRVContext& context) {
    context.InstrumentFactories.at(u"CPUPerformance") = CreateStandInCpu;
    context.InstrumentFactories.at(u"StorageSpeed") = CreateStandInStorage;
}

}  // namespace QRVNativeInternal::Fuzzing
