// Drives the library as a host does: loaded at run time, called through the public header only.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include <qorvane/qorvane.h>

#include "support/QorvaneExports.h"

namespace {

using QRVNativeInternal::Testing::Qorvane;
using Library = QRVNativeInternal::Testing::QorvaneExports;

// Gives each test a fresh context and closes it afterwards, so a test must not close Context
// itself. A fatal failure in SetUp skips the test body but GoogleTest still runs TearDown, which
// is why the handle is checked for null there.
class HostAbi : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(Qorvane().Complete()) << QRVNativeInternal::Testing::LibraryError();
        ContextDesc desc{};
        desc.StructureVersion = QRV_CONTEXT_DESC_VERSION;
        ASSERT_EQ(Qorvane().CreateContext(&desc, &Context), QRV_S_OK);
    }
    void TearDown() override {
        if (Context) {
            EXPECT_EQ(Qorvane().CloseContext(Context), QRV_S_OK);
        }
    }

    // Returns a blob holding exactly these bytes, without a terminating NUL. The caller owns the
    // one reference and must release it, directly or through Text. The result is null if creation
    // failed.
    QRVBlob* Blob(const std::string& bytes) {
        QRVBlob* blob = nullptr;
        EXPECT_EQ(Qorvane().CreateBlob(static_cast<uint32_t>(bytes.size()), &blob), QRV_S_OK);
        if (blob && !bytes.empty()) std::memcpy(blob->GetBufferPointer(), bytes.data(), bytes.size());
        return blob;
    }

    // Takes over the caller's reference: the blob must not be used after this call. The length
    // comes from the blob, so the text needs no NUL.
    static std::string Text(QRVBlob* blob) {
        std::string text(static_cast<const char*>(blob->GetBufferPointer()), blob->GetBufferSize());
        blob->Release();
        return text;
    }

    // The caller of GetSystemInformation has to stamp the record and its adapter slots before the
    // call, or it is refused. Monitor slots need no stamp.
    static SystemInformation PreparedRecord() {
        SystemInformation info{};
        info.StructureVersion = QRV_SYSTEM_INFORMATION_VERSION;
        for (AdapterInformation& adapter : info.Adapters) adapter.StructureVersion = QRV_ADAPTER_INFORMATION_VERSION;
        return info;
    }

    QRVContextHandle Context = nullptr;
};

