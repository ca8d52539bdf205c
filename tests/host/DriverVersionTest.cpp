/*
 * Checks how the driver-version instrument judges an adapter's driver against a test's expected
 * version, which may name a vendor before a comma. Each test fills an adapter group by hand and
 * points the context at it before calling Run; where the description is checked, a test run is
 * attached too. The context is given addresses, so group and run must live until Run returns. The
 * answer is spread over the status, the value (1 passed, 0 older than expected), and the run's
 * Reported flag and Description.
 */
#include <gtest/gtest.h>

#include "gpu/D3DAdapterInstrumentGroup.h"
#include "host/HostInstruments.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;

namespace {

struct DriverCase {
    const char* What;
    const char16_t* Expected;     // the test's Version (vendor "," version when a vendor is given)
    const char16_t* Description;  // the adapter's
    double Driver[4];             // the group's DisplayDriverVersion values
    // 1 when the driver is as new as expected or the comparison does not apply, 0 when it is
    // older.
    double Value;
    // False only in the rows whose vendor does not match the adapter; such a test passes without
    // being reported.
    bool Reported;
    // Empty when no comparison was made, either because the vendor does not match or because none
    // was given.
    const char16_t* TestDescription;
};

TEST(DriverVersionInstrument, ComparesComponentsInOrderForTheNamedVendor) {
    const DriverCase cases[] = {
        {"newer revision", u"V,27.21.14.5000", u"V GPU", {27, 21, 14, 6089}, 1.0, true,
         u"Expected:V,27.21.14.5000 Actual:27.21.14.6089"},
        {"older revision", u"V,27.21.14.5000", u"V GPU", {27, 21, 14, 4999}, 0.0, true,
         u"Expected:V,27.21.14.5000 Actual:27.21.14.4999"},
        {"older major, larger rest", u"V,27.21.14.5000", u"V GPU", {26, 99, 99, 9999}, 0.0, true,
         u"Expected:V,27.21.14.5000 Actual:26.99.99.9999"},
        {"newer major, smaller rest", u"V,27.21.14.5000", u"V GPU", {28, 0, 0, 0}, 1.0, true,
         u"Expected:V,27.21.14.5000 Actual:28.0.0.0"},
        {"equal", u"V,27.21.14.5000", u"V GPU", {27, 21, 14, 5000}, 1.0, true,
         u"Expected:V,27.21.14.5000 Actual:27.21.14.5000"},
        {"another vendor's adapter", u"V,27.21.14.5000", u"W GPU", {1, 0, 0, 0}, 1.0, false, u""},
        {"vendor in lower case", u"v,27.21.14.5000", u"V GPU", {27, 0, 0, 0}, 0.0, true,
         u"Expected:v,27.21.14.5000 Actual:27.0.0.0"},
        {"vendor as an expression", u"V.*Corp,2.0.0.0", u"Vendor Corp X", {1, 9, 9, 9}, 0.0, true,
         u"Expected:V.*Corp,2.0.0.0 Actual:1.9.9.9"},
        {"no vendor given", u"27.21.14.5000", u"V GPU", {1, 0, 0, 0}, 1.0, true, u""},
        {"unknown driver", u"V,27.21.14.5000", u"V GPU", {9999, 9999, 9999, 9999}, 1.0, true,
         u"Expected:V,27.21.14.5000 Actual:9999.9999.9999.9999"},
        {"vendor that is no expression, matching", u"V(,2.0.0.0", u"V(ision", {1, 0, 0, 0}, 0.0, true,
         u"Expected:V(,2.0.0.0 Actual:1.0.0.0"},
        {"vendor that is no expression, not matching", u"V(,2.0.0.0", u"Vision", {1, 0, 0, 0}, 1.0, false, u""},
    };
    for (const DriverCase& c : cases) {
        QRVContext context;
        D3DAdapterInstrumentGroup group;
        group.Description = c.Description;
        // Same order as the Driver array, since one index k serves both.
        const char16_t* names[4] = {u"DisplayDriverVersion.Major", u"DisplayDriverVersion.Minor",
                                    u"DisplayDriverVersion.Build", u"DisplayDriverVersion.Revision"};
        WideText text;
        for (int k = 0; k < 4; ++k) {
            group.SetValue(names[k], c.Driver[k]);
            // Puts a dot before every component but the first. The cast to int matters, because
            // to_string on a double would write 27.000000 in place of 27.
            text += (k ? u"." : u"") + FromAscii(std::to_string(static_cast<int>(c.Driver[k])));
        }
        group.DriverVersionText = text;
        TestRun run;
        context.CurrentGroup = &group;
        context.Cursor.CurrentTestRun = &run;
        TestSpec test;
        test.Name = u"DriverVersion";
        test.Version = c.Expected;
        // A value the instrument does not give as an answer, so a run that left it unwritten would
        // fail the comparison below.
        double value = -1.0;
        EXPECT_EQ(CreateDriverVersionInstrument()->Run(context, test, value), S_OK) << c.What;
        EXPECT_EQ(value, c.Value) << c.What;
        EXPECT_EQ(run.Reported, c.Reported) << c.What;
        EXPECT_EQ(run.Description, c.TestDescription) << c.What;
    }
}

TEST(DriverVersionInstrument, MissingComponentsReadAsZeroAndOnlyAdapterGroupsAnswer) {
    QRVContext context;
    D3DAdapterInstrumentGroup group;
    group.Description = u"V GPU";
    context.CurrentGroup = &group;
    TestSpec test;
    test.Version = u"V,0.0.0.1";
    double value = -1.0;
    EXPECT_EQ(CreateDriverVersionInstrument()->Run(context, test, value), S_OK);
    EXPECT_EQ(value, 0.0);

    // The system group is not an adapter group and has no driver to compare: the run fails and
    // must leave the value as it was.
    context.CurrentGroup = &context.SystemGroup;
    value = -1.0;
    EXPECT_EQ(CreateDriverVersionInstrument()->Run(context, test, value), E_FAIL);
    EXPECT_EQ(value, -1.0);
}

// Vendor expressions whose backtracking explodes on the adapter's description are answered as a
// vendor that does not match, and the test's Description says why; it stays reported. The answer
// comes from the matcher's step budget, which tests/base/BoundedRegexTest.cpp counts on these same
// expressions and descriptions.
TEST(DriverVersionInstrument, PathologicalVendorExpressionsAreAnsweredAsNotMatching) {
    // The 4000 letters give the nested repetitions of the last two expressions a long stretch of
    // text to divide up in different ways.
    const WideText longDescription = u"llvmpipe (LLVM 15.0.6, 256 bits)" + WideText(4000, u'a');
    const struct {
        const char16_t* Vendor;
        WideText Description;
    } cases[] = {
        {u"(.*.*)*x", u"llvmpipe (LLVM 15.0.6, 256 bits)"},
        {u"(a+)+b", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {u"(a|aa)*c", u"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"},
        {u"(.*)*(.*)*(.*)*;", longDescription},
        {u"l(\\w|\\s|.)*(a+)+$x", longDescription},
    };
    for (const auto& c : cases) {
        QRVContext context;
        D3DAdapterInstrumentGroup group;
        group.Description = c.Description;
        group.DriverVersionText = u"1.0.0.0";
        TestRun run;
        context.CurrentGroup = &group;
        context.Cursor.CurrentTestRun = &run;
        TestSpec test;
        test.Version = WideText(c.Vendor) + u",2.0.0.0";
        double value = -1.0;
        EXPECT_EQ(CreateDriverVersionInstrument()->Run(context, test, value), S_OK);
        const std::string name = ToUtf8(c.Vendor);
        EXPECT_EQ(value, 1.0) << name;
        // Unlike an ordinary vendor mismatch, which clears the flag in the table above, this one
        // has to stay visible.
        EXPECT_TRUE(run.Reported) << name;
        EXPECT_NE(run.Description.find(u"needs more work to match than the library allows"), WideText::npos) << name;
        EXPECT_NE(run.Description.find(c.Vendor), WideText::npos) << name;
    }

    // An expected version of a million characters is answered at once, as too long to read (it
    // exhausted the stack before).
    QRVContext context;
    D3DAdapterInstrumentGroup group;
    group.Description = u"V GPU";
    TestRun run;
    context.CurrentGroup = &group;
    context.Cursor.CurrentTestRun = &run;
    TestSpec test;
    // The group has no version components, which read as zero and would be older than 1.0.0.0. The
    // value of 1 thus comes from refusing the text, not from a comparison.
    test.Version = WideText(1000000, u',') + u"1.0.0.0";
    double value = -1.0;
    EXPECT_EQ(CreateDriverVersionInstrument()->Run(context, test, value), S_OK);
    EXPECT_EQ(value, 1.0);
    EXPECT_EQ(run.Description, u"The expected version is too long to read; the test counts as passed.");
}

}  // namespace
