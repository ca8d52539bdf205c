// The kit's waits for the GPU end, whatever its fence does, on a device in front of the machine's
// whose fence can refuse to arm its event (SetEventOnCompletion failing, as it does when vkd3d
// cannot allocate) or never complete (a hung GPU). A wait that did not end would show as this
// suite's time-out; nothing here reads a clock.
#include <gtest/gtest.h>

#include <memory>

#include "BundleExecutingDevice.h"
#include "GpuTestDevice.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

// A group on the faulting device (the group goes before the device its kit holds).
struct FaultingGroup {
    explicit FaultingGroup(ID3D12Device* real) : Device(real), Group(std::make_shared<D3DAdapterInstrumentGroup>()) {
        Device.AddRef();
        Group->Kit.Device = ComPtr<ID3D12Device>::Attach(&Device);
        Group->Kit.FeatureLevel = D3D_FEATURE_LEVEL_11_0;
        Context.BuildInstrumentTables();
    }
    ~FaultingGroup() { Group.reset(); }

    HRESULT Run(const char16_t* name, double& value) {
        TestSpec test;
        test.Name = name;
        value = 0;
        return Group->RunTest(Context, test, value);
    }

    BundleExecutingDevice Device;
    QRVContext Context;
    std::shared_ptr<D3DAdapterInstrumentGroup> Group;
};

TEST(BoundedWaits, ARefusedEventFailsInitialisationWithItsStatus) {
    QRV_REQUIRE_TEST_KIT(shared);
    FaultingGroup faulting(shared->Device.Get());
    faulting.Device.Fences.EventFailure = E_OUTOFMEMORY;
    double value = 0;
    EXPECT_EQ(faulting.Run(u"PixelFillRate", value), E_OUTOFMEMORY);
    EXPECT_EQ(faulting.Device.EventsRefused, 1u);
    // The kit's initialisation is kept, as any failed one.
    EXPECT_EQ(faulting.Run(u"PixelFillRate", value), E_OUTOFMEMORY);
    EXPECT_EQ(faulting.Device.EventsRefused, 1u);
}

TEST(BoundedWaits, ARefusedEventFailsTheTestAndTheNextOneMeasures) {
    QRV_REQUIRE_TEST_KIT(shared);
    FaultingGroup faulting(shared->Device.Get());
    double value = 0;
    ASSERT_EQ(faulting.Run(u"FeatureLevel", value), S_OK);  // initialises the kit
    for (const char16_t* name : {u"PixelFillRate", u"ComputeShaderPerformance"}) {
        SCOPED_TRACE(ToUtf8(name));
        faulting.Device.Fences.EventFailure = E_OUTOFMEMORY;
        const uint32_t refusedBefore = faulting.Device.EventsRefused;
        EXPECT_EQ(faulting.Run(name, value), E_OUTOFMEMORY);
        // The first wait fails the run: the preparation pass's.
        EXPECT_EQ(faulting.Device.EventsRefused - refusedBefore, 1u);
        EXPECT_EQ(faulting.Group->Values.count(name), 0u) << "nothing measured is kept";
        EXPECT_TRUE(SUCCEEDED(faulting.Group->Kit.Lost)) << "the fence completed: the kit is fit to go on";
        faulting.Device.Fences.EventFailure = S_OK;
        EXPECT_TRUE(SUCCEEDED(faulting.Run(name, value)));
        EXPECT_GT(value, 0.0);
    }
}

TEST(BoundedWaits, AFenceThatNeverCompletesHangsTheDeviceAndItsGroup) {
    QRV_REQUIRE_TEST_KIT(shared);
    FaultingGroup faulting(shared->Device.Get());
    double value = 0;
    ASSERT_EQ(faulting.Run(u"FeatureLevel", value), S_OK);
    // A short bound keeps the test short; the library's is a minute.
    EXPECT_EQ(faulting.Group->Kit.WaitBoundMilliseconds, 60000u);
    faulting.Group->Kit.WaitBoundMilliseconds = 50;
    faulting.Device.Fences.NeverComplete = true;
    EXPECT_EQ(faulting.Run(u"PixelFillRate", value), QRV_DXGI_ERROR_DEVICE_HUNG);
    EXPECT_EQ(faulting.Group->Kit.Lost, QRV_DXGI_ERROR_DEVICE_HUNG);
    EXPECT_EQ(faulting.Group->Values.count(u"PixelFillRate"), 0u);
    // Every later test of the group fails the same way, without submitting anything.
    const uint64_t drawsBefore = faulting.Device.Seen.DirectDraws;
    for (const char16_t* name : {u"PixelFillRate", u"VertexThroughput", u"FeatureLevel"}) {
        SCOPED_TRACE(ToUtf8(name));
        EXPECT_EQ(faulting.Run(name, value), QRV_DXGI_ERROR_DEVICE_HUNG);
    }
    EXPECT_EQ(faulting.Device.Seen.DirectDraws, drawsBefore);
    // The GPU did finish underneath: let the kit's objects go only once it has.
    faulting.Device.Fences.NeverComplete = false;
}

}  // namespace
