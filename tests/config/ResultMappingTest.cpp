/*
 * Checks how a measured value becomes a result: limits and regions turn it into a bit mask, Fold
 * combines masks, IsBetterAdapter ranks two adapters, and ResultName turns a mask into text.
 * OverwriteMask and GpuDeviceName are checked against small models built by hand.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "config/ResultMapping.h"

using namespace QRVNativeInternal;

namespace {

ResultMapping Mapping(std::initializer_list<std::pair<uint32_t, const char16_t*>> bits,
                      ResultOperation operation = ResultOperation::And) {
    ResultMapping mapping;
    mapping.Operation = operation;
    for (auto [bit, name] : bits) mapping.AddBit(bit, name);
    return mapping;
}

TEST(TestVerdict, LowerBoundInclusiveUpperExclusiveNaNFails) {
    TestSpec test;
    // The fields are lower bound, upper bound, mask inside, mask outside, and a switch for each
    // bound.
    test.Limits = ThresholdRange{100, 200, 0b01, 0b10, true, true};
    const std::pair<double, uint32_t> cases[] = {
        {100, 0b01}, {199.9, 0b01}, {200, 0b10}, {99, 0b10}, {std::nan(""), 0b10}};
    // NaN compares false with both bounds, so the check has to ask whether a value is inside, not
    // whether it is outside.
    for (auto [value, verdict] : cases) EXPECT_EQ(TestVerdict(test, value), verdict) << value;

    TestSpec onlyMax;
    onlyMax.Limits = ThresholdRange{0, 5, 0b01, 0b10, false, true};
    EXPECT_EQ(TestVerdict(onlyMax, 4), 0b01u);
    EXPECT_EQ(TestVerdict(onlyMax, 5), 0b10u);
}

TEST(TestVerdict, RegionsAddToAVerdictThatStartsAtZeroWithoutLimits) {
    TestSpec test;
    // 12 lies in the first region and adds 0b100; 3 is below 10 and adds 0b001. The upper bound 0
    // is switched off, and the default region adds nothing.
    test.Regions = {ThresholdRange{10, 0, 0b100, 0b001, true, false}, ThresholdRange{}};
    EXPECT_EQ(TestVerdict(test, 12), 0b100u);
    EXPECT_EQ(TestVerdict(test, 3), 0b001u);
}

TEST(Fold, AndAndOrWithTheirIdentities) {
    const ResultMapping andMapping = Mapping({});
    const ResultMapping orMapping = Mapping({}, ResultOperation::Or);
    // Or starts at 0 and gathers 0b001 | 0b100 = 0b101. And starts with all bits set, keeps 0b001,
    // then loses it to 0b100.
    EXPECT_EQ(Fold(orMapping, Fold(orMapping, Identity(orMapping), 0b001), 0b100), 0b101u);
    EXPECT_EQ(Fold(andMapping, Fold(andMapping, Identity(andMapping), 0b001), 0b100), 0u);
    EXPECT_EQ(Identity(andMapping), 0xFFFFFFFFu);
    EXPECT_EQ(AbsorbingValue(orMapping), 0xFFFFFFFFu);
}

TEST(IsBetterAdapter, OrPrefersFewerBitsAndPrefersHigherTopBit) {
    const ResultMapping orMapping = Mapping({{0, u"A"}, {1, u"B"}}, ResultOperation::Or);
    EXPECT_TRUE(IsBetterAdapter(orMapping, 0b0001, 0.0, 0b0011, 0.0));
    EXPECT_FALSE(IsBetterAdapter(orMapping, 0b0011, 9.0, 0b0001, 0.0));
    EXPECT_TRUE(IsBetterAdapter(orMapping, 0b0010, 0.6, 0b0001, 0.5));  // tie broken by score

    const ResultMapping andMapping = Mapping({{0, u"A"}, {1, u"B"}, {2, u"C"}});
    EXPECT_TRUE(IsBetterAdapter(andMapping, 0b0100, 0.0, 0b0011, 0.0));
    EXPECT_FALSE(IsBetterAdapter(andMapping, 0b1000, 1.0, 0b0001, 0.0));  // bits above MaxBit do not count
    EXPECT_TRUE(IsBetterAdapter(andMapping, 0, 0.0, 0, -1.0));
}

TEST(ResultName, JoinsFromHighestToLowestUnlessTheValueHasAName) {
    ResultMapping mapping = Mapping({{0, u"Alpha"}, {1, u"Beta"}, {2, u"Gamma"}});
    EXPECT_EQ(ResultName(mapping, 0b101), u"Gamma|Alpha");
    EXPECT_EQ(HighestResultName(mapping, 0b101), u"Gamma");
    EXPECT_EQ(ResultName(mapping, 0), u"");
    EXPECT_EQ(ResultName(mapping, 0b1000), u"");  // above MaxBit
    mapping.NameByValue.emplace(5u, u"Both");
    EXPECT_EQ(ResultName(mapping, 0b101), u"Both");

    // An empty name still takes its place in the joined text, hence the leading separator.
    const ResultMapping gap = Mapping({{0, u"Alpha"}, {1, u""}});
    EXPECT_EQ(ResultName(gap, 0b11), u"|Alpha");
    EXPECT_EQ(HighestResultName(gap, 0x100), ResultName(gap, 0x80000000u));
}

TEST(OverwriteMask, LongestDeviceNameWinsAndUnknownResultsAreAdded) {
    ConfigurationModel model;
    ProfileSpec& dynamic = model.Profiles.emplace_back();
    dynamic.Name = u"Dynamic";
    dynamic.Mapping = Mapping({{2, u"Top"}});
    model.Overwrites = {{u"D3DAdapter", u"Model", u"Missing"},
                        {u"D3DAdapter", u"Model X", u"Top"},
                        {u"Other", u"Model X 100", u"Top"},
                        {u"D3DAdapter", u"", u"Top"}};
    // Model and Model X both occur in this device name and the longer wins; Model X 100 is longer
    // still but stands under Other. Top is bit 2, and its mask also covers the bits below it:
    // 0b111.
    const OverwriteResult top = OverwriteMask(model, u"D3DAdapter", u"Vendor Model X 100");
    EXPECT_TRUE(top.Found);
    EXPECT_EQ(top.Mask, 0b111u);

    const OverwriteResult missing = OverwriteMask(model, u"D3DAdapter", u"Vendor Model Y");
    EXPECT_TRUE(missing.Found);
    // A result name the profile lacks gives a mask with all bits set, and the call also changes
    // the model by storing that name with mask 0.
    EXPECT_EQ(missing.Mask, 0xFFFFFFFFu);
    EXPECT_EQ(model.Profiles[0].Mapping.MaskByName.at(u"Missing"), 0u);

    // The row with the empty device name must not match either, or Found would be true here.
    EXPECT_FALSE(OverwriteMask(model, u"D3DAdapter", u"model x").Found);  // case counts
}

TEST(GpuDeviceName, MatchesAllThreeIdsFirstMappingWins) {
    ConfigurationModel model;
    // The rows give 0x1E87 before 0x10DE, while the call takes them the other way round.
    model.GpuNameMappings = {{u"First", 0x1E87, 0x10DE, 0}, {u"Second", 0x1E87, 0x10DE, 0}, {u"Rev", 0x1E87, 0x10DE, 0xA1}};
    EXPECT_EQ(GpuDeviceName(model, 0x10DE, 0x1E87, 0).value_or(u"-"), u"First");
    EXPECT_EQ(GpuDeviceName(model, 0x10DE, 0x1E87, 0xA1).value_or(u"-"), u"Rev");
    EXPECT_FALSE(GpuDeviceName(model, 0x10DE, 0x1E88, 0).has_value());
}

}  // namespace
