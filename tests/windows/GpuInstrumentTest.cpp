// The texture-fetch and compute post-process instruments through qorvane.dll, as a host runs them:
// a hidden window for the swap chain, one adapter profile, positive rates in the raw values.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <qorvane/qorvane.h>

#include "support/QorvaneExports.h"

namespace {

constexpr char kProfile[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  <Profile Name="Textures">
    <ResultMapping ResultOperation="And"><Result Name="Fast" Bit="0"/><Result Name="Slow" Bit="1"/></ResultMapping>
    <Group Type="D3DAdapter"><Tests>
      <Test Name="TextureFetchRate" Min="1" Passed="Fast" Failed="Slow"/>
      <Test Name="ComputeShaderPerformance" Min="1" Passed="Fast" Failed="Slow"/>
    </Tests></Group>
  </Profile>
</Root>)";

// The value on the line after `name` in the raw-values text, or -1.
double RawValue(const std::string& values, const std::string& name) {
    const size_t at = values.find(name + "\n");
    if (at == std::string::npos) return -1;
    return std::strtod(values.c_str() + at + name.size() + 1, nullptr);
}

TEST(WindowsGpuInstruments, TextureFetchAndComputeMeasureThroughTheDll) {
    const auto& q = QRVNativeInternal::Testing::Qorvane();
    ASSERT_TRUE(q.Complete()) << QRVNativeInternal::Testing::LibraryError();
    // A swap chain needs a window; it is never shown.
    HWND window = CreateWindowExA(0, "STATIC", "qorvane test", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(window, nullptr);
    ContextDesc desc{};
    desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
    desc.WindowHandle = reinterpret_cast<uint64_t>(window);
    QRVContextHandle context = nullptr;
    ASSERT_EQ(q.CreateContext(&desc, &context), QRV_S_OK);
    QRVBlob* document = nullptr;
    ASSERT_EQ(q.CreateBlob(sizeof(kProfile) - 1, &document), QRV_S_OK);
    std::memcpy(document->GetBufferPointer(), kProfile, sizeof(kProfile) - 1);
    EXPECT_EQ(q.ReadConfiguration(context, document), QRV_S_OK);
    document->Release();

    RunProfileRequest request{};
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    const wchar_t name[] = L"Textures";
    std::memcpy(request.ProfileName, name, sizeof(name));
    RunProfileResult result{};
    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    QRVBlob* raw = nullptr;
    ASSERT_EQ(q.RunProfile(context, &request, &result, nullptr, &raw), QRV_S_OK);
    const std::string values(static_cast<const char*>(raw->GetBufferPointer()), raw->GetBufferSize());
    raw->Release();
    EXPECT_GT(RawValue(values, "TextureFetchRate"), 1.0) << values;
    EXPECT_GT(RawValue(values, "ComputeShaderPerformance"), 1.0) << values;
    EXPECT_EQ(result.ResultMask, 1u) << values;
    EXPECT_EQ(q.CloseContext(context), QRV_S_OK);
    DestroyWindow(window);
}

}  // namespace
