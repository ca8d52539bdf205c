/*
 * Exercises the context object from inside the library as a plain C++ object: its leading bytes
 * and defaults, the tables that route value names, system discovery and the reading of a
 * configuration. Each test builds its own QRVContext, so nothing carries over between them. Where
 * discovery would ask the real machine, a test puts lambdas into context.Services, and NoAdapters
 * makes it find no adapter. Reading a good document ends in that same discovery, so the tests for
 * documents expect kDxgiErrorUnsupported even when the document itself was read without trouble.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "interface/QRVContext.h"

using namespace QRVNativeInternal;

TEST(Context, StartsWithSignatureVersionsAndDefaults) {
    QRVContext context;
    EXPECT_TRUE(QRVContext::IsContext(&context));
    // Fourteen bytes are the 13 letters and their NUL. They are compared at the object's own
    // address, so the signature has to stay the first thing in the object.
    EXPECT_EQ(std::memcmp(&context, "QRVContextSig", 14), 0);
    EXPECT_EQ(context.Desc.StructureVersion, QRV_CONTEXT_DESC_VERSION);
    EXPECT_EQ(context.SystemInformation.StructureVersion, QRV_SYSTEM_INFORMATION_VERSION);
    // Slots carry their version even while unused: NumAdapters is still 0 here.
    for (const AdapterInformation& adapter : context.SystemInformation.Adapters)
        EXPECT_EQ(adapter.StructureVersion, QRV_ADAPTER_INFORMATION_VERSION);
    for (const MonitorInformation& monitor : context.SystemInformation.Monitors)
        EXPECT_EQ(monitor.StructureVersion, QRV_MONITOR_INFORMATION_VERSION);
    EXPECT_EQ(context.SystemInformation.NumAdapters, 0u);
    EXPECT_EQ(context.TargetFrameTime, 0.03);
}

TEST(Context, SignatureCheckComparesExactlyThirteenBytes) {
    char memory[32] = "QRVContextSig";
    EXPECT_TRUE(QRVContext::IsContext(memory));
    memory[13] = 'x';  // the NUL is not compared
    EXPECT_TRUE(QRVContext::IsContext(memory));
    // Index 12 is the last byte that counts, and only its case changes, so the comparison is
    // case-sensitive.
    memory[12] = 'G';
    EXPECT_FALSE(QRVContext::IsContext(memory));
    EXPECT_FALSE(QRVContext::IsContext(nullptr));
}

TEST(Context, InstrumentTablesRouteValueNames) {
    QRVContext context;
    ASSERT_EQ(context.BuildInstrumentTables(), S_OK);
    EXPECT_EQ(context.InstrumentFactories.size(), 13u);
    EXPECT_EQ(context.InstrumentByValueName.at(u"PixelFillRate"), u"PixelFillRate");
    EXPECT_EQ(context.InstrumentByValueName.at(u"NumProcessors"), u"System");
    EXPECT_EQ(context.InstrumentByValueName.at(u"SystemMemory"), u"System");
    // The keys are names of values, not of instruments: "System" appears only as the target of
    // NumProcessors and SystemMemory, while PixelFillRate is both key and target.
    EXPECT_EQ(context.InstrumentByValueName.count(u"System"), 0u);
    EXPECT_EQ(context.InstrumentByValueName.count(u"FeatureLevel"), 0u);
    EXPECT_EQ(context.UnitByValueName.at(u"SystemMemory"), UnitKind::Bytes);
    EXPECT_EQ(context.UnitByValueName.at(u"DedicatedVideoMemory"), UnitKind::Bytes);
    EXPECT_EQ(context.UnitByValueName.at(u"StorageSpeed"), UnitKind::BytesPerSecond);
    EXPECT_EQ(context.UnitByValueName.at(u"4xAntiAliasPerformance"), UnitKind::PixelsPerSecond);
    // A value without a unit has no entry at all, so it is looked up with count(); at() would
    // throw.
    EXPECT_EQ(context.UnitByValueName.count(u"NumProcessors"), 0u);
}

namespace {

// A machine without display adapters, whatever this one has.
class NoAdapters final : public Platform::DisplayFactory {
public:
    // Not found at index 0 is how DXGI ends an enumeration, so the list of adapters is empty
    // rather than failed.
    HRESULT EnumAdapters(uint32_t, std::unique_ptr<Platform::DisplayAdapter>&) override { return kDxgiErrorNotFound; }
};

}  // namespace

TEST(Context, SystemInitialisationWithoutAdaptersIsUnsupportedButFillsMemory) {
    struct Case {
        const char* Label;
        HRESULT Inventory;
    };
    for (const Case c : {Case{"inventory ok", S_OK}, Case{"inventory failed", HResultFromWin32(kWin32AccessDenied)}}) {
        QRVContext context;
        bool factoryAsked = false;
        context.Services.QueryVideoControllers = [&](std::vector<Platform::VideoController>& controllers) {
            // The controller is added before the result is returned, so the failing case also
            // leaves one entry, and DisplayDrivers is expected to hold it in both cases.
            controllers.push_back({u"GPU", u"PCI\\VEN_10DE&DEV_1E87&SUBSYS_13AA10DE&REV_A1\\4&1", u"27.21.14.5000"});
            return c.Inventory;
        };
        context.Services.CreateDisplayFactory = [&](std::shared_ptr<Platform::DisplayFactory>& factory) {
            factoryAsked = true;
            factory = std::make_shared<NoAdapters>();
            return S_OK;
        };
        context.Services.TotalPhysicalMemory = [] { return uint64_t{17179869184}; };
        context.SystemInformation.NumProcessors = 8;
        // Values from a supposed earlier discovery: the monitor count must fall back to 0, while
        // the processor count must stay 8.
        context.SystemInformation.NumMonitors = 3;

        EXPECT_EQ(context.InitialiseSystem(), kDxgiErrorUnsupported) << c.Label;
        // A failed inventory stops discovery before the display factory is requested, yet the
        // result code is the same and the memory size is still filled in.
        EXPECT_EQ(factoryAsked, SUCCEEDED(c.Inventory)) << c.Label;
        EXPECT_EQ(context.SystemInformation.TotalPhysicalMemory, 17179869184u) << c.Label;
        EXPECT_EQ(context.SystemInformation.NumMonitors, 0u) << c.Label;
        // The processor fields are collected once per context and outlive a new discovery.
        EXPECT_EQ(context.SystemInformation.NumProcessors, 8u) << c.Label;
        EXPECT_EQ(context.SystemInformation.Adapters[3].StructureVersion, QRV_ADAPTER_INFORMATION_VERSION);
        ASSERT_EQ(context.DisplayDrivers.size(), 1u) << c.Label;
        EXPECT_EQ(context.DisplayDrivers[0].VendorId, 0x10DEu);
    }
}

TEST(Context, TargetFrameTimeComesFromItsPropertyInMilliseconds) {
    struct Case {
        const char* Document;
        double Expected;
    };
    // The number is divided by 1000 to give seconds: 16.6 becomes 0.0166. Text that is no number
    // gives 0.0, not the default; only a missing property leaves 0.03.
    const Case cases[] = {
        {"<r><PropertyGroup><TargetFrameTimeInMilliseconds>16.6</TargetFrameTimeInMilliseconds></PropertyGroup></r>", 0.0166},
        {"<r><PropertyGroup><TargetFrameTimeInMilliseconds>fast</TargetFrameTimeInMilliseconds></PropertyGroup></r>", 0.0},
        {"<r><PropertyGroup><Other>16.6</Other></PropertyGroup></r>", 0.03},
    };
    for (const Case& c : cases) {
        QRVContext context;
        context.Services.CreateDisplayFactory = [](std::shared_ptr<Platform::DisplayFactory>& factory) {
            factory = std::make_shared<NoAdapters>();
            return S_OK;
        };
        const std::string document = c.Document;
        // No adapter in this process's view of the machine: the document itself was read.
        EXPECT_EQ(context.ReadConfiguration(reinterpret_cast<const uint8_t*>(document.data()),
                                            static_cast<uint32_t>(document.size())),
                  kDxgiErrorUnsupported)
            << c.Document;
        // The division may round in the last bits, hence a tolerance instead of equality.
        EXPECT_NEAR(context.TargetFrameTime, c.Expected, 1e-15) << c.Document;
    }
}

TEST(Context, FailedDocumentKeepsTheFrameTimeAndWhatWasRead) {
    QRVContext context;
    // The property group is complete before the unclosed oops element breaks the document. The
    // property is therefore stored, but its 5 ms never become a TargetFrameTime of 0.005.
    const std::string broken =
        "<r><PropertyGroup><TargetFrameTimeInMilliseconds>5</TargetFrameTimeInMilliseconds></PropertyGroup><oops></r>";
    EXPECT_LT(context.ReadConfiguration(reinterpret_cast<const uint8_t*>(broken.data()),
                                        static_cast<uint32_t>(broken.size())),
              0);
    EXPECT_EQ(context.TargetFrameTime, 0.03);  // set only after a document was read whole
    ASSERT_NE(context.Configuration.FindProperty(u"TargetFrameTimeInMilliseconds"), nullptr);
}