TEST_F(HostAbi, ArgumentChecksReturnInvalidArg) {
    const Library& q = Qorvane();
    // Readable memory that differs from the context signature in its first byte, and is longer
    // than the 13 bytes of that signature.
    char foreign[64] = "NotAContextAtAll";
    ContextDesc wrongVersion[2]{};
    wrongVersion[0].StructureVersion = 1;
    wrongVersion[1].StructureVersion = 3;
    // A marker that is never dereferenced. It shows that a refused call leaves the caller's handle
    // as it was, instead of setting it to null.
    QRVContextHandle created = reinterpret_cast<QRVContextHandle>(0x1);
    for (const ContextDesc& desc : wrongVersion) {
        EXPECT_EQ(q.CreateContext(&desc, &created), QRV_E_INVALIDARG) << desc.StructureVersion;
        EXPECT_EQ(created, reinterpret_cast<QRVContextHandle>(0x1)) << "nothing is created";
    }
    EXPECT_EQ(q.CreateContext(nullptr, &created), QRV_E_INVALIDARG);
    EXPECT_EQ(q.CreateContext(&wrongVersion[0], nullptr), QRV_E_INVALIDARG);

    SystemInformation info = PreparedRecord();
    QRVBlob* blob = Blob("<a/>");
    QRVBlob* out = nullptr;
    RunProfileRequest request{};
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    RunProfileResult result{};
    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    // The other arguments are well formed, so the handle alone is the reason for each refusal.
    for (void* bad : {static_cast<void*>(nullptr), static_cast<void*>(foreign)}) {
        EXPECT_EQ(q.CloseContext(bad), QRV_E_INVALIDARG);
        EXPECT_EQ(q.ReadConfiguration(bad, blob), QRV_E_INVALIDARG);
        EXPECT_EQ(q.GetSystemInformation(bad, &info), QRV_E_INVALIDARG);
        EXPECT_EQ(q.GetSystemIdentityString(bad, 0, &out), QRV_E_INVALIDARG);
        EXPECT_EQ(q.RunProfile(bad, &request, &result, nullptr, nullptr), QRV_E_INVALIDARG);
    }
    blob->Release();

    EXPECT_EQ(q.ReadConfiguration(Context, nullptr), QRV_E_INVALIDARG);
    EXPECT_EQ(q.GetSystemInformation(Context, nullptr), QRV_E_INVALIDARG);
    info.StructureVersion = 2;
    EXPECT_EQ(q.GetSystemInformation(Context, &info), QRV_E_INVALIDARG);
    // Rebuilt so that the adapter slot is the only thing wrong. Slot 2 is checked although a fresh
    // context has no adapters to put there.
    info = PreparedRecord();
    info.Adapters[2].StructureVersion = 0;
    EXPECT_EQ(q.GetSystemInformation(Context, &info), QRV_E_INVALIDARG);
    EXPECT_EQ(q.GetSystemIdentityString(Context, 0, nullptr), QRV_E_INVALIDARG);
    EXPECT_EQ(q.CreateBlob(16, nullptr), QRV_E_INVALIDARG);

    // Each copy carries a single defect, so one check cannot hide behind another. The count of
    // excluded adapters is one past the limit.
    RunProfileRequest badRequest = request;
    badRequest.StructureVersion = 2;
    RunProfileResult badResult = result;
    badResult.StructureVersion = 0;
    RunProfileRequest tooManyExcluded = request;
    tooManyExcluded.NumExcludedAdapters = QRV_MAX_EXCLUDED_ADAPTERS + 1;
    EXPECT_EQ(q.RunProfile(Context, nullptr, &result, nullptr, nullptr), QRV_E_INVALIDARG);
    EXPECT_EQ(q.RunProfile(Context, &badRequest, &result, nullptr, nullptr), QRV_E_INVALIDARG);
    EXPECT_EQ(q.RunProfile(Context, &tooManyExcluded, &result, nullptr, nullptr), QRV_E_INVALIDARG);
    EXPECT_EQ(q.RunProfile(Context, &request, nullptr, nullptr, nullptr), QRV_E_INVALIDARG);
    EXPECT_EQ(q.RunProfile(Context, &request, &badResult, nullptr, nullptr), QRV_E_INVALIDARG);
}

TEST_F(HostAbi, FreshContextDescribesAnEmptyMachine) {
    SystemInformation info = PreparedRecord();
    std::memset(&info.Monitors, 0xAB, sizeof(info.Monitors));  // not checked, overwritten
    ASSERT_EQ(Qorvane().GetSystemInformation(Context, &info), QRV_S_OK);
    EXPECT_EQ(info.NumAdapters, 0u);
    EXPECT_EQ(info.NumMonitors, 0u);
    // Creating a context discovers nothing; the memory size stays 0 until a configuration has been
    // read.
    EXPECT_EQ(info.TotalPhysicalMemory, 0u);
    EXPECT_EQ(info.Adapters[3].StructureVersion, QRV_ADAPTER_INFORMATION_VERSION);
    // These bytes were 0xAB before the call, so the version can only have come from the library,
    // which fills unused slots too.
    EXPECT_EQ(info.Monitors[5].StructureVersion, QRV_MONITOR_INFORMATION_VERSION);
}

TEST_F(HostAbi, BlobsHaveTheirSizeAndAreReferenceCounted) {
    for (uint32_t size : {0u, 1u, 4096u}) {
        QRVBlob* blob = nullptr;
        ASSERT_EQ(Qorvane().CreateBlob(size, &blob), QRV_S_OK);
        EXPECT_EQ(blob->GetBufferSize(), size);
        if (size) std::memset(blob->GetBufferPointer(), 0x5A, size);
        // A new blob starts with one reference, so the count goes 1, 2, 1 here. QueryInterface
        // below adds one more, and the last two releases bring it to 1 and then 0. The blob must
        // not be touched after that.
        EXPECT_EQ(blob->AddRef(), 2u);
        EXPECT_EQ(blob->Release(), 1u);
        void* same = nullptr;
        // ID3D10Blob's interface id
        const QRVGuid iid = {0x8ba5fb08, 0x5195, 0x40e2, {0xac, 0x58, 0x0d, 0x98, 0x9c, 0x3a, 0x01, 0x02}};
        EXPECT_EQ(blob->QueryInterface(iid, &same), QRV_S_OK);
        EXPECT_EQ(same, blob);
        EXPECT_EQ(blob->Release(), 1u);
        EXPECT_EQ(blob->Release(), 0u);
    }
}

