// Profile runs through a context that discovers its own device. A profile whose last group asks for
// 8 samples on the machine's adapter (lavapipe has 1 and 4): the run stops with
// DXGI_ERROR_UNSUPPORTED, the test says why, and the groups measured before it stay in the result
// record. A profile that ends with VertexThroughput returns S_OK: the instrument answers the
// status of its preparation, and only the fill rate's S_FALSE passes through to the host.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "interface/ProfileRunner.h"
#include "interface/QRVContext.h"
#include "support/Requirement.h"

using namespace QRVNativeInternal;

namespace {

const char kDocument[] = R"(<QorvaneConfiguration>
  <Profile Name="Scene">
    <ResultMapping ResultOperation="And"><Result Name="Low" Bit="0"/></ResultMapping>
    <Group Type="System"><Tests><Test Name="NumProcessors" Min="1" Passed="Low"/></Tests></Group>
    <Group Type="D3DAdapter"><Tests><Test Name="DepthStencilFillRate" Min="1" Passed="Low"/></Tests></Group>
    <Group Type="D3DAdapter"><Tests><Test Name="8xAntiAliasPerformance" Min="0" Passed="Low"/></Tests></Group>
  </Profile>
  <Profile Name="Rates">
    <ResultMapping ResultOperation="And"><Result Name="Low" Bit="0"/></ResultMapping>
    <Group Type="D3DAdapter"><Tests>
      <Test Name="PixelFillRate" Min="1" Passed="Low"/>
      <Test Name="VertexThroughput" Min="1" Passed="Low"/>
    </Tests></Group>
  </Profile>
</QorvaneConfiguration>)";

#define QRV_READ_DOCUMENT(context)                                                                            \
    QRVContext context;                                                                                      \
    context.Desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;                                          \
    ASSERT_EQ(context.BuildInstrumentTables(), S_OK);                                                        \
    const HRESULT read = context.ReadConfiguration(reinterpret_cast<const uint8_t*>(kDocument), sizeof(kDocument) - 1); \
    QRV_REQUIRE(read == S_OK && !context.AdapterGroups.empty(), "a Vulkan device for vkd3d (mesa-vulkan-drivers)")

RunProfileRequest Request(const char16_t (&name)[6]) {
    RunProfileRequest request{};
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    std::memcpy(request.ProfileName, name, sizeof(name));
    return request;
}

TEST(EightSampleProfile, StopsWithUnsupportedAndKeepsTheEarlierGroups) {
    QRV_READ_DOCUMENT(context);
    RunProfileResult result{};
    ASSERT_EQ(RunProfileCore(context, Request(u"Scene"), result), QRV_DXGI_ERROR_UNSUPPORTED);

    ASSERT_GE(result.NumGroupResults, 2u);
    for (uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(result.GroupResults[i].ResultMask, 1u) << "group " << i;
        EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(result.GroupResults[i].ResultName)), u"Low");
    }
    const ProfileRun& run = context.ProfileRuns.at(0);
    ASSERT_EQ(run.GroupRuns.size(), 3u);
    EXPECT_GT(run.GroupRuns[1].TestRuns.at(0).RawResult, 0.0) << "the depth pass was measured";
    const TestRun& refused = run.GroupRuns[2].TestRuns.at(0);
    EXPECT_EQ(std::u16string(refused.Description), u"The adapter does not support 8 samples per pixel.");
    EXPECT_EQ(refused.RawResult, 0.0);
}

TEST(RatesProfile, EndingWithTheVertexRateReturnsSOk) {
    QRV_READ_DOCUMENT(context);
    RunProfileResult result{};
    ASSERT_EQ(RunProfileCore(context, Request(u"Rates"), result), S_OK);
    const std::deque<TestRun>& tests = context.ProfileRuns.at(0).GroupRuns.at(0).TestRuns;
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_GT(tests[1].RawResult, 0.0) << "the vertex rate was measured";
    EXPECT_EQ(result.ResultMask, 1u);
}

}  // namespace
