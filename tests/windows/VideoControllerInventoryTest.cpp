// The display driver inventory as WMI reports it.
#include <gtest/gtest.h>

#include <objbase.h>

#include "host/DisplayDriverInventory.h"
#include "platform/SystemServices.h"

using namespace QRVNativeInternal;

namespace {

// Runs against the real display hardware and WMI of the machine, so it checks what must hold for
// any result instead of fixed names or ids.
TEST(VideoControllerInventory, ReportsControllersWhosePciIdsParse) {
    std::vector<Platform::VideoController> controllers;
    ASSERT_EQ(Platform::QueryVideoControllers(controllers), S_OK);
    ASSERT_FALSE(controllers.empty()) << "a machine with a display has a video controller";
    size_t parsed = 0;
    for (const Platform::VideoController& controller : controllers) {
        // The label is built before the checks so that a failure names the controller it came
        // from.
        const std::string label = ToUtf8(controller.Name) + " / " + ToUtf8(controller.PNPDeviceID);
        EXPECT_FALSE(controller.Name.empty()) << label;
        // Controllers with another bus prefix are left out of the parse check but must still have
        // a name. An id shorter than four characters is skipped as well, since substr from 0 just
        // returns what is there.
        if (!EqualsIgnoreCase(controller.PNPDeviceID.substr(0, 4), u"PCI\\")) continue;
        DisplayDriverRecord record;
        ASSERT_TRUE(ParsePnpDeviceId(controller.PNPDeviceID, record)) << label;
        EXPECT_NE(record.VendorId, 0u) << label;
        ++parsed;
    }
    EXPECT_GE(parsed, 1u) << "no controller on the PCI bus";
}

TEST(VideoControllerInventory, LeavesTheThreadAsItFoundItAndRepeats) {
    std::vector<Platform::VideoController> first;
    ASSERT_EQ(Platform::QueryVideoControllers(first), S_OK);
    // Our apartment is gone again: the thread can still become single-threaded.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    // Balances the successful CoInitializeEx above, so the next query starts on a thread without
    // an apartment.
    CoUninitialize();

    // Starting from a filled vector tells appending from replacing: with 2 controllers the result
    // has 4 entries, and entries 2 and 3 must equal 0 and 1.
    std::vector<Platform::VideoController> twice = first;
    ASSERT_EQ(Platform::QueryVideoControllers(twice), S_OK) << "a second inventory in the same process";
    ASSERT_EQ(twice.size(), 2 * first.size()) << "appended, not replaced";
    for (size_t i = 0; i < first.size(); ++i) {
        EXPECT_EQ(twice[first.size() + i].Name, first[i].Name);
        EXPECT_EQ(twice[first.size() + i].PNPDeviceID, first[i].PNPDeviceID);
        EXPECT_EQ(twice[first.size() + i].DriverVersion, first[i].DriverVersion);
    }
}

TEST(VideoControllerInventory, FailsOnASingleThreadedApartment) {
    // Puts the thread in a single-threaded apartment first, so the query's own COM initialisation
    // meets a conflicting mode and must report it without adding entries.
    ASSERT_EQ(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED), S_OK);
    std::vector<Platform::VideoController> controllers;
    EXPECT_EQ(Platform::QueryVideoControllers(controllers), RPC_E_CHANGED_MODE);
    EXPECT_TRUE(controllers.empty());
    CoUninitialize();
}

}  // namespace