TEST_F(HostAbi, RunningAnUnknownProfileFails) {
    RunProfileRequest request{};
    request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
    const char16_t name[] = u"Nothing";
    // sizeof includes the terminator: 8 units of 2 bytes, 16 bytes in all.
    std::memcpy(request.ProfileName, name, sizeof(name));
    RunProfileResult result{};
    result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
    // Unlike a refused CreateContext, a run that fails after its arguments were accepted does
    // write to the out pointer: the marker must have become null.
    QRVBlob* report = reinterpret_cast<QRVBlob*>(0x1);
    EXPECT_EQ(Qorvane().RunProfile(Context, &request, &result, &report, nullptr), QRV_E_FAIL);
    EXPECT_EQ(report, nullptr);
}

TEST_F(HostAbi, IdentityTextOfAFreshContext) {
    QRVBlob* text = nullptr;
    ASSERT_EQ(Qorvane().GetSystemIdentityString(Context, 2, &text), QRV_S_OK);
    // The whole text is compared, spaces included. Labels are right-aligned to 19 characters, the
    // length of TotalPhysicalMemory, and with no adapters the text ends after their count.
    EXPECT_EQ(Text(text),
              "SystemInfo:\n"
              "  Structure Version: 3\n"
              "     Processor Name: \n"
              "      NumProcessors: 0\n"
              "           CPUFlags: None\n"
              "   SIMDInstructions: None\n"
              "TotalPhysicalMemory: 0 Bytes\n"
              "       Num Adapters: 0\n");
}

}  // namespace

namespace {

// The raw string has to begin directly with the XML declaration, which is allowed only at the very
// start of a document. Bits 0 and 2 leave a gap, so a mask of 5 cannot be confused with a count of
// results.
constexpr char kHostProfile[] = R"(<?xml version="1.0"?>
<Root><Any><PropertyGroup><TargetFrameTimeInMilliseconds>16.6</TargetFrameTimeInMilliseconds></PropertyGroup>
<Profile Name="HostOnly">
  <ResultMapping ResultOperation="or"><Result Name="Fast" Bit="0"/><Result Name="Many" Bit="2"/></ResultMapping>
  <Group Type="System"><Tests>
    <Test Name="FeatureLevel" Max="1" Passed="Fast"/>
    <Test Name="System" Min="0" Max="1" Passed="Many"/>
  </Tests></Group>
</Profile></Any></Root>)";

// Adds reading a document and running a profile to the fixture. Read has to come before Run, since
// the profile is looked up in what the context has read.
class HostAbiDocuments : public HostAbi {
protected:
    QRV_HRESULT Read(const std::string& document) {
        // The blob is released as soon as the call returns, so later runs depend only on what the
        // context kept for itself.
        QRVBlob* blob = Blob(document);
        const QRV_HRESULT hr = Qorvane().ReadConfiguration(Context, blob);
        blob->Release();
        return hr;
    }

    // Request and Result are rebuilt on each call, so no field survives from an earlier run. The
    // name is copied with its terminator at 2 bytes per unit and must fit ProfileName, as its
    // length is not checked here. Either out pointer may be null when that output is not wanted.
    QRV_HRESULT Run(const char16_t* profile, QRVBlob** report, QRVBlob** raw, uint32_t flags = 0) {
        Request = RunProfileRequest{};
        Request.StructureVersion = QRV_RUN_PROFILE_REQUEST_VERSION;
        Request.Flags = flags;
        std::memcpy(Request.ProfileName, profile, (std::char_traits<char16_t>::length(profile) + 1) * 2);
        Result = RunProfileResult{};
        Result.StructureVersion = QRV_RUN_PROFILE_RESULT_VERSION;
        return Qorvane().RunProfile(Context, &Request, &Result, report, raw);
    }

    // A good document ends in discovery, which finds adapters or, on a machine without usable ones,
    // none.
    static bool ReadWell(QRV_HRESULT hr) { return hr == QRV_S_OK || hr == QRV_DXGI_ERROR_UNSUPPORTED; }

    RunProfileRequest Request{};
    RunProfileResult Result{};
};

