// The schema's fixtures, as the reader takes them: the schema must refuse nothing the reader
// reads right, and what it refuses the reader takes with silent zeros.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "ConfigurationTestSupport.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;

namespace {

std::string Fixture(const char* name) {
    std::ifstream in(std::string(QRV_TEST_FIXTURES) + "/config/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

}  // namespace

TEST(ConfigurationSchemaFixtures, EveryElementIsReadAsWritten) {
    ConfigurationModel model;
    ASSERT_EQ(Read(model, Fixture("every-element.xml")), S_OK);
    ASSERT_EQ(model.Profiles.size(), 1u);
    const ProfileSpec& profile = model.Profiles.front();
    EXPECT_EQ(profile.Mapping.Operation, ResultOperation::Or);
    ASSERT_EQ(profile.Groups.size(), 2u);
    EXPECT_EQ(profile.Groups[0].Tests.size(), 4u);
    EXPECT_EQ(profile.Groups[0].Tests[0].Regions.size(), 1u);  // the Region after its Test
    EXPECT_DOUBLE_EQ(profile.Groups[1].Tests[1].Limits.Low, 6e9);
    EXPECT_EQ(profile.Groups[1].Tests[3].Version, u"Example,27.21.14.5000");
    ASSERT_EQ(model.GpuNameMappings.size(), 2u);
    EXPECT_EQ(model.GpuNameMappings[0].VendorId, 0x10DE);
    EXPECT_EQ(model.Overwrites.size(), 1u);
    EXPECT_EQ(model.Properties.count(u"StorageSpeedTestFile"), 1u);
}

TEST(ConfigurationSchemaFixtures, WhatTheSchemaRefusesReadsAsZero) {
    ConfigurationModel model;
    ASSERT_EQ(Read(model, Fixture("misspelt.xml")), S_OK);
    ASSERT_EQ(model.Profiles.size(), 1u);
    const TestSpec& test = model.Profiles.front().Groups.at(0).Tests.at(0);
    EXPECT_EQ(test.Name, u"PixelFilRate");
    EXPECT_TRUE(test.Limits.HasLow);
    EXPECT_EQ(test.Limits.Low, 0.0);
}
