/*
 * Tests the two halves of the display driver list: reading PCI ids out of a device id string, and
 * collecting controllers into records that are then looked up by name and all four ids.
 */
#include <gtest/gtest.h>

#include "host/DisplayDriverInventory.h"

using namespace QRVNativeInternal;

TEST(DisplayDriverInventory, ParsesPciIdsOfEveryRecord) {
    struct Case {
        const char16_t* Pnp;
        bool Parses;
        uint32_t Vendor, Device, SubSys, Revision;
    };
    const Case cases[] = {
        {u"PCI\\VEN_10DE&DEV_1E87&SUBSYS_13AA10DE&REV_A1\\4&2B8A5C1D&0&0008", true, 0x10DE, 0x1E87, 0x13AA10DE, 0xA1},
        {u"pci\\ven_1002&dev_73bf&subsys_0e3a1002&rev_c1", true, 0x1002, 0x73BF, 0x0E3A1002, 0xC1},
        {u"ROOT\\BasicDisplay\\0000", false, 0, 0, 0, 0},
        {u"PCI\\VEN_123456789&DEV_1&SUBSYS_1&REV_1", false, 0, 0, 0, 0},  // more than 32 bits
        {u"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        // A fresh record per row, so the zeros expected after a failed parse also show that no
        // half-read id stays behind: in the row with nine hex digits DEV_1 is well formed, yet
        // Device must be 0.
        DisplayDriverRecord record;
        EXPECT_EQ(ParsePnpDeviceId(c.Pnp, record), c.Parses) << ToUtf8(c.Pnp);
        EXPECT_EQ(record.VendorId, c.Vendor) << ToUtf8(c.Pnp);
        EXPECT_EQ(record.DeviceId, c.Device) << ToUtf8(c.Pnp);
        EXPECT_EQ(record.SubSysId, c.SubSys) << ToUtf8(c.Pnp);
        EXPECT_EQ(record.RevisionId, c.Revision) << ToUtf8(c.Pnp);
    }
}

TEST(DisplayDriverInventory, AppendsOnEveryCollectAndFindsTheFirstMatch) {
    std::vector<DisplayDriverRecord> drivers;
    const std::vector<Platform::VideoController> controllers = {
        {u"GPU", u"PCI\\VEN_10DE&DEV_1E87&SUBSYS_13AA10DE&REV_A1", u"1.0.0.1"},
        {u"GPU", u"PCI\\VEN_10DE&DEV_1E87&SUBSYS_13AA10DE&REV_A1", u"2.0.0.2"},
    };
    EXPECT_EQ(CollectDisplayDrivers(drivers, S_OK, controllers), S_OK);
    // A failed status is handed back, but the controllers are appended all the same: 2 + 2 = 4
    // records.
    EXPECT_EQ(CollectDisplayDrivers(drivers, E_FAIL, controllers), E_FAIL);
    EXPECT_EQ(drivers.size(), 4u);

    const DisplayDriverRecord* found = FindDisplayDriver(drivers, u"GPU", 0x10DE, 0x1E87, 0x13AA10DE, 0xA1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->DriverVersion, u"1.0.0.1");
    EXPECT_EQ(FindDisplayDriver(drivers, u"gpu", 0x10DE, 0x1E87, 0x13AA10DE, 0xA1), nullptr);
    EXPECT_EQ(FindDisplayDriver(drivers, u"GPU", 0x10DE, 0x1E87, 0x13AA10DE, 0xA2), nullptr);
}
