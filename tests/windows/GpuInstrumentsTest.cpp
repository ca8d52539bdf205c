// The GPU instruments through qorvane.dll, as a host runs them: a hidden window for the swap chain
// (wine has no composition swap chains), a profile with the measurements, the raw values and the
// report back. Under wine on lavapipe, wine's vkd3d drops every descriptor table: the kinds that
// read through tables draw nothing they must, so their output checks fail and say so (value 0,
// the sentence in the report), while the fill and vertex kinds, which use none, measure. A failed
// check is no measurement: a second run on the same context checks again and fails the same way.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>

#include <qorvane/qorvane.h>

#include "support/HiddenWindow.h"
#include "support/QorvaneExports.h"
#include "support/ReportText.h"

namespace {

constexpr char kGpuProfile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <Profile Name="Gpu">
    <ResultMapping ResultOperation="And"><Result Name="Measured" Bit="0"/><Result Name="Zero" Bit="1"/></ResultMapping>
    <Group Type="D3DAdapter"><Tests>
      <Test Name="PixelFillRate" Min="1" Passed="Measured" Failed="Zero"/>
      <Test Name="VertexThroughput" Min="1" Passed="Measured" Failed="Zero"/>
      <Test Name="TextureFetchRate" Min="1" Passed="Measured" Failed="Zero"/>
      <Test Name="ComputeShaderPerformance" Min="1" Passed="Measured" Failed="Zero"/>
      <Test Name="DriverVersion" Vendor="No such vendor" Version="99.0.0.0" Passed="Measured" Failed="Zero"/>
    </Tests></Group>
  </Profile>
  <Profile Name="Vertices">
    <ResultMapping ResultOperation="And"><Result Name="Measured" Bit="0"/></ResultMapping>
    <Group Type="D3DAdapter"><Tests><Test Name="VertexThroughput" Min="1" Passed="Measured"/></Tests></Group>
  </Profile>
</Root>)";

using QRVNativeInternal::Testing::FailedWork;
using QRVNativeInternal::Testing::RawValue;
using QRVNativeInternal::Testing::TestElement;

constexpr char kFailedCheck[] = "output does not match what they must produce";

RunProfileRequest Request(const wchar_t* profile) {
    RunProfileRequest request{};
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    std::memcpy(request.ProfileName, profile, (std::wcslen(profile) + 1) * sizeof(wchar_t));
    return request;
}

TEST(WindowsGpuInstruments, MeasureThroughTheLibraryWithAHiddenWindow) {
    const QRVNativeInternal::Testing::QorvaneExports& q = QRVNativeInternal::Testing::Qorvane();
    ASSERT_TRUE(q.Complete()) << QRVNativeInternal::Testing::LibraryError();
    const QRVNativeInternal::Testing::HiddenWindow window;
    ASSERT_NE(window.Handle(), 0u);
    ContextDesc desc{};
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    desc.WindowHandle = window.Handle();
    QRVContextHandle context = nullptr;
    ASSERT_EQ(q.CreateContext(&desc, &context), QRV_S_OK);
    QRVBlob* document = nullptr;
    ASSERT_EQ(q.CreateBlob(sizeof(kGpuProfile) - 1, &document), QRV_S_OK);
    std::memcpy(document->GetBufferPointer(), kGpuProfile, sizeof(kGpuProfile) - 1);
    ASSERT_EQ(q.ReadConfiguration(context, document), QRV_S_OK);
    document->Release();

    RunProfileResult result{};
    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    // With neither blob asked for, the run's status is the last test's: VertexThroughput answers
    // S_OK (only the fill rate answers S_FALSE).
    const RunProfileRequest vertices = Request(L"Vertices");
    EXPECT_EQ(q.RunProfile(context, &vertices, &result, nullptr, nullptr), QRV_S_OK);
    EXPECT_EQ(result.ResultMask, 1u);

    // Twice on the same context: a failed output check is no measurement, so the second run
    // measures and checks again, and fails the same way.
    const RunProfileRequest gpu = Request(L"Gpu");
    std::string firstFailures;
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt == 0 ? "first run" : "second run on the same context");
        QRVBlob* xml = nullptr;
        QRVBlob* raw = nullptr;
        // A failed output check is no failure of the run: the rest of the report is kept.
        ASSERT_EQ(q.RunProfile(context, &gpu, &result, &xml, &raw), QRV_S_OK);
        const std::string values(static_cast<const char*>(raw->GetBufferPointer()), raw->GetBufferSize());
        const std::string report(static_cast<const char*>(xml->GetBufferPointer()), xml->GetBufferSize());
        raw->Release();
        xml->Release();
        std::printf("%s", values.c_str());
        // No descriptor tables: measured, and checked, everywhere.
        EXPECT_GT(RawValue(values, "PixelFillRate"), 1e6) << values;
        EXPECT_GT(RawValue(values, "VertexThroughput"), 1e5) << values;
        for (const char* name : {"PixelFillRate", "VertexThroughput"})
            EXPECT_EQ(TestElement(report, name).find("Description="), std::string::npos) << TestElement(report, name);
        // Read through tables: under wine on lavapipe the tables are dropped and the checks say so.
        std::string failures;
        for (const char* name : {"TextureFetchRate", "ComputeShaderPerformance"}) {
            const std::string element = TestElement(report, name);
            std::printf("%s\n", element.c_str());
            EXPECT_EQ(RawValue(values, name), 0.0) << values;
            EXPECT_NE(element.find(kFailedCheck), std::string::npos) << element;
            const size_t description = element.find("Description=");
            // What failed, not where: the texel and what it read differ from run to run.
            if (description != std::string::npos)
                failures += std::string(name) + ": " + FailedWork(element.substr(description)) + "\n";
        }
        EXPECT_NE(TestElement(report, "ComputeShaderPerformance").find("The dispatches' output"), std::string::npos)
            << report;
        if (attempt == 0) firstFailures = failures;
        EXPECT_EQ(failures, firstFailures) << "the checks fail the same way on every run";
    }
    EXPECT_EQ(q.CloseContext(context), QRV_S_OK);
}

}  // namespace
