// The depth-only, anti-aliasing and bundle instruments through qorvane.dll under the system's
// Direct3D 12 (wine's vkd3d here, which drops bundles and, on lavapipe, every descriptor table):
// the depth-only and anti-aliasing draws read through tables, so their output checks fail and say
// so in the report (value 0) while the run goes on; the bundle emulation named in the report, and
// eight samples refused where the adapter has none.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <qorvane/qorvane.h>

#include "support/QorvaneExports.h"
#include "support/ReportText.h"

namespace {

constexpr char kDocument[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <Profile Name="Scene">
    <ResultMapping ResultOperation="And"><Result Name="Measured" Bit="0"/><Result Name="Zero" Bit="1"/></ResultMapping>
    <Group Type="D3DAdapter"><Tests>
      <Test Name="DepthStencilFillRate" Min="1" Passed="Measured" Failed="Zero"/>
      <Test Name="1xAntiAliasPerformance" Min="1" Passed="Measured" Failed="Zero"/>
      <Test Name="4xAntiAliasPerformance" Min="1" Passed="Measured" Failed="Zero"/>
      <Test Name="DrawBundlePerformance" Min="0" Passed="Measured" Failed="Zero"/>
    </Tests></Group>
  </Profile>
  <Profile Name="Eight">
    <ResultMapping ResultOperation="And"><Result Name="Measured" Bit="0"/></ResultMapping>
    <Group Type="D3DAdapter"><Tests><Test Name="8xAntiAliasPerformance" Min="1" Passed="Measured"/></Tests></Group>
  </Profile>
</Root>)";

using QRVNativeInternal::Testing::FailedWork;
using QRVNativeInternal::Testing::RawValue;
using QRVNativeInternal::Testing::TestElement;

int32_t RunNamedProfile(const QRVNativeInternal::Testing::QorvaneExports& q, QRVContextHandle context,
                        const wchar_t* profile, RunProfileResult& result, std::string& report, std::string& values) {
    RunProfileRequest request{};
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    std::memcpy(request.ProfileName, profile, (std::wcslen(profile) + 1) * sizeof(wchar_t));
    result = RunProfileResult{};
    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    QRVBlob* xml = nullptr;
    QRVBlob* raw = nullptr;
    const int32_t hr = q.RunProfile(context, &request, &result, &xml, &raw);
    if (xml) report.assign(static_cast<const char*>(xml->GetBufferPointer()), xml->GetBufferSize()), xml->Release();
    if (raw) values.assign(static_cast<const char*>(raw->GetBufferPointer()), raw->GetBufferSize()), raw->Release();
    return hr;
}

TEST(WindowsSceneInstruments, MeasureThroughTheLibraryAndRefuseMissingSampleCounts) {
    const QRVNativeInternal::Testing::QorvaneExports& q = QRVNativeInternal::Testing::Qorvane();
    ASSERT_TRUE(q.Complete()) << QRVNativeInternal::Testing::LibraryError();
    HWND window = CreateWindowExA(0, "STATIC", "qorvane test", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ContextDesc desc{};
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    desc.WindowHandle = reinterpret_cast<uintptr_t>(window);
    QRVContextHandle context = nullptr;
    ASSERT_EQ(q.CreateContext(&desc, &context), QRV_S_OK);
    QRVBlob* document = nullptr;
    ASSERT_EQ(q.CreateBlob(sizeof(kDocument) - 1, &document), QRV_S_OK);
    std::memcpy(document->GetBufferPointer(), kDocument, sizeof(kDocument) - 1);
    ASSERT_EQ(q.ReadConfiguration(context, document), QRV_S_OK);
    document->Release();

    RunProfileResult result{};
    std::string report, values;
    // Twice on the same context: a failed check is no measurement, so the second run checks again
    // and fails the same way (the bundle ratio, a measurement, is answered from the first).
    std::string firstFailures;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt == 0 ? "first run" : "second run on the same context");
        report.clear();
        values.clear();
        ASSERT_EQ(RunNamedProfile(q, context, L"Scene", result, report, values), QRV_S_OK);
        std::string failures;
        for (const char* name : {"DepthStencilFillRate", "1xAntiAliasPerformance", "4xAntiAliasPerformance"}) {
            const std::string element = TestElement(report, name);
            std::printf("%s\n", element.c_str());
            EXPECT_EQ(RawValue(values, name), 0.0) << values;
            EXPECT_NE(element.find("output does not match what they must produce"), std::string::npos) << element;
            const size_t description = element.find("Description=");
            // What failed, not where: the texel and what it read differ from run to run.
            if (description != std::string::npos)
                failures += std::string(name) + ": " + FailedWork(element.substr(description)) + "\n";
        }
        if (attempt == 0) firstFailures = failures;
        EXPECT_EQ(failures, firstFailures) << "the checks fail the same way on every run";
        EXPECT_GT(RawValue(values, "DrawBundlePerformance"), 0.0) << values;
        // wine's Direct3D 12 drops bundles as vkd3d does: the report of the run that measured them
        // says the library emulates them.
        if (attempt == 0) {
            EXPECT_NE(report.find("Draw bundles are emulated by the library"), std::string::npos) << report;
        }
    }

    // The CPU rasteriser has 1 and 4 samples only.
    report.clear();
    values.clear();
    EXPECT_EQ(RunNamedProfile(q, context, L"Eight", result, report, values), QRV_DXGI_ERROR_UNSUPPORTED);
    EXPECT_EQ(q.CloseContext(context), QRV_S_OK);
    DestroyWindow(window);
}

}  // namespace