TEST_F(HostAbiDocuments, BadDocumentsFailCleanlyAndKeepTheContextUsable) {
    struct Case {
        const char* Label;
        std::string Document;
        QRV_HRESULT Exact;  // 0: any failure
    };
    const std::string deep(100000, '<');
    std::string nested;
    // 5000 elements opened and never closed: the reader has to cope with the depth and still
    // report a failure.
    for (int i = 0; i < 5000; ++i) nested += "<a>";
    // Only the last three cases fix a code. In the mapping case 0x1FFFFFFFF needs 33 bits, one
    // more than a 32-bit number holds.
    const Case cases[] = {
        {"truncated", "<Root><Profile Name=\"X\"><Group Type=\"System\"><Te", 0},
        {"not xml", "this is not a document", 0},
        {"mismatched tags", "<a></b>", 0},
        {"deeply nested", nested, 0},
        {"only angle brackets", deep, 0},
        {"doctype", "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"x\">]><r>&e;</r>", QRV_WC_E_DTDPROHIBITED},
        {"external entity", "<!DOCTYPE r SYSTEM \"/etc/passwd\"><r/>", QRV_WC_E_DTDPROHIBITED},
        {"mapping number out of range",
         "<r><GpuDeviceNameMappings><GpuNameMapping DeviceName=\"X\" VendorId=\"0x1FFFFFFFF\"/></GpuDeviceNameMappings></r>",
         QRV_E_INVALIDDATA},
    };
    // All documents go through the same context, so each failure must leave it able to take the
    // next one.
    for (const Case& c : cases) {
        const QRV_HRESULT hr = Read(c.Document);
        EXPECT_LT(hr, 0) << c.Label;
        // This code would mean that the document was accepted and discovery ran afterwards.
        EXPECT_NE(hr, QRV_DXGI_ERROR_UNSUPPORTED) << c.Label << ": the document itself is at fault";
        if (c.Exact != 0) {
            EXPECT_EQ(hr, c.Exact) << c.Label;
        }
    }
    // An empty document holds nothing; whatever the reader makes of it, nothing breaks.
    EXPECT_LT(Read(""), 0);
    // The context still reads a good document and runs it.
    EXPECT_TRUE(ReadWell(Read(kHostProfile)));
    EXPECT_EQ(Run(u"HostOnly", nullptr, nullptr), QRV_S_OK);
}

TEST_F(HostAbiDocuments, HostProfileRunsWithReportAndRawValues) {
    ASSERT_TRUE(ReadWell(Read(kHostProfile)));
    QRVBlob* report = nullptr;
    QRVBlob* raw = nullptr;
    // Written in capitals while the document says HostOnly: profile names match regardless of
    // case.
    ASSERT_EQ(Run(u"HOSTONLY", &report, &raw), QRV_S_OK);
    // FeatureLevel has no value on the host (0 < 1: Fast); "System" is no test name (0 in [0,1): Many).
    EXPECT_EQ(Result.ResultMask, 0b101u);
    // Names are listed from the highest bit down, so bit 2 comes before bit 0.
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Result.ResultName)), u"Many|Fast");
    EXPECT_EQ(Result.NumGroupResults, 1u);
    EXPECT_EQ(Result.BestGroupResult, -1);
    ASSERT_NE(report, nullptr);
    ASSERT_NE(raw, nullptr);
    // One line for the test's name and one for its value, in document order; a test without a
    // value is written as 0.0.
    EXPECT_EQ(Text(raw), "FeatureLevel\n0.0\nSystem\n0.0\n");
    const std::string xml = Text(report);
    // Nine bytes: three of the UTF-8 byte order mark and six of the declaration's start.
    EXPECT_EQ(xml.substr(0, 9), "\xEF\xBB\xBF<?xml ");
    // The closing tag is nine characters long and must be the very end, with no newline or NUL
    // after it.
    EXPECT_EQ(xml.substr(xml.size() - 9), "</Report>");

    // Both tests pass again, but with this flag only the name of the highest bit remains: bit 2,
    // Many.
    ASSERT_EQ(Run(u"HostOnly", nullptr, nullptr, QRV_REQUEST_FLAG_HIGHEST_RESULT_ONLY), QRV_S_OK);
    EXPECT_EQ(std::u16string(reinterpret_cast<const char16_t*>(Result.ResultName)), u"Many");
}

}  // namespace
