// A machine made up for the tests: adapters with outputs, whose devices are real vkd3d devices
// (one shared device, on whatever Vulkan driver the machine has).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "GpuTestDevice.h"
#include "interface/QRVContext.h"
#include "platform/DisplayAdapters.h"
#include "support/Requirement.h"

namespace QRVNativeInternal::FakeMachine {

// Name becomes the output's device name, and Monitor is what GetMonitorDeviceName answers, the
// text matched against AGS display names. Tests that do not need a match leave Monitor empty.
struct FakeOutputSetup {
    const char16_t* Name;
    bool Attached;
    std::string Monitor;
};

struct FakeAdapterSetup {
    Platform::AdapterDescription Desc;
    std::vector<FakeOutputSetup> Outputs;
    // These two results choose the step at which the adapter fails; left at S_OK, it works
    // throughout.
    HRESULT CreateResult = S_OK;
    HRESULT Desc2Result = S_OK;
};

// The suite's one device (tests/support), on whatever Vulkan driver the machine has.
inline ID3D12Device* SharedDevice() {
    // The reason is dropped here, so callers learn of a missing device only from a null pointer.
    std::string why;
    return Testing::SharedTestDevice(why);
}

class FakeOutput final : public Platform::DisplayOutput {
public:
    explicit FakeOutput(const FakeOutputSetup& setup) : Setup(setup) {}
    HRESULT GetDesc(Platform::OutputDescription& desc) override {
        desc.DeviceName = Setup.Name;
        desc.AttachedToDesktop = Setup.Attached;
        // The rectangle starts away from the origin, so a size read from Right and Bottom alone
        // would be 2020 by 1130 instead of 1920 by 1080.
        desc.Left = 100;
        desc.Top = 50;
        desc.Right = 100 + 1920;
        desc.Bottom = 50 + 1080;
        desc.Rotation = 1;
        return S_OK;
    }
    HRESULT GetMonitorDeviceName(std::string& name) override {
        name = Setup.Monitor;
        return S_OK;
    }
    FakeOutputSetup Setup;
};

class FakeAdapter final : public Platform::DisplayAdapter {
public:
    // Holds its own copy of the setup, so changing the factory's list later affects only adapters
    // enumerated after that.
    explicit FakeAdapter(const FakeAdapterSetup& setup) : Setup(setup) {}
    HRESULT GetDesc1(Platform::AdapterDescription& desc) override {
        desc = Setup.Desc;
        return S_OK;
    }
    HRESULT EnumOutputs(uint32_t index, std::unique_ptr<Platform::DisplayOutput>& output) override {
        // This code ends the caller's enumeration, as in DXGI, and is not treated as a failure.
        if (index >= Setup.Outputs.size()) return kDxgiErrorNotFound;
        output = std::make_unique<FakeOutput>(Setup.Outputs[index]);
        return S_OK;
    }
    HRESULT QueryAdapter3() override { return S_OK; }
    HRESULT GetDesc2(Platform::AdapterDescription& desc) override {
        // The description is filled even when Desc2Result is a failure, so a caller has to go by
        // the returned code.
        desc = Setup.Desc;
        return Setup.Desc2Result;
    }
    HRESULT GetVendorId(uint32_t& vendorId) override {
        vendorId = Setup.Desc.VendorId;
        return S_OK;
    }
    // The requested feature level is ignored. The device must exist by now, which
    // MadeUpMachine::SetUp checks before any test body runs.
    HRESULT CreateDevice(D3D_FEATURE_LEVEL, ComPtr<ID3D12Device>& device) override {
        if (FAILED(Setup.CreateResult)) return Setup.CreateResult;
        ID3D12Device* shared = SharedDevice();
        // Attach takes over a reference without adding one. Without this AddRef, each released
        // group would drop a reference that belongs to the shared device.
        shared->AddRef();
        device = ComPtr<ID3D12Device>::Attach(shared);
        return S_OK;
    }
    HRESULT CreateDeviceThroughAgs(void*, D3D_FEATURE_LEVEL, int&, ComPtr<ID3D12Device>&) override { return E_NOTIMPL; }
    FakeAdapterSetup Setup;
};

class FakeFactory final : public Platform::DisplayFactory {
public:
    HRESULT EnumAdapters(uint32_t index, std::unique_ptr<Platform::DisplayAdapter>& adapter) override {
        if (index >= Adapters.size()) return kDxgiErrorNotFound;
        adapter = std::make_unique<FakeAdapter>(Adapters[index]);
        return S_OK;
    }
    std::vector<FakeAdapterSetup> Adapters;
};

// Every adapter gets the same ids and 8 GiB of video memory, so the LUID and the name are what
// tell them apart. Tests change fields of the returned setup to make special cases.
inline FakeAdapterSetup Hardware(uint32_t luid, const char16_t* name, std::vector<FakeOutputSetup> outputs = {}) {
    FakeAdapterSetup setup;
    setup.Desc.Description = name;
    setup.Desc.VendorId = 0x10DE;
    setup.Desc.DeviceId = 0x1E87;
    setup.Desc.SubSysId = 0x13AA10DE;
    setup.Desc.Revision = 0xA1;
    setup.Desc.DedicatedVideoMemory = 8ull << 30;
    setup.Desc.SharedSystemMemory = 16ull << 30;
    setup.Desc.AdapterLuid = LUID{luid, 0};
    setup.Outputs = std::move(outputs);
    return setup;
}

// A context that sees the made-up machine instead of this one: its adapters, an empty (or given)
// display-driver inventory and 16 GiB of memory.
class MadeUpMachine : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a device the set-up ends here and the services stay unset, so a derived SetUp
        // has to check for a skip or fatal failure before it goes on.
        QRV_REQUIRE(SharedDevice() != nullptr, "a Vulkan device for vkd3d (package mesa-vulkan-drivers)");
        Factory = std::make_shared<FakeFactory>();
        // The lambdas capture the fixture and read its members when called, so a test can change
        // Adapters or Controllers after SetUp and between two discoveries.
        Context.Services.CreateDisplayFactory = [this](std::shared_ptr<Platform::DisplayFactory>& factory) {
            factory = Factory;
            return S_OK;
        };
        Context.Services.QueryVideoControllers = [this](std::vector<Platform::VideoController>& controllers) {
            controllers = Controllers;
            return S_OK;
        };
        // 2 to the power 34 is 17179869184 bytes, a fixed figure that tests can compare exactly.
        Context.Services.TotalPhysicalMemory = [] { return uint64_t{1} << 34; };
    }

    // Google Test builds a new fixture for each test, so groups and inventory entries gathered in
    // this context do not reach the next one; the device is shared.
    QRVContext Context;
    std::shared_ptr<FakeFactory> Factory;
    std::vector<Platform::VideoController> Controllers;
};

}  // namespace QRVNativeInternal::FakeMachine
