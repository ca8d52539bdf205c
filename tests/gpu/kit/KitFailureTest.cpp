// Failure paths of the kit's initialisation, on a device that fails one creation on demand: the
// failure is returned, the group reports it for every later test, and nothing stays referenced.
#include <gtest/gtest.h>

#include <memory>

#include "FailingDevice.h"
#include "GpuTestDevice.h"
#include "gpu/D3DAdapterInstrumentGroup.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

const HRESULT kInjected = static_cast<HRESULT>(0x887A0005);  // DXGI_ERROR_DEVICE_REMOVED

// The device lives on the caller's stack, so its reference count must never be what ends its life.
// The reference added here is the one the returned pointer gives back later, which keeps
// OutsideReferences at 0 once the kit is gone.
ComPtr<ID3D12Device> Hold(FailingDevice& device) {
    device.AddRef();
    return ComPtr<ID3D12Device>::Attach(&device);
}

// A first run with failAt 0 fails nothing and counts the creations. The loop then fails them one
// after another, so a creation added to Initialise is covered once the expected 11 is updated.
TEST(KitFailure, EachFailingCreationIsReturnedAndEveryObjectReleased) {
    std::string why;
    ID3D12Device* real = SharedTestDevice(why);
    QRV_REQUIRE(real != nullptr, why);

    uint32_t creations = 0;
    {
        // The device is declared outside the inner block and the kit inside it. The kit is
        // destroyed first, and the device can then still be asked what remains held.
        FailingDevice counting(real, 0, kInjected);
        {
            D3DExecutionKit kit;
            kit.Device = Hold(counting);
            ASSERT_EQ(kit.Initialise(static_cast<Platform::DisplayFactory*>(nullptr)), S_OK);
        }
        creations = counting.Creations();
        EXPECT_EQ(counting.ObjectsStillHeld(), 0u) << "a destroyed kit holds nothing";
        EXPECT_EQ(counting.OutsideReferences(), 0u);
    }
    // Queue, two presentation buffers, allocator, list, view heap, two query heaps, two read-back
    // buffers, fence.
    EXPECT_EQ(creations, 11u);

    // Creations are numbered from 1 and the last one is included, because 0 means that nothing
    // fails.
    for (uint32_t failAt = 1; failAt <= creations; ++failAt) {
        SCOPED_TRACE("creation " + std::to_string(failAt) + " fails");
        FailingDevice device(real, failAt, kInjected);
        {
            D3DExecutionKit kit;
            kit.Device = Hold(device);
            EXPECT_EQ(kit.Initialise(static_cast<Platform::DisplayFactory*>(nullptr)), kInjected);
            EXPECT_EQ(device.Creations(), failAt) << "nothing is created after the failure";
        }
        EXPECT_EQ(device.ObjectsStillHeld(), 0u);
        EXPECT_EQ(device.OutsideReferences(), 0u);
    }
}

// Three runs on one group tell a kept outcome from a retry. With creation 2 failing, the count
// must still be 2 after the third run, since a second attempt would create more objects. The
// successful case must stay at 11 for the same reason.
TEST(KitFailure, TheGroupInitialisesItsKitOnceAndKeepsTheOutcome) {
    std::string why;
    ID3D12Device* real = SharedTestDevice(why);
    QRV_REQUIRE(real != nullptr, why);
    const struct {
        const char* Label;
        uint32_t FailAt;
        HRESULT Expected;
        uint32_t Creations;
    } cases[] = {{"a failed initialisation is every test's result", 2, kInjected, 2},
                 {"a ready kit is reused", 0, S_OK, 11}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        FailingDevice device(real, c.FailAt, kInjected);
        {
            QRVContext context;
            auto group = std::make_shared<D3DAdapterInstrumentGroup>();
            group->Kit.Device = Hold(device);
            // The value is set beforehand, so with a ready kit the test returns 11.0 without
            // measuring. After a failed initialisation the result must stay 0 even though this
            // value is present.
            group->Values[u"FeatureLevel"] = 11.0;
            TestSpec test;
            test.Name = u"FeatureLevel";
            for (int run = 0; run < 3; ++run) {
                double value = 0;
                EXPECT_EQ(group->RunTest(context, test, value), c.Expected) << "run " << run;
                EXPECT_EQ(value, SUCCEEDED(c.Expected) ? 11.0 : 0.0);
                // The context must not keep pointing at the group's kit between tests, whether the
                // run failed or succeeded.
                EXPECT_EQ(CurrentKit(context), nullptr);
            }
            EXPECT_EQ(device.Creations(), c.Creations) << "initialised once";
        }
        EXPECT_EQ(device.ObjectsStillHeld(), 0u);
        EXPECT_EQ(device.OutsideReferences(), 0u);
    }
}

}  // namespace
