// qorvane.dll as a host sees it on Windows: a configuration read ends in real discovery, the
// adapter shows in the records and the identity text, and an adapter group answers from it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <qorvane/qorvane.h>

#include "support/HiddenWindow.h"
#include "support/QorvaneExports.h"

namespace {

// Feature level 11.0 meets the minimum of 11, so the test lands on Capable, bit 0, and the mask
// comes out as 1 << 0 = 1. A lower level would land on Old, bit 1, instead.
constexpr char kAdapterProfile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <Profile Name="Adapter">
    <ResultMapping ResultOperation="Or"><Result Name="Capable" Bit="0"/><Result Name="Old" Bit="1"/></ResultMapping>
    <Group Type="D3DAdapter"><Tests>
      <Test Name="FeatureLevel" Min="11" Passed="Capable" Failed="Old"/>
    </Tests></Group>
  </Profile>
</Root>)";

// Gives each test its own window and context with the profile above already read. SetUp keeps the
// outcome of the read in ReadStatus instead of asserting it, so a test has to check it before
// relying on discovery.
class WindowsLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Q.Complete()) << QRVNativeInternal::Testing::LibraryError();
        ContextDesc desc{};
        desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
        // The adapter group's kit presents to this window (wine has no composition swap chains).
        desc.WindowHandle = Window.Handle();
        ASSERT_EQ(Q.CreateContext(&desc, &Context), QRV_S_OK);
        QRVBlob* document = nullptr;
        // The minus one leaves out the literal's terminating NUL, so the document ends with its
        // last XML character.
        ASSERT_EQ(Q.CreateBlob(sizeof(kAdapterProfile) - 1, &document), QRV_S_OK);
        std::memcpy(document->GetBufferPointer(), kAdapterProfile, sizeof(kAdapterProfile) - 1);
        ReadStatus = Q.ReadConfiguration(Context, document);
        document->Release();
    }
    void TearDown() override {
        // GoogleTest runs TearDown even when an assertion ended SetUp early, and then there may be
        // no context to close.
        if (Context) {
            EXPECT_EQ(Q.CloseContext(Context), QRV_S_OK);
        }
    }

    // As a member it outlives TearDown, so the context is closed while the window it was given
    // still exists.
    QRVNativeInternal::Testing::HiddenWindow Window;
    const QRVNativeInternal::Testing::QorvaneExports& Q = QRVNativeInternal::Testing::Qorvane();
    QRVContextHandle Context = nullptr;
    QRV_HRESULT ReadStatus = QRV_E_FAIL;
};

TEST_F(WindowsLibrary, DiscoveryFillsTheRecordsAndTheIdentityText) {
    ASSERT_EQ(ReadStatus, QRV_S_OK);
    SystemInformation info{};
    info.StructureVersion = QRV_SYSTEM_INFORMATION_VERSION;
    // The nested records carry versions of their own. The whole array is stamped because the
    // number of adapters is known only after the call.
    for (AdapterInformation& adapter : info.Adapters) adapter.StructureVersion = QRV_ADAPTER_INFORMATION_VERSION;
    ASSERT_EQ(Q.GetSystemInformation(Context, &info), QRV_S_OK);
    ASSERT_GE(info.NumAdapters, 1u);
    EXPECT_GE(info.NumMonitors, 1u);
    EXPECT_GT(info.TotalPhysicalMemory, 0u);

    QRVBlob* blob = nullptr;
    ASSERT_EQ(Q.GetSystemIdentityString(Context, 0, &blob), QRV_S_OK);
    const std::string text(static_cast<const char*>(blob->GetBufferPointer()), blob->GetBufferSize());
    blob->Release();
    // The newline is part of the search: with one adapter, "Num Adapters: 1" alone would also
    // match a text that says 10.
    EXPECT_NE(text.find("       Num Adapters: " + std::to_string(info.NumAdapters) + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("             Adapter#: 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("         FeatureLevel: 11.0\n"), std::string::npos) << text;
}

TEST_F(WindowsLibrary, AnAdapterGroupAnswersFromDiscovery) {
    ASSERT_EQ(ReadStatus, QRV_S_OK);
    RunProfileRequest request{};
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    const wchar_t name[] = L"Adapter";
    std::memcpy(request.ProfileName, name, sizeof(name));
    RunProfileResult result{};
    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    QRVBlob* raw = nullptr;
    ASSERT_EQ(Q.RunProfile(Context, &request, &result, nullptr, &raw), QRV_S_OK);
    const std::string values(static_cast<const char*>(raw->GetBufferPointer()), raw->GetBufferSize());
    raw->Release();
    EXPECT_EQ(result.ResultMask, 1u) << "feature level 11.0 is at least 11";
    EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(result.ResultName)), L"Capable");
    EXPECT_GE(result.NumGroupResults, 1u);
    EXPECT_EQ(result.BestGroupResult, 0);
    // The name and its newline take 13 characters, 11.0 and its newline 5, hence 18. Text after
    // that is not compared.
    EXPECT_EQ(values.substr(0, 18), "FeatureLevel\n11.0\n") << values;
}

}  // namespace
