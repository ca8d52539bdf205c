// Each instrument run once on the suite's kit, as an adapter group runs it.
#include <gtest/gtest.h>

#include "gpu/instruments/CSPostProcessInstrument.h"
#include "gpu/instruments/TextureFetchRateInstrument.h"
#include "gpu/imaging/ImagingKit.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

using InstrumentRuns = ImagingTest;

TEST_F(InstrumentRuns, TextureFetchRateMeasuresEightFetchesPerInvocation) {
    QRVContext context;
    context.CurrentKit = Kit;
    TextureFetchRateInstrument instrument;
    double value = 0;
    EXPECT_EQ(instrument.Run(context, TestSpec{}, value), S_OK);
    EXPECT_GT(value, 0.0);
    // Every pixel of the back buffer is shaded by all eight layers of every draw.
    EXPECT_GE(Kit->PipelineStatistics.PSInvocations, 8ull * Kit->Width * Kit->Height);
    // Nothing is held between runs.
    EXPECT_FALSE(instrument.Pipeline);
    EXPECT_FALSE(instrument.Textures[7].Resource);
    std::printf("TextureFetchRate %.4g texels/s\n", value);
}

TEST_F(InstrumentRuns, ComputeShaderPerformanceCountsTheDispatchedThreads) {
    QRVContext context;
    context.CurrentKit = Kit;
    CSPostProcessInstrument instrument;
    double value = 0;
    EXPECT_EQ(instrument.Run(context, TestSpec{}, value), S_OK);
    EXPECT_GT(value, 0.0);
    EXPECT_EQ(Kit->PipelineStatistics.CSInvocations, 12582912u);
    EXPECT_FALSE(instrument.ImageA.Resource);
    std::printf("ComputeShaderPerformance %.4g invocations/s\n", value);
}
