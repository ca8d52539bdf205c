#include "GpuPathRun.h"

#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "EveryProfile.h"
#include "StandInDevice.h"
#include "StandInHost.h"
#include "interface/QRVContext.h"
#include "platform/DisplayAdapters.h"

namespace QRVNativeInternal::Fuzzing {

namespace {

using Testing::ByteScript;
using Testing::StandInState;

// Holds failures only, so a step chosen to fail cannot succeed by accident. Any byte is a valid
// choice: 8 wraps to index 2, E_FAIL.
constexpr HRESULT kStatuses[] = {E_OUTOFMEMORY, E_INVALIDARG,          E_FAIL,
                                 E_NOTIMPL,     kDxgiErrorUnsupported, kDxgiErrorNotFound};
HRESULT Status(uint8_t choice) { return kStatuses[choice % std::size(kStatuses)]; }

// Printable ASCII of up to `most` script bytes.
std::string PlainText(ByteScript& script, size_t most) {
    std::string text;
    // Adding 63 is the same as subtracting 32 modulo 95, so 'A' (65) gives 128 % 95 = 33 and comes
    // back as 65, while a newline (10) becomes 'i'. The result lies within 0x20 to 0x7E, which
    // keeps control characters out of the XML.
    for (char16_t c : script.Text(most))
        text.push_back(static_cast<char>(0x20 + (c + 63) % 95));  // printable ASCII stays itself
    return text;
}

// Escapes what would break a double-quoted attribute value. Writing to a second string keeps the
// '&' of an inserted entity from being escaped again.
std::string XmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

template <class T, size_t N>
const T& Pick(const T (&table)[N], uint8_t choice) {
    // Wraps a choice beyond the table: 7 on a table of five picks index 2. The reference points
    // into the caller's table, which therefore has to outlive it.
    return table[choice % N];
}

struct OutputSetup {
    bool Attached;
    HRESULT DescResult;
};

// What the script decides about one adapter. The results default to success, so an adapter fails
// only at the calls ReadMachine marks.
struct AdapterSetup {
    Platform::AdapterDescription Desc;
    HRESULT Adapter3Result = S_OK;
    HRESULT Desc2Result = S_OK;
    HRESULT CreateResult = S_OK;
    std::vector<OutputSetup> Outputs;
};

class StandInOutput final : public Platform::DisplayOutput {
public:
    StandInOutput(OutputSetup setup, uint32_t index) : Setup(setup), Index(index) {}
    HRESULT GetDesc(Platform::OutputDescription& desc) override {
        // Device names count from 1, so index 0 becomes DISPLAY1, the same name
        // GetMonitorDeviceName gives.
        desc.DeviceName = u"\\\\.\\DISPLAY" + FromAscii(std::to_string(Index + 1));
        desc.AttachedToDesktop = Setup.Attached;
        desc.Right = 1920;
        desc.Bottom = 1080;
        // The description is filled in even when the result is a failure, so callers must go by
        // the result and not by the data.
        return Setup.DescResult;
    }
    HRESULT GetMonitorDeviceName(std::string& name) override {
        name = "\\\\.\\DISPLAY" + std::to_string(Index + 1);
        return S_OK;
    }

private:
    OutputSetup Setup;
    uint32_t Index;
};

// Keeps its own copy of the setup, so it does not depend on the factory's list, and passes the
// shared state on to each device it creates.
class StandInAdapter final : public Platform::DisplayAdapter {
public:
    StandInAdapter(const AdapterSetup& setup, std::shared_ptr<StandInState> state)
        : Setup(setup), State(std::move(state)) {}
    HRESULT GetDesc1(Platform::AdapterDescription& desc) override {
        desc = Setup.Desc;
        return S_OK;
    }
    HRESULT EnumOutputs(uint32_t index, std::unique_ptr<Platform::DisplayOutput>& output) override {
        if (index >= Setup.Outputs.size()) return kDxgiErrorNotFound;
        output = std::make_unique<StandInOutput>(Setup.Outputs[index], index);
        return S_OK;
    }
    HRESULT QueryAdapter3() override { return Setup.Adapter3Result; }
    HRESULT GetDesc2(Platform::AdapterDescription& desc) override {
        desc = Setup.Desc;
        return Setup.Desc2Result;
    }
    HRESULT GetVendorId(uint32_t& vendorId) override {
        vendorId = Setup.Desc.VendorId;
        return S_OK;
    }
    HRESULT CreateDevice(D3D_FEATURE_LEVEL, ComPtr<ID3D12Device>& device) override {
        if (FAILED(Setup.CreateResult)) return Setup.CreateResult;
        device = Testing::CreateStandInDevice(State);
        return S_OK;
    }
    // Fails for every adapter, those with AMD's vendor id included, so a device can come only from
    // CreateDevice.
    HRESULT CreateDeviceThroughAgs(void*, D3D_FEATURE_LEVEL, int&, ComPtr<ID3D12Device>&) override { return E_NOTIMPL; }

private:
    AdapterSetup Setup;
    std::shared_ptr<StandInState> State;
};

class StandInFactory final : public Platform::DisplayFactory {
public:
    StandInFactory(std::vector<AdapterSetup> adapters, std::shared_ptr<StandInState> state)
        : Adapters(std::move(adapters)), State(std::move(state)) {}
    HRESULT EnumAdapters(uint32_t index, std::unique_ptr<Platform::DisplayAdapter>& adapter) override {
        // As in DXGI, this status marks the end of the list, and callers count upwards until they
        // meet it.
        if (index >= Adapters.size()) return kDxgiErrorNotFound;
        adapter = std::make_unique<StandInAdapter>(Adapters[index], State);
        return S_OK;
    }

private:
    std::vector<AdapterSetup> Adapters;
    std::shared_ptr<StandInState> State;
};

// Controllers follow the order of the adapters but may be fewer, because an adapter can go
// unlisted; the two lists cannot be matched by index.
struct Machine {
    std::vector<AdapterSetup> Adapters;
    std::vector<Platform::VideoController> Controllers;
    HRESULT InventoryResult = S_OK;
};

// Zeros make the tamest machine: one adapter with vendor 0x10DE and 8 GiB of its own memory, no
// outputs, no failing call and a listed driver 31.0.15.3623. Set bits add variety or trouble, and
// many of them make the script give up further bytes.
Machine ReadMachine(ByteScript& script) {
    static const uint32_t kVendors[] = {0x10DE, 0x1002, 0x8086, 0x1414, 0x10005};
    static const char16_t* const kNames[] = {u"NVIDIA GeForce RTX 3080", u"AMD Radeon RX 6800 XT",
                                             u"Intel(R) UHD Graphics 620", u"llvmpipe (LLVM 15.0.6, 256 bits)",
                                             u"Microsoft Basic Render Driver"};
    static const char* const kDriverVersions[] = {"31.0.15.3623", "27.21.14.5000", "4294967296.1.99999999999.0",
                                                  "1.2.3", ""};
    Machine machine;
    const uint8_t shape = script.Byte();
    // The lowest bit gives one or two adapters and the highest makes the inventory fail: 0x81
    // means two adapters and a failing query.
    const uint32_t count = 1 + shape % 2;
    if (shape & 0x80) machine.InventoryResult = Status(script.Byte());
    for (uint32_t i = 0; i < count; ++i) {
        AdapterSetup adapter;
        Platform::AdapterDescription& desc = adapter.Desc;
        const uint8_t kind = script.Byte();
        // The low three bits pick a listed vendor for 0 to 4 and take a raw 16-bit id for 5 to 7.
        // Name and vendor are chosen apart and may disagree: kind 0x20 pairs 0x10DE with the AMD
        // name, and as bit 5 also governs memory, its size then comes from the script.
        desc.VendorId = (kind & 7) < 5 ? Pick(kVendors, kind & 7) : script.U16();
        desc.DeviceId = (kind & 8) ? script.U16() : 0x1E87u + i;
        desc.SubSysId = 0x13AA10DE;
        desc.Revision = 0xA1;
        desc.Description = (kind & 0x10) ? FromAscii(PlainText(script, 48)) : WideText(Pick(kNames, kind >> 5));
        desc.DedicatedVideoMemory = (kind & 0x20) ? script.U64() : uint64_t{8} << 30;
        desc.SharedSystemMemory = uint64_t{16} << 30;
        // Built from the index, so that two otherwise equal adapters can still be told apart.
        desc.AdapterLuid = LUID{0x100u + i, 0};
        const uint8_t trouble = script.Byte();
        if (trouble & 1) desc.Flags = script.Byte() & 3;
        if (trouble & 2) adapter.Adapter3Result = Status(script.Byte());
        if (trouble & 4) adapter.Desc2Result = Status(script.Byte());
        if (trouble & 8) adapter.CreateResult = Status(script.Byte());
        // The upper four bits modulo 3 give zero to two outputs. Bit 0x40 counts here and also
        // drops the controller below: 0x50 gives 5 % 3 = 2 outputs and no controller, 0x10 one
        // output with a controller.
        for (uint32_t k = 0; k < (trouble >> 4) % 3; ++k) {
            const uint8_t output = script.Byte();
            // Bit 0 attaches the output, bit 1 makes its description fail and the rest choose the
            // status: 0x0B is attached and fails with entry 2, E_FAIL.
            adapter.Outputs.push_back({(output & 1) != 0, (output & 2) ? Status(output >> 2) : S_OK});
        }
        if (!(trouble & 0x40)) {
            // The display driver the inventory lists for the adapter.
            Platform::VideoController controller;
            controller.Name = desc.Description;
            // The widths in the format are minimums, and 0x10005 already takes five digits. Even
            // eight digits in all four fields make 58 characters, so the buffer holds them.
            char pnp[96];
            std::snprintf(pnp, sizeof(pnp), "PCI\\VEN_%04X&DEV_%04X&SUBSYS_%08X&REV_%02X", desc.VendorId, desc.DeviceId,
                          desc.SubSysId, desc.Revision);
            controller.PNPDeviceID = FromAscii(pnp);
            const uint8_t version = script.Byte();
            controller.DriverVersion =
                FromAscii((version & 7) < 5 ? Pick(kDriverVersions, version & 7) : PlainText(script, 40));
            machine.Controllers.push_back(std::move(controller));
        }
        machine.Adapters.push_back(std::move(adapter));
    }
    return machine;
}

// The GPU tests of the built-in configuration, one a run unless the script asks for all: a run of
// all of them costs ten times as much, most of it building the same scenes again.
constexpr const char* kGpuTests[] = {
    "<Test Name=\"PixelFillRate\" Min=\"1\" Passed=\"Low\"><Region Start=\"1G\" Passed=\"High\"/></Test>",
    "<Test Name=\"TextureFetchRate\" Min=\"1\" Passed=\"Low\"/>",
    "<Test Name=\"VertexThroughput\" Min=\"1\" Passed=\"Low\"/>",
    "<Test Name=\"DepthStencilFillRate\" Min=\"1\" Passed=\"Low\"/>",
    "<Test Name=\"1xAntiAliasPerformance\" Min=\"1\" Passed=\"Low\"/>",
    "<Test Name=\"4xAntiAliasPerformance\" Min=\"1\" Passed=\"Low\"/>",
    "<Test Name=\"8xAntiAliasPerformance\" Min=\"1\" Passed=\"Low\"/>",
    "<Test Name=\"DrawBundlePerformance\" Min=\"0\" Passed=\"Low\"/>",
    "<Test Name=\"ComputeShaderPerformance\" Min=\"1\" Passed=\"Low\"/>",
};

// The chosen GPU tests (255: all, else test choice % 9, with a second one above 223), then a
// DriverVersion test whose vendor and version the script chooses. All of them is the rarest
// choice: mutations and scripts that run out make zeros far more often than 255.
std::string BuiltInConfiguration(ByteScript& script) {
    static const char* const kFrameTimes[] = {"16.6", "0", "0.05", "30", "1000"};
    static const char* const kVendors[] = {".*", "NVIDIA", "nvidia|amd", "Intel\\(R\\)", "(", "[a-", ""};
    static const char* const kVersions[] = {"0.0.0.0", "27.21.14.5000", "99999999999.1.1.1", "1.2.3"};
    const uint8_t selection = script.Byte();
    std::string tests;
    if (selection == 255) {
        for (const char* test : kGpuTests) tests += test;
    } else {
        tests = Pick(kGpuTests, selection);
        if (selection > 223) tests += Pick(kGpuTests, script.Byte());
    }
    const uint8_t choice = script.Byte();
    // Three bits over five entries: 5, 6 and 7 wrap around to "16.6", "0" and "0.05".
    const std::string frame = Pick(kFrameTimes, choice & 7);
    // One byte makes two choices: the low three bits for the vendor expression, the rest modulo 5
    // for the version. 0x27 gives 7 and 4, so both are read as script text, vendor first. The
    // tables include malformed expressions and an oversized version on purpose, to reach the error
    // paths.
    const uint8_t vendorChoice = script.Byte();
    const std::string vendor = (vendorChoice & 7) < 7 ? Pick(kVendors, vendorChoice & 7) : PlainText(script, 24);
    const std::string version =
        (vendorChoice >> 3) % 5 < 4 ? Pick(kVersions, (vendorChoice >> 3) % 5) : PlainText(script, 24);
    // An empty expression leaves the attribute out altogether, so the test also runs without a
    // Vendor.
    const std::string vendorAttribute = vendor.empty() ? "" : " Vendor=\"" + XmlEscaped(vendor) + "\"";
    // The names in each Passed attribute have to match the Result names Low and High declared in
    // the mapping.
    return "<QorvaneConfiguration><PropertyGroup><TargetFrameTimeInMilliseconds>" + frame +
           "</TargetFrameTimeInMilliseconds></PropertyGroup>"
           "<Profile Name=\"Gpu\"><ResultMapping ResultOperation=\"And\"><Result Name=\"Low\" Bit=\"0\"/>"
           "<Result Name=\"High\" Bit=\"1\"/></ResultMapping>"
           "<Group Type=\"System\"><Tests><Test Name=\"NumProcessors\" Min=\"1\" Passed=\"Low\"/></Tests></Group>"
           "<Group Type=\"D3DAdapter\"><Tests><Test Name=\"FeatureLevel\" Min=\"11.0\" Passed=\"Low\"/>" +
           tests + "<Test Name=\"DriverVersion\"" + vendorAttribute + " Version=\"" + XmlEscaped(version) +
           "\" Passed=\"Low\"/></Tests></Group></Profile></QorvaneConfiguration>";
}

}  // namespace

// Writes the length low byte first, as RunGpuPathInput reads it: 300 becomes 0x2C, 0x01. Two bytes
// limit the script to 65535 bytes.
std::string GpuPathInput(const std::string& script, const std::string& document) {
    std::string input;
    input.push_back(static_cast<char>(script.size() & 0xFF));
    input.push_back(static_cast<char>((script.size() >> 8) & 0xFF));
    return input + script + document;
}

GpuPathOutcome RunGpuPathInput(const uint8_t* data, size_t size) {
    GpuPathOutcome outcome;
    // Inputs shorter than two bytes have no length field; they count as all header, which leaves
    // script and document empty.
    size_t scriptSize = size >= 2 ? data[0] | (size_t{data[1]} << 8) : 0;
    const size_t header = size >= 2 ? 2 : size;
    // A length larger than the input is cut to what is there: ten bytes claiming a script of 500
    // give a script of 8 and no document, so the built-in configuration is used.
    scriptSize = std::min(scriptSize, size - header);
    const uint8_t* document = data + header + scriptSize;
    const size_t documentSize = size - header - scriptSize;

    auto state = std::make_shared<StandInState>();
    state->Script = ByteScript(data + header, scriptSize);
    // Has to be a reference: reads made here advance the script in the shared state, so the
    // devices do not see the same bytes again.
    ByteScript& script = state->Script;
    const std::string builtIn = documentSize == 0 ? BuiltInConfiguration(script) : std::string();
    const Machine machine = ReadMachine(script);
    state->Plan = Testing::ReadPlan(script);
    {
        // The inner block destroys the context and the local factory before the live objects are
        // counted. State and machine are declared outside it because the services use them until
        // the context is gone.
        QRVContext context;
        ContextServices& services = context.Services;
        auto factory = std::make_shared<StandInFactory>(machine.Adapters, state);
        services.CreateDisplayFactory = [factory](std::shared_ptr<Platform::DisplayFactory>& out) {
            out = factory;
            return S_OK;
        };
        services.QueryVideoControllers = [&machine](std::vector<Platform::VideoController>& controllers) {
            controllers = machine.Controllers;
            // The list is handed over even when the query reports failure.
            return machine.InventoryResult;
        };
        services.TotalPhysicalMemory = [] { return uint64_t{16} << 30; };
        // Each call moves the clock on by 1000 ns, so measured times depend on the number of calls
        // and not on the host's speed.
        services.NowNanoseconds = [clock = int64_t{0}]() mutable { return clock += 1000; };
        services.Timestamp = [] { return WideText(u"2024-01-01T00:00:00Z"); };
        context.Desc.Flags = QRV_CONTEXT_FLAG_ACCEPT_SOFTWARE_ADAPTERS;
        if (FAILED(context.BuildInstrumentTables())) return outcome;
        UseStandInHostInstruments(context);
        // The outcome of reading is not checked, since profiles kept from a failed reading are to
        // be run too. A document whose size does not fit 32 bits is not read at all.
        if (documentSize == 0)
            context.ReadConfiguration(reinterpret_cast<const uint8_t*>(builtIn.data()),
                                      static_cast<uint32_t>(builtIn.size()));
        else if (documentSize <= UINT32_MAX)
            context.ReadConfiguration(document, static_cast<uint32_t>(documentSize));

        outcome.ProfilesRun = RunEveryProfile(context, outcome.Report);
        // Has to be copied while the context still exists.
        outcome.Adapters = context.SystemInformation.NumAdapters;
    }
    // What is still alive here was held by neither the context nor the factory, so it is a leaked
    // reference.
    outcome.ObjectsLeft = state->Live;
    outcome.Creations = state->Creations;
    outcome.Maps = state->Maps;
    outcome.MostDraws = state->MostWork;
    return outcome;
}

}  // namespace QRVNativeInternal::Fuzzing
