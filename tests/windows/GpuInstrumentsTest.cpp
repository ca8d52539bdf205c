// The GPU instruments through qorvane.dll, as a host runs them: a hidden window for the swap chain
// (wine has no composition swap chains), a profile with the measurements, the raw values and the
// report back. Under wine on lavapipe, wine's vkd3d drops every descriptor table: the kinds that
// read through tables draw nothing they must, so their output checks fail and say so (value 0,
// the sentence in the report), while the fill and vertex kinds, which use none, measure.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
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
</Root>)";

using QRVNativeInternal::Testing::RawValue;
using QRVNativeInternal::Testing::TestElement;

constexpr char kFailedCheck[] = "output does not match what they must produce";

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

    RunProfileRequest request{};
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    const wchar_t name[] = L"Gpu";
    std::memcpy(request.ProfileName, name, sizeof(name));
    RunProfileResult result{};
    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    QRVBlob* xml = nullptr;
    QRVBlob* raw = nullptr;
    // A failed output check is no failure of the run: the rest of the report is kept.
    ASSERT_EQ(q.RunProfile(context, &request, &result, &xml, &raw), QRV_S_OK);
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
    for (const char* name : {"TextureFetchRate", "ComputeShaderPerformance"}) {
        const std::string element = TestElement(report, name);
        std::printf("%s\n", element.c_str());
        EXPECT_EQ(RawValue(values, name), 0.0) << values;
        EXPECT_NE(element.find(kFailedCheck), std::string::npos) << element;
    }
    EXPECT_NE(TestElement(report, "ComputeShaderPerformance").find("The dispatches' output"), std::string::npos)
        << report;
    EXPECT_EQ(q.CloseContext(context), QRV_S_OK);
}

}  // namespace
