/*
 * Checks the model that the library's reader builds from the shared documents, field by field.
 * Apart from the test of MaskFromNames, a test fills a fresh ConfigurationModel through Read and
 * compares its properties, profiles or other lists. Read adds to the model it is given, so a model
 * must not be reused between cases that expect a single profile. Many expectations follow from one
 * trait of the reader: a section lasts until the next matching end tag, and an element in the
 * empty form has none, so it takes in what comes after it.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "ConfigurationDocuments.h"
#include "ConfigurationTestSupport.h"

using namespace QRVNativeInternal;
using namespace QRVNativeInternal::Testing;
using namespace QRVNativeInternal::Testing::Documents;

namespace {

// The origin of a test without bounds: the search for the lowest bound starts here and nothing
// lowers it.
constexpr double kLargest = std::numeric_limits<double>::max();

// The result refers into the model, so it is good only while the model lives and its list of
// profiles is unchanged. The count is checked with EXPECT because ASSERT can't be used in a
// function that returns a value.
const ProfileSpec& OnlyProfile(const ConfigurationModel& model) {
    EXPECT_EQ(model.Profiles.size(), 1u);
    return model.Profiles.front();
}

}  // namespace

TEST(ConfigurationReader, ReadsEverySectionOfADocument) {
    ConfigurationModel model;
    ASSERT_EQ(Read(model, kEverySection), S_OK);

    ASSERT_EQ(model.Properties.size(), 2u);
    EXPECT_EQ(*model.FindProperty(u"TargetFrameTimeInMilliseconds"), u"16.6");
    EXPECT_EQ(*model.FindProperty(u"StorageSpeedTestFile"), u"C:\\data\\file.bin");

    // The element named Other inside TestOverwrites adds no entry, although it has a Group too.
    ASSERT_EQ(model.Overwrites.size(), 1u);
    EXPECT_EQ(model.Overwrites[0].Group, u"D3DAdapter");
    EXPECT_EQ(model.Overwrites[0].DeviceName, u"Model X");
    EXPECT_EQ(model.Overwrites[0].Result, u"Fair");

    ASSERT_EQ(model.GpuNameMappings.size(), 2u);
    EXPECT_EQ(model.GpuNameMappings[0].DeviceName, u"Card");
    // The prefix decides the base: 0x10DE is 4096 + 208 + 14 = 4318, and 010 is octal and gives 8.
    EXPECT_EQ(model.GpuNameMappings[0].VendorId, 4318);
    EXPECT_EQ(model.GpuNameMappings[0].DeviceId, 8);
    EXPECT_EQ(model.GpuNameMappings[0].RevisionId, -3);
    // An absent attribute leaves 0. An empty one is an error, as kGpuNameNumbers has it.
    EXPECT_EQ(model.GpuNameMappings[1].VendorId, 0);
    EXPECT_EQ(model.GpuNameMappings[1].DeviceId, 0);
    EXPECT_EQ(model.GpuNameMappings[1].RevisionId, 0);

    const ProfileSpec& profile = OnlyProfile(model);
    EXPECT_EQ(profile.Name, u"Main");
    const ResultMapping& mapping = profile.Mapping;
    EXPECT_EQ(mapping.Operation, ResultOperation::Or);
    // The names are indexed by bit, up to the highest one in use. Bits 0 and 2 are given, so there
    // are three entries and the one for bit 1 is empty.
    EXPECT_EQ(mapping.MaxBit, 2u);
    EXPECT_EQ(mapping.BitNames, (std::vector<WideText>{u"Low", u"", u"High"}));
    // Both has a Value and Nothing has neither attribute, so neither of them gets a mask.
    EXPECT_EQ(mapping.MaskByName.size(), 2u);
    EXPECT_EQ(MaskOf(profile, u"Low"), 1u);
    EXPECT_EQ(MaskOf(profile, u"High"), 4u);
    ASSERT_EQ(mapping.NameByValue.size(), 1u);
    EXPECT_EQ(mapping.NameByValue.at(5), u"Both");

    ASSERT_EQ(profile.Groups.size(), 2u);
    const GroupSpec& adapter = profile.Groups[0];
    EXPECT_EQ(adapter.Type, u"D3DAdapterProfile");
    EXPECT_TRUE(adapter.IsAdapterGroup);
    ASSERT_EQ(adapter.Tests.size(), 2u);
    const TestSpec& fill = adapter.Tests[0];
    EXPECT_EQ(fill.Name, u"PixelFillRate");
    EXPECT_TRUE(fill.Limits.HasLow && fill.Limits.HasHigh);
    EXPECT_EQ(fill.Limits.Low, 1e9);
    EXPECT_EQ(fill.Limits.High, 2e9);
    EXPECT_EQ(fill.Limits.PassedMask, 4u);
    EXPECT_EQ(fill.Limits.FailedMask, 1u);
    ASSERT_EQ(fill.Regions.size(), 2u);  // the child and the one that follows
    EXPECT_EQ(fill.Regions[0].Low, 1.5e9);
    EXPECT_TRUE(fill.Regions[0].HasLow);
    EXPECT_FALSE(fill.Regions[0].HasHigh);
    // High is bit 2 and Low is bit 0, so the mask is 4 + 1.
    EXPECT_EQ(fill.Regions[0].PassedMask, 5u);
    EXPECT_EQ(fill.Regions[1].High, 3e9);
    EXPECT_FALSE(fill.Regions[1].HasLow);
    EXPECT_EQ(fill.Regions[1].FailedMask, 1u);
    // The regions count as well: the bounds run from Min at 1e9 to the second region's end at 3e9,
    // so the span is 2e9 and not the 1e9 between Min and Max.
    EXPECT_EQ(fill.RangeOrigin, 1e9);
    EXPECT_DOUBLE_EQ(fill.RangeScale, 1.0 / 2e9);

    const TestSpec& driver = adapter.Tests[1];
    // Vendor and Version are joined with a comma into one text.
    EXPECT_EQ(driver.Version, u"V,27.21.14.5000");
    EXPECT_EQ(driver.Limits.Low, 1.0);  // whatever Min said
    EXPECT_TRUE(driver.Limits.HasLow);
    EXPECT_FALSE(driver.Limits.HasHigh);

    const GroupSpec& host = profile.Groups[1];
    EXPECT_EQ(host.Type, u"");
    EXPECT_FALSE(host.IsAdapterGroup);
    ASSERT_EQ(host.Tests.size(), 1u);
    EXPECT_EQ(host.Tests[0].RangeOrigin, kLargest);  // no bound at all
    EXPECT_EQ(host.Tests[0].RangeScale, 0.0);
}

TEST(ConfigurationReader, FindsSectionsInsideWrappersOfAnyName) {
    ConfigurationModel model;
    ASSERT_EQ(Read(model, kWrappers), S_OK);
    ASSERT_EQ(model.Profiles.size(), 1u);  // the empty-form Second never closes
    EXPECT_EQ(model.Profiles[0].Name, u"Wrapped");
    ASSERT_EQ(model.Profiles[0].Groups.size(), 1u);
    EXPECT_TRUE(model.Profiles[0].Groups[0].IsAdapterGroup);
    EXPECT_EQ(*model.FindProperty(u"Key"), u"v");
}

TEST(ConfigurationReader, EmptyFormProfileRunsOnToTheNextProfileEnd) {
    ConfigurationModel model;
    ASSERT_EQ(Read(model, kEmptyFormProfile), S_OK);
    ASSERT_EQ(model.Profiles.size(), 2u);
    EXPECT_EQ(model.Profiles[0].Name, u"First");
    // Good has bit 1, hence the mask 2. It was written inside Second but belongs to First.
    EXPECT_EQ(MaskOf(model.Profiles[0], u"Good"), 2u);
    ASSERT_EQ(model.Profiles[0].Groups.size(), 1u);
    EXPECT_EQ(model.Profiles[0].Groups[0].Tests[0].Limits.PassedMask, 2u);
    EXPECT_EQ(model.Profiles[1].Name, u"Third");
    // This is not a matter of case, which the next line shows to be ignored: the name Second was
    // never stored.
    EXPECT_EQ(FindProfile(model, u"second"), nullptr);
    EXPECT_EQ(FindProfile(model, u"FIRST"), &model.Profiles[0]);
}

TEST(ConfigurationReader, ResultNamesAreKnownOnlyFromWhereTheyStand) {
    ConfigurationModel model;
    ASSERT_EQ(Read(model, kResultNamesWhereTheyStand), S_OK);
    const ProfileSpec& profile = OnlyProfile(model);
    ASSERT_EQ(profile.Groups.size(), 2u);
    const TestSpec& early = profile.Groups[0].Tests[0];
    EXPECT_EQ(early.Limits.PassedMask, 1u);           // Later is not known yet
    EXPECT_EQ(early.Limits.FailedMask, 1u | 8u);      // empty pieces are skipped
    const TestSpec& blank = profile.Groups[0].Tests[1];
    EXPECT_EQ(blank.Limits.PassedMask, 0u);           // nothing is trimmed
    EXPECT_EQ(profile.Groups[1].Tests[0].Limits.PassedMask, 32u | 1u);  // the first Good stays
    // Both mappings of the profile fill one table, and bit 7 of the second makes it eight entries
    // long.
    EXPECT_EQ(profile.Mapping.BitNames.size(), 8u);
    EXPECT_EQ(profile.Mapping.BitNames[7], u"Good");  // the table takes the later one
    EXPECT_EQ(profile.Mapping.MaxBit, 7u);
}

TEST(ConfigurationReader, ResultOperationIgnoresCaseAndUnknownWords) {
    for (const ResultOperationCase& c : kResultOperations) {
        // A new model for each case, since Read would otherwise add a second profile and
        // OnlyProfile would fail.
        ConfigurationModel model;
        const std::string document = ResultOperationDocument(c);
        ASSERT_EQ(Read(model, document), S_OK) << document;
        EXPECT_EQ(OnlyProfile(model).Mapping.Operation, c.Expected) << document;
    }
    ConfigurationModel model;
    ASSERT_EQ(Read(model, kUnknownResultOperation), S_OK);
    EXPECT_EQ(OnlyProfile(model).Mapping.Operation, ResultOperation::Or);  // an unknown word changes nothing
}

TEST(ConfigurationReader, GroupMustBeFollowedAtOnceByTests) {
    ConfigurationModel model;
    ASSERT_EQ(Read(model, kGroupWithoutTests), S_OK);
    // The empty-form Group used up `</Profile>`, so P ran on to Q's end.
    ASSERT_EQ(model.Profiles.size(), 1u);
    EXPECT_EQ(model.Profiles[0].Name, u"P");
    ASSERT_EQ(model.Profiles[0].Groups.size(), 1u);
    EXPECT_EQ(model.Profiles[0].Groups[0].Type, u"Kept");
    EXPECT_EQ(model.Profiles[0].Groups[0].Tests.size(), 1u);
}

TEST(ConfigurationReader, RangesFromLimitsAndRegions) {
    for (const RangeCase& c : kRanges) {
        ConfigurationModel model;
        const std::string document = RangeDocument(c);
        ASSERT_EQ(Read(model, document), S_OK) << document;
        const TestSpec& test = OnlyProfile(model).Groups.at(0).Tests.at(0);
        // The origin is one of the bounds or the start value, so it can be compared exactly. The
        // scale comes from a division and is compared with a tolerance for rounding.
        EXPECT_EQ(test.RangeOrigin, c.Origin) << document;
        EXPECT_DOUBLE_EQ(test.RangeScale, c.Scale) << document;
    }
}

TEST(ConfigurationReader, RegionBeforeAnyTestIsPassedOver) {
    ConfigurationModel model;
    ASSERT_EQ(Read(model, kRegionBeforeAnyTest), S_OK);
    const ProfileSpec& profile = OnlyProfile(model);
    ASSERT_EQ(profile.Groups.size(), 2u);
    ASSERT_EQ(profile.Groups[0].Tests.at(0).Regions.size(), 1u);
    EXPECT_EQ(profile.Groups[0].Tests[0].Regions[0].Low, 2.0);
    // The region in the second group is dropped. It does not go to T, because the last test is not
    // carried over from one group to the next.
    EXPECT_TRUE(profile.Groups[1].Tests.empty());
}

TEST(ConfigurationReader, ResultsReadBitAndValueAsWtoiDoes) {
    ConfigurationModel model;
    ASSERT_EQ(Read(model, kBitAndValueAsWtoi), S_OK);
    const ResultMapping& mapping = OnlyProfile(model).Mapping;
    // The blank and the sign are accepted and reading stops at x, which gives bit 3 and the mask
    // 8.
    EXPECT_EQ(mapping.MaskByName.at(u"Spaced"), 8u);
    EXPECT_EQ(mapping.MaskByName.at(u"NoDigits"), 1u);  // no digit reads as 0
    EXPECT_EQ(mapping.MaskByName.at(u"Also"), 16u);     // Bit first, Value unused
    EXPECT_EQ(mapping.NameByValue.size(), 2u);
    // The value is kept as an unsigned 32-bit number, so -1 becomes 0xFFFFFFFF.
    EXPECT_EQ(mapping.NameByValue.at(0xFFFFFFFFu), u"Minus");
    // An empty text reads as 0 too, and ZeroAgain does not replace the name that came first.
    EXPECT_EQ(mapping.NameByValue.at(0), u"Zero");
}

TEST(ConfigurationReader, PropertyGroupKeepsTheFirstValueAndReadsTextInChunks) {
    ConfigurationModel model;
    const std::string longValue(1000, 'v');
    ASSERT_EQ(Read(model, PropertyGroupsDocument(longValue)), S_OK);
    // Neither the second A in the same group nor the one in the next group replaces it.
    EXPECT_EQ(*model.FindProperty(u"A"), u"first");
    EXPECT_EQ(*model.FindProperty(u"Long"), FromAscii(longValue));
    // The comment is passed over without ending the value, and the CDATA text is appended like any
    // other.
    EXPECT_EQ(*model.FindProperty(u"Split"), u"onetwothree");
    EXPECT_EQ(model.FindProperty(u"Empty"), nullptr);  // its name is taken over by the next element
    EXPECT_EQ(*model.FindProperty(u"Next"), u"n");
    EXPECT_EQ(*model.FindProperty(u"Attr"), u"t");
    EXPECT_EQ(*model.FindProperty(u"Inner"), u"i");
    EXPECT_EQ(*model.FindProperty(u""), u"");  // the end of Outer stores an empty entry
    EXPECT_EQ(model.FindProperty(u"Outer"), nullptr);
    // Property names are compared with their case, unlike profile names.
    EXPECT_EQ(model.FindProperty(u"a"), nullptr);
}

TEST(ConfigurationReader, SecondDocumentAddsToTheModel) {
    ConfigurationModel model;
    ASSERT_EQ(Read(model, kFirstOfTwo), S_OK);
    ASSERT_EQ(Read(model, kSecondOfTwo), S_OK);
    // The first value wins across documents as well.
    EXPECT_EQ(*model.FindProperty(u"K"), u"1");
    EXPECT_EQ(*model.FindProperty(u"L"), u"3");
    ASSERT_EQ(model.Profiles.size(), 2u);
    EXPECT_EQ(FindProfile(model, u"P"), &model.Profiles[0]);  // the earlier one is found
}

TEST(ConfigurationReader, MaskFromNamesSplitsAtCommas) {
    ResultMapping mapping;
    // The entry with an empty name is a trap: if an empty piece between commas were looked up, 64
    // would appear in the mask.
    mapping.MaskByName = {{u"Good", 1}, {u"Fair", 4}, {u"", 64}};
    struct Case {
        std::u16string_view Text;
        uint32_t Expected;
    };
    // For ",Good,,Fair" the two empty pieces are skipped and 1 and 4 combine to 5. A repeated name
    // sets the same bit again and is not added up, so "Good,Good" stays 1.
    const Case cases[] = {
        {u",Good,,Fair", 5}, {u"Good", 1}, {u"", 0}, {u",,,", 0}, {u" Good", 0},
        {u"Fair,Unknown", 4}, {u"good", 0}, {u"Good,Good", 1}, {u"Fair,", 4},
    };
    for (const Case& c : cases) EXPECT_EQ(MaskFromNames(mapping, c.Text), c.Expected) << ToUtf8(c.Text);
}

TEST(ConfigurationReader, EverySectionInTheEmptyFormRunsOnToItsNextEnd) {
    ConfigurationModel model;
    ASSERT_EQ(Read(model, kEverySectionInTheEmptyForm), S_OK);
    // A's mapping took B's Result and B's end of ResultMapping; A then closed at B's end.
    ASSERT_EQ(model.Profiles.size(), 1u);
    EXPECT_EQ(model.Profiles[0].Name, u"A");
    EXPECT_EQ(model.Profiles[0].Mapping.Operation, ResultOperation::Or);
    // Taken has bit 1, so its mask is 2.
    EXPECT_EQ(MaskOf(model.Profiles[0], u"Taken"), 2u);
    // The empty-form TestOverwrites reads on to the end of the document and takes C with it.
    ASSERT_EQ(model.Overwrites.size(), 1u);
    EXPECT_EQ(model.Overwrites[0].Group, u"G");
    EXPECT_TRUE(model.GpuNameMappings.empty());
}
