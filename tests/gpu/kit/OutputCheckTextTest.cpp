// The sentence a failed output check leaves as the test's Description, and what else it does to the
// test: the value becomes 0 and the passes' samples go.
#include <gtest/gtest.h>

#include "base/Text.h"
#include "gpu/kit/OutputCheck.h"
#include "interface/QRVContext.h"

using namespace QRVNativeInternal;

namespace {

TEST(OutputCheckText, OneSentenceSayingWhatWasWrongAndWhere) {
    struct Case {
        CheckedWork Work;
        OutputMismatch Mismatch;
        const char* Sentence;
    };
    // The two rows differ in the last Mismatch text, the cause. When there is one it follows an em
    // dash, written here as its three UTF-8 bytes; when it is empty the dash goes with it, and the
    // sentence ends straight after the value read.
    const Case cases[] = {
        {CheckedWork::Draws,
         {"texel (512, 512)", "137,81,45,103", "0,0,0,0", "the driver dropped the draws' resources"},
         "The draws' output does not match what they must produce: texel (512, 512) expected 137,81,45,103, read "
         "0,0,0,0 \xE2\x80\x94 the driver dropped the draws' resources."},
        {CheckedWork::Dispatches,
         {"image A texel (64, 32)", "8,8,5,8", "144,202,112,190", ""},
         "The dispatches' output does not match what they must produce: image A texel (64, 32) expected 8,8,5,8, "
         "read 144,202,112,190."},
    };
    for (const Case& c : cases) EXPECT_EQ(ToUtf8(MismatchSentence(c.Work, c.Mismatch)), c.Sentence);
    EXPECT_EQ(TexelText(Rgba8{137, 81, 45, 103}), "137,81,45,103");
    EXPECT_EQ(PositionText(512, 3), "(512, 3)");
}

TEST(OutputCheckText, AMismatchZeroesTheValueAndDropsTheSamples) {
    QRVContext context;
    TestRun run;
    // The run starts with a sample and a non-zero value, since an empty run could not show that
    // either was cleared.
    run.Samples.push_back(Sample{WideText(), WideText(u"DrawCount=3"), 0.03, 8.4e9});
    // ReportMismatch gets no TestRun argument and finds this one through the cursor, so the
    // pointer has to be set before the call.
    context.Cursor.CurrentTestRun = &run;
    double value = 8.4e9;
    ReportMismatch(context, CheckedWork::Draws, {"texel (1, 2)", "1,2,3,4", "0,0,0,0", ""}, value);
    EXPECT_EQ(value, 0.0);
    EXPECT_TRUE(run.Samples.empty());
    EXPECT_EQ(ToUtf8(run.Description),
              "The draws' output does not match what they must produce: texel (1, 2) expected 1,2,3,4, read 0,0,0,0.");
}

}  // namespace
